// The customers and suppliers card. The code's first letter tells a customer
// from a supplier; the card shows the balances and VAT totals the server
// keeps, and a save writes back only the figures typed over on it.
#include "app/accounts/party_card.h"

#include "app/account_reports/ledgers.h"
#include "app/account_reports/open_items_print.h"
#include "app/accounts/balances.h"
#include "app/accounts/bank_codes.h"
#include "app/cards/archive_card.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_registry.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/input_hooks.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/users.h"
#include "app/warehouse/order_situation_prints.h"
#include "app/warehouse/stock_cards.h"
#include "business/amounts.h"
#include "business/tax_ids.h"
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "platform/text/format.h"
#include "records/delivery_terms.h"
#include "records/zone.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/customers.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_messages.h"

namespace velto {

using namespace literals;

namespace {

using Party = CustomerSupplier;
using PartyEdit = PageEdit<CustomerPageBuffer>;
using T = CustomerPage::tags;

// Carries one party from an empty page to its stored record. A new page gets its defaults, then
// the locks and derived figures that follow from them; a stored record's figures are put on the
// page and its choices applied again. While the user types, a table of field checks keeps the
// dependent locks, the bank parts and the residual credit in step. At a save the automatic code is
// settled first, then the addresses and the bank are checked, then the server is asked, and the
// shown figures go back into the record. PartyState holds what these separate calls share.
inline constexpr Tag credit_label{"FIDO"}, iban_dialog{"IBAN"};
// The two belong together: eu_index_of_country turns 112 into 9, and the home-country tests below
// compare the index, not the country code.
inline constexpr int32_t italy = 112, home_country_index = 9;
inline constexpr int16_t supplier_positions = 5; // a supplier's summary accounts follow the customers'

// The extra buttons, as bits of the set the card's state offers.
enum ExtraButton : int32_t
{
    ledger_button = 1,
    open_items_button = 2,
    orders_button = 3,
    movements_button = 4,
    iban_button = 5,
    mail_button = 6,
};
constexpr int32_t bit(ExtraButton button)
{
    // The buttons count from 1, so the ledger button is 1 and the mail button 1 << 5, that is 32.
    return 1 << (button - 1);
}
// Each stands alone in a group of its own in the window, in the order above.
struct ExtraButtonGroup
{
    Tag group;
    uint32_t button_bit; // the button's bit in its group's enable mask
};
namespace extra = item::customer_card;
// An entry's place is its ExtraButton value less one. Both loops below rely on that, so a button
// added to the enum needs its entry at the matching place, or a press and its enabling would reach
// another button.
constexpr ExtraButtonGroup extra_buttons[] = {{extra::part, extra::part_bit}, {extra::lipa, extra::lipa_bit},
                                              {extra::ordi, extra::ordi_bit}, {extra::lisc, extra::lisc_bit},
                                              {extra::iban, extra::iban_bit}, {extra::mail, extra::mail_bit}};

void enable_extra_buttons(const ArchiveDesc& desc, int32_t offered)
{
    // Every group gets a message, on or off, so a button enabled for the card's earlier state goes
    // out again. An offered set of 16 sends the IBAN group its own bit and the other five groups
    // 0.
    for (size_t i = 0; i < std::size(extra_buttons); ++i) {
        bool on = (offered >> i) & 1;
        send_card_control(desc, extra_buttons[i].group, WEnableParts, 0,
                          on ? extra_buttons[i].button_bit : 0);
    }
}

// The button of a control's tag, 0 for another control.
int extra_button_of(Tag control)
{
    for (size_t i = 0; i < std::size(extra_buttons); ++i)
        if (extra_buttons[i].group == control)
            return static_cast<int>(i) + 1;
    return 0;
}
// Makes 1 + 2 + 4 + 8 = 15. The IBAN button is added when the record is locked, and the mail
// button depends on the address alone.
constexpr int32_t stored_buttons =
    bit(ledger_button) | bit(open_items_button) | bit(orders_button) | bit(movements_button);

// What one card call leaves for a later one. The button set is read again when a button is
// pressed; the two codes are filled by the final check of a new record and emptied after the save,
// once they have been compared.
struct PartyState
{
    int32_t buttons = 0;
    FixedText<4> delivery_terms;
    int32_t next_number = 0; // drawn for a new record with automatic codes
    FixedText<6> drawn_code; // the code given at the last save of a new record
    FixedText<6> typed_code; // and the one it had before
};

bool automatic_codes()
{
    return company_state().status.automatic_party_codes != 0;
}

bool is_supplier(std::string_view code)
{
    return business::classify_account_code(code) == business::AccountKind::supplier;
}

// ---- Field checks

Result code_typed(const PartyEdit& edit)
{
    std::string_view code = edit.page.code.view();
    // The kind of account is settled before the lookup, so a code that is neither customer nor
    // supplier gets its own message and is never searched for among the parties.
    if (!business::is_party_account(business::classify_account_code(code)))
        return msg::party_code_unfit;
    edit.lock(T::subject_to_withholding, false);
    edit.lock(T::payee_code, edit.page.subject_to_withholding != YesNo::yes);
    return refuse_taken_code(Party::by_code, code, msg::duplicate_code);
}

void lock_natural_person_fields(const PartyEdit& edit)
{
    // Anything but an explicit yes locks the personal fields. What they already hold stays in
    // them; this changes the locks, not the values.
    bool natural = edit.page.natural_person == YesNo::yes;
    for (Tag field : {T::surname, T::first_name, T::birth_date, T::sex, T::birth_town, T::birth_province,
                      T::birth_state_code})
        edit.lock(field, !natural);
}

// A private person is a natural person.
Result private_subject_chosen(const PartyEdit& edit)
{
    // Any other subject sets the natural person back to no, even where the user had chosen yes by
    // hand. The locks are refreshed here because the value is changed by code and not through its
    // own field check.
    auto subject = edit.page.private_subject;
    edit.page.natural_person = subject == PartyPrivateSubject::private_person ? YesNo::yes : YesNo::no;
    lock_natural_person_fields(edit);
    return 0;
}

Result surname_typed(const PartyEdit& edit)
{
    // Fills an empty name and never replaces one, so a surname corrected later does not reach the
    // name. A surname longer than the name field is cut to fit.
    if (edit.page.name.empty())
        edit.page.name.assign_cut(edit.page.surname.view());
    return 0;
}

Result first_name_typed(const PartyEdit& edit)
{
    if (edit.page.name_2.empty())
        edit.page.name_2.assign_cut(edit.page.first_name.view());
    return 0;
}

// A home-country party's VAT number is checked, and only it has a region.
void apply_eu_country(const PartyEdit& edit)
{
    // Runs both when a country is chosen and when a page is merely shown, which is why the region
    // reset depends on the card's state: on a stored card it would wipe the region just read from
    // the record. Another country drops the VAT number syntax and locks the region.
    bool home = static_cast<int>(edit.page.eu_country) == home_country_index;
    set_card_field_syntax(edit.desc, T::vat_number, home ? kind_vat_number : 0);
    if (home && get_card_state(edit.desc) != card_state_stored)
        edit.page.region = CustomerPageBuffer::Region::not_specified;
    edit.lock(T::region, !home);
}

Result eu_country_chosen(const PartyEdit& edit)
{
    // A choice by the user resets the region on a stored card too, where apply_eu_country would
    // leave it as it is.
    if (static_cast<int>(edit.page.eu_country) == home_country_index)
        edit.page.region = CustomerPageBuffer::Region::not_specified;
    apply_eu_country(edit);
    return 0;
}

Result country_typed(const PartyEdit& edit)
{
    // Setting the index in code stands for a choice in the EU field, so the handler of that field
    // is called to bring the region and the VAT syntax along. Country 112 gives 9, the home
    // country; a code outside the table gives 30 and is treated as foreign.
    edit.page.eu_country = static_cast<EuCountry>(eu_index_of_country(edit.page.country));
    return eu_country_chosen(edit);
}

// The zone proposes its agent to a party that has none.
Result zone_typed(const PartyEdit& edit)
{
    // An agent already on the page wins over the zone's, so changing the zone later does not
    // change the agent.
    if (edit.page.zone_code.empty() || !edit.page.agent_code.empty())
        return 0;
    db::Found<Zone> zone = find_by_code(Zone::by_code, edit.page.zone_code.view());
    if (zone)
        edit.page.agent_code = zone->agent_code;
    return zone.error;
}

void lock_payee(const PartyEdit& edit)
{
    edit.lock(T::payee_code, edit.page.subject_to_withholding != YesNo::yes);
}

void lock_vehicle(const PartyEdit& edit)
{
    // Here only an explicit no locks, while lock_payee above locks on everything but an explicit
    // yes. The two differ for a field that holds neither.
    edit.lock(T::vehicle_type, edit.page.leasing == YesNo::no);
}

void lock_vat_section(const PartyEdit& edit)
{
    edit.lock(T::vat_operations_section, edit.page.excluded_from_vat_operations != YesNo::no);
}

void show_mail_button(const PartyEdit& edit, int32_t& buttons)
{
    // The set is changed through the reference, because PartyCard::command tests the same bits
    // before it obeys a press. The whole set is then sent again, not just the mail bit.
    buttons = edit.page.email.empty() ? buttons & ~bit(mail_button) : buttons | bit(mail_button);
    enable_extra_buttons(edit.desc, buttons);
}

void update_credit(const PartyEdit& edit)
{
    CustomerPageBuffer& page = edit.page;
    business::CompanySettings company = company_settings();
    AmountPair left = page.credit_limit;
    // The three exposures come off the limit one after another. With a limit of 1000 and exposures
    // of 400, 300 and 500 the residual is -200.
    for (const AmountPair* used :
         {&page.open_items_exposure, &page.bills_exposure, &page.uninvoiced_exposure})
        left = business::subtract_amount_pair_from(company, left, *used);
    page.residual_credit = left;
    constexpr uint16_t lire_currency = 1;
    bool lire = company_state().status.reference_currency == lire_currency;
    const Amount& shown = lire ? left.lire : left.euro;
    // The label appears below zero; a credit used up exactly, with a residual of 0, keeps it
    // hidden. The sign is taken from the half of the pair in the reference currency.
    send_card_control(edit.desc, credit_label, shown.sign() < 0 ? WShow : WHide);
}

void update_balance(CustomerPageBuffer& page)
{
    // Needs previous_balance to be on the page already, so show_balances sets that figure before
    // it calls this.
    page.current_balance = shown_balance(page.current_debit, page.current_credit, page.previous_balance);
}

std::optional<Bank> bank_of(const CustomerPageBuffer& page)
{
    return shown_record(Bank::by_code, page.bank_code.view());
}

// The account at most 20 characters, without its trailing blanks.
std::string_view account_of(const CustomerPageBuffer& page)
{
    std::string_view account = page.bank_account.view();
    // For an all-blank account find_last_not_of answers npos, and npos + 1 wraps to 0, which gives
    // an empty view and not an error.
    return account.substr(0, account.find_last_not_of(' ') + 1);
}

void show_iban_parts(CustomerPageBuffer& page)
{
    std::optional<Bank> bank = bank_of(page);
    // With no bank on file the country, ABI and CAB are emptied, so the parts of a bank shown
    // earlier do not stay beside the new code.
    page.iban_country.assign_cut(bank ? bank->iban_country.view() : "");
    page.iban_check = page.iban_check_digits;
    page.iban_cin.assign_cut(page.cin.view().substr(0, 1));
    page.iban_abi.assign_cut(bank ? bank->abi.view().substr(0, 5) : "");
    page.iban_cab.assign_cut(bank ? bank->cab.view().substr(0, 5) : "");
    // The account is cut to 12 characters first, so the count of zeros below cannot go under 0. An
    // account of 12345 is shown as 000000012345.
    std::string account(account_of(page).substr(0, 12));
    page.iban_account.assign_cut(std::string(12 - account.size(), '0') + account);
}

Result bank_typed(const PartyEdit& edit)
{
    CustomerPageBuffer& page = edit.page;
    // Without an account, or with one that starts with a blank, there is nothing to work the CIN
    // out from and it is cleared. When the bank is not on file the CIN stays as it was, since
    // neither branch touches it.
    if (page.bank_account.view().starts_with(' ') || page.bank_account.view().empty())
        page.cin.clear();
    else if (std::optional<Bank> bank = bank_of(page))
        page.cin.assign_cut(std::string(1, business::compute_cin(std::string(bank->abi.view().substr(0, 5)) +
                                                                 std::string(bank->cab.view().substr(0, 5)) +
                                                                 std::string(account_of(page)))));
    // Comes after the CIN is settled, because the IBAN parts copy its first character from the
    // page.
    show_iban_parts(page);
    return 0;
}

// Ties each field to what must happen once it is typed. A function that returns nothing is wrapped
// in accepting. The bank code and the account share one handler that works the CIN out anew, so a
// CIN typed by hand lasts until either of them is typed again.
constexpr PageCheck<CustomerPageBuffer> party_checks[] = {
    {T::code, code_typed},
    {T::surname, surname_typed},
    {T::first_name, first_name_typed},
    {T::natural_person, accepting<lock_natural_person_fields>},
    {T::private_subject, private_subject_chosen},
    {T::country, country_typed},
    {T::eu_country, eu_country_chosen},
    {T::zone_code, zone_typed},
    {T::subject_to_withholding, accepting<lock_payee>},
    {T::leasing, accepting<lock_vehicle>},
    {T::excluded_from_vat_operations, accepting<lock_vat_section>},
    {T::credit_limit, accepting<update_credit>},
    {T::current_debit, accepting<update_balance>},
    {T::current_credit, accepting<update_balance>},
    {T::bank_code, bank_typed},
    {T::bank_account, bank_typed},
    {T::iban_check_digits, accepting<show_iban_parts>},
    {T::cin, accepting<show_iban_parts>},
};

// The user's restrictions of the stored balances reach the lines that show them.
constexpr RightOnField balance_rights[] = {
    {Tag("DARE"), T::current_debit},
    {Tag("DARE"), T::carried_debit},
    {Tag("AVER"), T::current_credit},
    {Tag("AVER"), T::carried_credit},
    {Tag("DATA"), T::current_date},
    {Tag("DATA"), T::carried_date},
    {Tag("SALD"), T::current_balance},
    {Tag("SALD"), T::carried_balance},
    {Tag("CFI1"), T::second_taxable_other_year},
    {Tag("CFI2"), T::second_taxable},
};

// ---- Final checks

// The bank's BBAN must check, where the bank is on file.
Result bank_coordinates_checked(const CustomerPageBuffer& page)
{
    // An empty or unknown bank code passes unchecked. Otherwise the BBAN is built in the order
    // CIN, ABI, CAB, account, with the account trimmed but not padded with zeros as it is in the
    // shown IBAN parts.
    std::optional<Bank> bank = bank_of(page);
    if (!bank)
        return 0;
    std::string bban = std::string(page.cin.view().substr(0, 1)) +
                       std::string(bank->abi.view().substr(0, 5)) +
                       std::string(bank->cab.view().substr(0, 5)) + std::string(account_of(page));
    return failed(business::check_bban(bban)) ? msg::invalid_bank_code : Result{0};
}

template <class... Fields>
bool address_without_name(const FixedText<40>& name, const Fields&... parts)
{
    // True when the name is empty and at least one other part is filled. An address left wholly
    // empty is accepted, and so is a name standing alone.
    return name.empty() && (!parts.empty() || ...);
}

Result addresses_checked(const CustomerPageBuffer& p)
{
    // The destination and the mailing address are judged apart, each by its own name, and one
    // message serves both.
    bool wrong = address_without_name(p.destination_name, p.destination_name_2, p.destination_address,
                                      p.destination_town, p.destination_postcode, p.destination_province) ||
                 address_without_name(p.mailing_name, p.mailing_name_2, p.mailing_address, p.mailing_town,
                                      p.mailing_postcode, p.mailing_province);
    return wrong ? msg::address_without_name : Result{0};
}

// A new record with automatic codes takes the next free number at its save.
void draw_automatic_code(const PartyEdit& edit, PartyState& party)
{
    // The code of a stored record is never redrawn, since other records may name the party by it.
    if (!automatic_codes() || !edit.is_new())
        return;
    (void)VDXUpdateULXX(party.next_number, 0);
    // The local status is refreshed before the last number is read from it, because the number put
    // on the page by defaults may have been overtaken while the user was typing.
    refresh_local_status();
    (void)VDXUpdate_Local_CmmnData(&company_state().common, sizeof company_state().common);
    std::string drawn = make_auto_cf_code(get_last_cf_number());
    // Kept before the page's code can change, so that after_save can tell the user which code
    // became which.
    party.typed_code = edit.page.code;
    std::string code(edit.page.code.view());
    // Padding to 6 makes substr(1) valid for an empty code as well, where it would otherwise
    // throw.
    code.resize(6, ' ');
    // The digits alone are compared, because make_auto_cf_code always begins with C while the page
    // may hold a supplier. With F00042 on the page and C00043 drawn, the page gets F00043 and
    // keeps its own first letter.
    if (code.substr(1) != drawn.substr(1))
        edit.page.code.assign_cut(code.substr(0, 1) + drawn.substr(1));
    party.drawn_code = edit.page.code;
}

// A supplier with fees subject to withholding gets its payee when the user agrees.
Result offer_payee(CustomerPageBuffer& page)
{
    // A payee already named, or fees not subject to withholding, count as success with nothing to
    // do. So does a question answered with anything but 0 below.
    if (page.subject_to_withholding != YesNo::yes || !page.payee_code.empty())
        return 0;
    std::string question = dictionary_text(text::create_payee_question).value_or("");
    if (ask_text(question, buttons::no_yes) != 0)
        return 0;
    Result made = create_payee_from_cf(page);
    // The page names the payee only after it was made. Supplier F00123 gets payee P00123, the same
    // code that create_payee_from_cf builds for itself.
    if (made == 0)
        page.payee_code.assign_cut("P" + std::string(page.code.view().substr(1)));
    return made;
}

// A new supplier's payee names it, so it is made once the supplier is stored,
// and the supplier then names its payee.
void offer_payee_of_new_supplier(ArchiveDesc& desc)
{
    edit_page<CustomerPageBuffer>(desc, [&](const PartyEdit& e) {
        // The offer also returns 0 when it was declined or not needed, so the payee code decides
        // whether there is a link to write.
        if (offer_payee(e.page) != 0 || e.page.payee_code.empty())
            return;
        // The supplier is already stored here, so the page alone no longer saves the link. The
        // record is read back by its id and written with just the payee code changed, which keeps
        // whatever else the save put into it.
        CustomerSupplier stored{};
        if (failed(VDXGetRecordFromRecID(Party::tag, desc.record_id, &stored, sizeof stored)))
            return;
        stored.payee_code = e.page.payee_code;
        if (Result written = db::put(stored, desc.record_id); failed(written))
            show_write_failure(written, Tag("PUTR"), "La scheda non è stata collegata al percipiente."_w);
    });
}

Result party_final(const PartyEdit& edit)
{
    // The checks on the page come first, so an error the user can see there is reported before the
    // server is asked. The payee offer is last because it stores a record of its own, which must
    // not happen for a page that is refused.
    TRY(addresses_checked(edit.page));
    TRY(bank_coordinates_checked(edit.page));
    // The server's check may also answer a warning, which stops the offer of a payee.
    if (Result server = check_card_record(edit.desc.tag); server != 0)
        return server;
    return edit.is_new() ? Result{0} : offer_payee(edit.page);
}

// ---- The card

class PartyCard : public ArchiveCard<Party, CustomerPageBuffer>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(Party::tag);
        card.flags |= ADF_READ_FULL;
        return card;
    }
    void created(ArchiveDesc&, Param) override
    {
        // The answer has three cases: negative is a failed read, which is reported; positive means
        // the code exists; 0 means it does not. In the first and last case new parties start with
        // blank delivery terms.
        Result standard = code_found(DeliveryTerms::by_code, "01");
        if (failed(standard))
            report_read_failure(standard, DeliveryTerms::tag);
        party_.delivery_terms.assign_cut(standard > 0 ? "01  " : "    ");
    }
    void cleared(ArchiveDesc& desc) override
    {
        bool accounts = company_state().status.flags.has(SystemStatus::Flags::keeps_accounts);
        lock_card_field(desc, T::summary_account_position, !accounts);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        // The base class goes first, then the figures of the record read, then the locks and
        // derived fields, which work from the values on the page.
        ArchiveCard::record_shown(desc);
        show_buttons(desc, stored_buttons);
        edit_page<CustomerPageBuffer>(desc, [&](const PartyEdit& e) {
            show_balances(e, read());
            follow_choices(e);
        });
    }
    void locked(ArchiveDesc& desc) override { show_buttons(desc, stored_buttons | bit(iban_button)); }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        edit_page<CustomerPageBuffer>(desc, [&](const PartyEdit& e) {
            // The figures are emptied before follow_choices, so the balances and the credit it
            // works out start from the emptied values.
            clear_figures(e);
            follow_choices(e);
        });
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if (!is_unlock_key(modifiers, character))
            return;
        // Opens these fields for typing over; collected writes them back like the other shown
        // figures.
        for (Tag field : {T::opening_balance, T::current_debit, T::current_credit, T::current_date})
            lock_card_field(desc, field, false);
    }
    void command(ArchiveDesc& desc, Tag control, int32_t value) override;
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
    {
        if (dialog == iban_dialog && confirmed)
            take_new_iban(desc, accepted_new_iban());
    }
    void after_save(ArchiveDesc& desc, bool new_record) override
    {
        // The payee comes before the notice about the code, and both use the code the record was
        // stored with.
        if (new_record)
            offer_payee_of_new_supplier(desc);
        PartyState& party = party_;
        // A notice appears only where the drawn code differs from the one on the page before. Both
        // are cleared below in every case, so they cannot be compared again after a later save.
        if (new_record && automatic_codes() && party.drawn_code.view() != party.typed_code.view()) {
            std::string notice = format_text(dictionary_text(text::party_code_changed).value_or(""),
                                             party.typed_code.str(), party.drawn_code.str());
            (void)run_message_box(notice, 0, buttons::go_on);
        }
        party.drawn_code.clear();
        party.typed_code.clear();
    }
    // The code is drawn and on the page before the server checks the page.
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            (void)edit_page<CustomerPageBuffer>(desc, record, [this](const PartyEdit& e) {
                draw_automatic_code(e, party_);
                return Result{0};
            });
        return ArchiveCard::final_check(desc, page, record);
    }
    // The mail button follows the address typed.
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        // The address is dealt with here and does not go on to the base class's check.
        if (page == 1 && field == T::email)
            return edit_page<CustomerPageBuffer>(desc, record, [this](const PartyEdit& e) {
                show_mail_button(e, party_.buttons);
                return Result{0};
            });
        return ArchiveCard::check_field(desc, page, record, field);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Party party = master(desc);
        set_notes_title(title, party.code.view(), party.name.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    bool notes_by_code() const override { return true; }
    Tag stored_code_field() const override { return T::code; }
    std::span<const PageCheck<CustomerPageBuffer>> checks() const override { return party_checks; }
    void defaults(const PartyEdit& edit) override;
    void preset(const PartyEdit& edit) override;
    Result final(const PartyEdit& edit) override { return party_final(edit); }
    void collected(ArchiveDesc& desc, Party& record) override;

private:
    // The set is stored before the page is edited, because show_mail_button adds or removes the
    // mail bit in the stored set itself.
    void show_buttons(ArchiveDesc& desc, int32_t buttons)
    {
        party_.buttons = buttons;
        edit_page<CustomerPageBuffer>(desc,
                                      [this](const PartyEdit& e) { show_mail_button(e, party_.buttons); });
    }
    static void show_balances(const PartyEdit& edit, const Party& read);
    static void follow_choices(const PartyEdit& edit);
    static void clear_figures(const PartyEdit& edit);

    PartyState party_;
};

// A new record's defaults, after the page was cleared.
void PartyCard::defaults(const PartyEdit& edit)
{
    CustomerPageBuffer& page = edit.page;
    if (automatic_codes()) {
        refresh_local_status();
        (void)VDXUpdate_Local_CmmnData(&company_state().common, sizeof company_state().common);
        // A proposal for display: the number is settled in draw_automatic_code at the save. With
        // 41 as the last number the page shows C00042.
        party_.next_number = get_last_cf_number() + 1;
        page.code.assign_cut(make_auto_cf_code(party_.next_number));
    }
    // A copy gets a code of its own but keeps the choices of the party it was copied from, so the
    // defaults below must not overwrite them.
    if (edit.desc.has(ADF_COPY))
        return;
    page.summary_account_position = int16_t{1};
    page.private_subject = PartyPrivateSubject::vat_subject;
    page.natural_person = YesNo::no;
    page.in_vat_lists = PartyVatLists::listed;
    page.country = int16_t{italy};
    page.eu_country = static_cast<EuCountry>(home_country_index);
    page.credit_rating = PartyCreditRating::normal;
    page.subject_to_withholding = YesNo::no;
    page.group_delivery_notes = YesNo::yes;
    // Looked up once in created, not at each new record; blank when code 01 was not found there.
    page.delivery_terms_code = party_.delivery_terms;
    page.ebusiness_enabled = YesNo::no;
    page.company_bank_code = company_state().company.company_bank_code;
    for (YesNo CustomerPageBuffer::*choice :
         {&CustomerPageBuffer::excluded_from_vat_operations, &CustomerPageBuffer::leasing,
          &CustomerPageBuffer::privacy_consent, &CustomerPageBuffer::email_consent,
          &CustomerPageBuffer::sms_consent, &CustomerPageBuffer::card_consent})
        (page.*choice) = YesNo::no;
    page.vat_operations_section = PartyVatSection::by_causal;
    page.vehicle_type = PartyVehicleType::a;
}

// Every preset: the locks that follow the page's choices, the years of the
// VAT blocks, the figures worked out from others.
void PartyCard::preset(const PartyEdit& edit)
{
    CustomerPageBuffer& page = edit.page;
    const SystemStatus& status = company_state().status;
    // A stored record's buttons follow once it is shown.
    if (edit.is_new()) {
        // The buttons that print from a stored party stay off while there is none. The mail button
        // joins if the page already holds an address.
        party_.buttons = bit(iban_button);
        show_mail_button(edit, party_.buttons);
    }
    auto vat_year = status.vat_year;
    // The two blocks show consecutive years: a VAT year of 2003 labels them 2003 and 2004.
    page.first_vat_year = vat_year;
    page.second_vat_year = static_cast<int16_t>(vat_year + 1);
    page.vat_lists_year = status.vat_lists_year;
    page.vat_lists_update_date = status.vat_lists_update_date;
    follow_choices(edit);
    apply_rights_to_fields(edit.desc, balance_rights);
}

// What the page's choices lock and work out; again once a stored record is on the page.
void PartyCard::follow_choices(const PartyEdit& edit)
{
    // Shared by a preset, a stored record and a copy, so a lock that depends on a page value
    // belongs here to hold in all three. It works from the page alone and reads no balances from
    // the record.
    CustomerPageBuffer& page = edit.page;
    lock_natural_person_fields(edit);
    update_balance(page);
    update_credit(edit);
    page.carried_balance = page.carried_debit - page.carried_credit;
    lock_vehicle(edit);
    lock_vat_section(edit);
    lock_payee(edit);
    edit.lock(T::subject_to_withholding, false);
    apply_eu_country(edit);
    show_iban_parts(page);
}

void PartyCard::show_balances(const PartyEdit& edit, const Party& read)
{
    CustomerPageBuffer& page = edit.page;
    size_t year = worked_year();
    show_year_lines(page, read);
    page.opening_balance = read.year_balances[year].opening_balance;
    show_vat_totals(page, read.vat_totals[0], read.vat_totals[2]);
    // Emptied first, since added_previous_balance may have nothing to give and the label and
    // amount of the record shown before would remain.
    page.previous_label.clear();
    page.previous_balance = Amount{};
    if (std::optional<Amount> added = added_previous_balance(read.year_totals(1))) {
        page.previous_label.assign_cut(previous_balance_label());
        page.previous_balance = *added;
    }
    auto position = read.summary_account_position;
    // A supplier's position is stored five higher than the page shows it: 6 in the record appears
    // as 1. The collected method adds the five again, and the two must change together, or each
    // save would move the position.
    if (is_supplier(read.code.view()))
        position = static_cast<int16_t>(position - supplier_positions);
    page.summary_account_position = position;
    update_balance(page);
    page.carried_balance = page.carried_debit - page.carried_credit;
    update_credit(edit);
}

// A copy starts with none of the figures the server keeps.
void PartyCard::clear_figures(const PartyEdit& edit)
{
    // An empty record put through the usual display clears the year lines, the VAT blocks and the
    // previous balance without listing their fields here.
    show_balances(edit, cleared_record<Party>());
    CustomerPageBuffer& page = edit.page;
    page.open_items_exposure = page.bills_exposure = page.uninvoiced_exposure = AmountPair{};
    page.turnover_1_year_ago = page.turnover_2_years_ago = page.turnover_3_years_ago =
        page.turnover_4_years_ago = page.turnover_target = AmountPair{};
    for (Amount* figure :
         {&page.list_taxable, &page.list_vat, &page.list_non_taxable, &page.list_exempt,
          &page.list_vat_not_shown, &page.list_vat_included, &page.list_variation_taxable,
          &page.list_variation_vat, &page.list_variation_non_taxable, &page.list_variation_exempt,
          &page.list_variation_vat_not_shown, &page.list_variation_vat_included})
        *figure = Amount{};
    // Needed a second time: show_balances worked the credit out while the exposures of the copied
    // party were still on the page.
    update_credit(edit);
}

// The shown lines go back into the lines of the year worked in; the other
// lines and blocks stay as read, and the server keeps any it changed since.
void PartyCard::collected(ArchiveDesc& desc, Party& record)
{
    std::optional<CustomerPageBuffer> shown = read_page<CustomerPageBuffer>(desc, 1);
    if (!shown)
        return;
    const CustomerPageBuffer& page = *shown;
    size_t year = worked_year();
    // The stored balance is worked out from debit and credit, so the page's current_balance, which
    // takes the previous balance in, is not copied.
    collect_balance_line(record.year_totals(year), page.current_debit, page.current_credit,
                         page.current_date);
    collect_balance_line(record.year_start(year), page.carried_debit, page.carried_credit, page.carried_date);
    record.year_balances[year].opening_balance = page.opening_balance;
    // The same two blocks that show_balances put on the page, the first and the third; the one
    // between them is not touched.
    collect_vat_totals(page, record.vat_totals[0], record.vat_totals[2]);
    // Undoes the shift made for display, so a supplier's 1 on the page is stored as 6.
    if (is_supplier(record.code.view()))
        record.summary_account_position =
            static_cast<int16_t>(record.summary_account_position + supplier_positions);
}

void PartyCard::command(ArchiveDesc& desc, Tag control, int32_t)
{
    using Press = void (*)(ArchiveDesc & desc);
    // Each entry carries its button's name, so the order here is free, unlike that of
    // extra_buttons. The ledger, open items and stock movements ask for the user's right first;
    // the others go straight on.
    static constexpr std::pair<ExtraButton, Press> presses[] = {
        {ledger_button,
         [](ArchiveDesc& d) {
             if (check_user_right(ledgers_report, static_cast<int32_t>(Right::enabled)) != 0)
                 edit_page<CustomerPageBuffer>(
                     d, [](const PartyEdit& e) { (void)print_account_ledger(e.page.code.view()); });
         }},
        {open_items_button,
         [](ArchiveDesc& d) {
             if (check_user_right(open_items_report, static_cast<int32_t>(Right::enabled)) != 0)
                 edit_page<CustomerPageBuffer>(
                     d, [](const PartyEdit& e) { (void)print_party_maturities(e.page.code.view()); });
         }},
        {orders_button,
         [](ArchiveDesc& d) {
             edit_page<CustomerPageBuffer>(d, [](const PartyEdit& e) {
                 // The first letter picks the print: C gives the customer's orders, any other
                 // letter the supplier's.
                 std::string_view code = e.page.code.view();
                 (void)(code.starts_with('C') ? print_cf_or_situation(code) : print_cf_aq_situation(code));
             });
         }},
        {movements_button,
         [](ArchiveDesc& d) {
             if (check_user_right(extra::lisc, static_cast<int32_t>(Right::enabled)) != 0)
                 edit_page<CustomerPageBuffer>(
                     d, [](const PartyEdit& e) { (void)print_customer_stock_movements(e.page.code.view()); });
         }},
        {iban_button,
         [](ArchiveDesc& d) {
             edit_page<CustomerPageBuffer>(d, [](const PartyEdit& e) { open_new_iban(e.desc, e.page.code); });
         }},
        {mail_button,
         [](ArchiveDesc& d) {
             edit_page<CustomerPageBuffer>(d, [](const PartyEdit& e) { write_mail(e.page.email.view()); });
         }},
    };
    int button = extra_button_of(control);
    // A button the card's state does not offer does nothing, however it looks.
    if (button == 0 || (party_.buttons & bit(static_cast<ExtraButton>(button))) == 0)
        return;
    for (const auto& [offered, press] : presses)
        if (offered == button)
            return press(desc);
}

} // namespace

const CardMaker declared_card::customer_card = made_card<PartyCard>;

} // namespace velto
