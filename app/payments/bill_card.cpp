/*
 * Runs the card of a bill: its header and documents pages, its state marks and the buttons that
 * mark it paid or unpaid. BillCard keeps the state bits in state_, apart from the pages; the
 * button functions change them through save_with, and form_collected puts them into the record.
 * Marking a bill unpaid also moves the open items of its documents, as does saving a new
 * promissory note in the customer edition. move_open_items_for_bill does that work on the archive
 * directly: for each document it finds the item, adds a row and corrects the balance.
 */
#include "app/payments/bill_card.h"

#include "app/cards/archive_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_registry.h"
#include "app/payments/open_items.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/graphics/dialogs.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "records/program_config.h"
#include "resources/payments/bills.h"
#include "resources/shell/messages.h"
#include "resources/shell/texts.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

#include <string>

namespace velto {

using namespace literals;

namespace {

using Documents = BillDocumentRows::Buffer;
using Flag = Bill::Flags;
namespace control = item::bill_card;

constexpr int header_page = 1, documents_page = 2;

// With these buttons the answer 0 is the yes.
bool answered_yes(Tag question)
{
    return ask_user(question, buttons::no_yes) == 0;
}

// The customer edition lists the open items a bill moved.
bool customer_edition_on()
{
    return program_config().flags.has(ProgramConfig::Flags::customer_edition);
}

// ---- The window's marks and buttons

void show_marks(const ArchiveDesc& desc, FlagSet<Flag> state)
{
    // A card can exist without a view or a window; there is then nothing to draw, and the state
    // itself is not affected.
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    struct Mark
    {
        Tag box;
        uint32_t checked;
        Flag flag;
    };
    const Mark marks[] = {{control::dist, control::dist_bit, Flag::presented},
                          {control::defi, control::defi_bit, Flag::issued},
                          {control::paga, control::paga_bit, Flag::paid},
                          {control::ins, control::ins_bit, Flag::unpaid}};
    // Each box takes its own bit as its value when checked and 0 when not, so a plain 1 would not
    // do for all of them.
    for (const Mark& mark : marks)
        set_control_value(view->window_id(), view->window_form(), mark.box,
                          state.has(mark.flag) ? mark.checked : 0);
}

// `paid` and `unpaid` say whether each button can be used, not how the bill stands: show_bill
// passes true for a state the bill has not reached yet.
void enable_buttons(const ArchiveDesc& desc, bool paid, bool unpaid)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    (void)FMSendItemMessage(view->window_id(), view->window_form(), control::xbut, WEnableParts, 0,
                            paid ? control::pagb_bit : 0);
    (void)FMSendItemMessage(view->window_id(), view->window_form(), control::xbu2, WEnableParts, 0,
                            unpaid ? control::insb_bit : 0);
}

// ---- Amounts

AmountPair sum_due(const Documents& documents)
{
    business::CompanySettings company = company_settings();
    AmountPair total{};
    for (const BillDocument& document : documents)
        total = business::add_amount_pair_to(company, total, document.amount_due);
    return total;
}

// Moves the filled rows to the front and leaves the rest empty: rows 1, 3 and 4 become 1, 2 and 3.
// A row counts as filled with a document number or an amount due in euro or lire, so one that
// holds just a date or a total is dropped.
std::array<BillDocument, 30> packed_documents(const Documents& page)
{
    std::array<BillDocument, 30> packed{};
    size_t next = 0;
    for (const BillDocument& document : page)
        if (!document.document_number.empty() || !document.amount_due.euro.is_zero() ||
            !document.amount_due.lire.is_zero())
            packed[next++] = document;
    return packed;
}

// ---- Saving a state

// The card's Save with the state bit set; a save that did not store it leaves the bit clear.
bool save_with(ArchiveDesc& desc, FlagSet<Flag>& state, Flag flag)
{
    CardView* view = card_view_of(desc);
    // A bill that has no record yet cannot be marked.
    if (!view || desc.record_id == 0)
        return false;
    // The id is taken before the save, so the check below reads the same record whatever the save
    // does to the descriptor.
    int32_t id = desc.record_id;
    state.set(flag);
    save_card(desc, *view);
    // The stored bill is read back to learn whether the save went through. The card's bit then
    // follows the archive, and a failed read counts as not saved.
    db::Found<Bill> stored = db::find_by_id<Bill>(id);
    bool saved = stored && stored->flags.has(flag);
    state.set(flag, saved);
    return saved;
}

// Two items 12 and 15 of party C001 give "Ho aperto le partite: 12 - C001, 15 - C001, "; the
// closing comma stays.
std::string moved_list(const std::vector<MovedOpenItem>& moved)
{
    std::string text = "Ho aperto le partite: ";
    for (const MovedOpenItem& item : moved)
        text += std::to_string(item.number) + " - " + item.party.str() + ", ";
    return text;
}

void mark_paid(ArchiveDesc& desc, FlagSet<Flag>& state)
{
    if (answered_yes(Tag(text::confirm_bill_paid.key)))
        (void)save_with(desc, state, Flag::paid);
}

// Works in a fixed order: causal, question, save, open items. Each step can end the job, so the
// items move only after the bill is stored as unpaid.
void mark_unpaid(ArchiveDesc& desc, FlagSet<Flag>& state)
{
    // Brings the fixed codes up to date before the causal is taken from them.
    refresh_local_fixed_codes();
    FixedText<4> causal = company_state().fixed.unpaid_bill_causal_code;
    if (causal.empty()) {
        show_message(msg::no_unpaid_bill_causal);
        return;
    }
    // The causal is read before the bill is marked, so that one that cannot be read leaves both as they were.
    if (ItemRowSign sign = item_row_sign(causal.view()); failed(sign.error)) {
        report_read_failure(sign.error, AccountingCausal::tag);
        return;
    }
    // The save is tried after a yes and not otherwise; a save that did not store the bit leaves
    // the open items alone.
    if (!answered_yes(Tag(text::confirm_bill_unpaid.key)) || !save_with(desc, state, Flag::unpaid))
        return;
    std::vector<MovedOpenItem> moved =
        move_open_items_for_bill(card_master<Bill>(desc), causal.view(), "insoluto del ");
    if (customer_edition_on() && !moved.empty())
        (void)OSAlert(0, moved_list(moved));
    // Once unpaid, the bill can be marked neither way from this card.
    enable_buttons(desc, false, false);
}

// ---- Checks

Result customer_changed(const PageEdit<Bill>& edit)
{
    Bill& bill = edit.page;
    CustomerSupplier customer{};
    // A customer that cannot be fetched raises no objection here, and the bank codes stay as
    // typed.
    if (!get_cf_payment_code(bill.customer_code.view(), &customer))
        return 0;
    // The customer's banks fill empty fields alone, so a bank already chosen for this bill
    // survives a change of customer.
    if (bill.bank_code.empty())
        bill.bank_code = customer.bank_code;
    if (bill.company_bank_code.empty())
        bill.company_bank_code = customer.company_bank_code;
    return kind_allowed(bill, customer);
}

Result kind_chosen(const PageEdit<Bill>& edit)
{
    CustomerSupplier customer{};
    // The customer is looked up for direct debits alone, the one kind that kind_allowed can
    // refuse.
    if (edit.page.kind == BillKind::direct_debit &&
        get_cf_payment_code(edit.page.customer_code.view(), &customer))
        return kind_allowed(edit.page, customer);
    return 0;
}

constexpr PageCheck<Bill> bill_checks[] = {
    {BillPage::tags::customer_code, customer_changed},
    {BillPage::tags::kind, kind_chosen},
};

// Connects the bill to the shared archive card. state_ is the working copy of the flags: cleared
// and show_bill set it, the buttons change it, and form_collected overwrites the record's flags
// with it, so a flag set straight on the master would be lost there.
class BillCard : public ArchiveCard<Bill>
{
public:
    CardDescription description() const override { return card_of_archive(Bill::tag); }
    void cleared(ArchiveDesc& desc) override
    {
        state_ = {};
        show_marks(desc, {});
        enable_buttons(desc, false, false);
    }
    void record_shown(ArchiveDesc& desc) override { show_bill(desc, false); }
    void duplicated(ArchiveDesc& desc) override { show_bill(desc, true); }
    void form_collected(ArchiveDesc& desc) override
    {
        Bill bill = master(desc);
        bill.flags = state_;
        // Without a view there are no pages to read, and the documents already in the master are
        // kept.
        if (card_view_of(desc))
            bill.documents =
                packed_documents(read_page<Documents>(desc, documents_page).value_or(Documents{}));
        set_master(desc, bill);
    }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        if (control == control::xbut)
            mark_paid(desc, state_);
        else if (control == control::xbu2)
            mark_unpaid(desc, state_);
    }
    void after_save(ArchiveDesc& desc, bool new_record) override
    {
        Bill bill = master(desc);
        // The conditions are tested from left to right, so the question appears just for a new
        // promissory note in the customer edition. Saving the same note again does not move its
        // items a second time.
        if (new_record && customer_edition_on() && bill.kind == BillKind::promissory_note &&
            answered_yes(Tag(text::move_note_items.key)))
            (void)move_open_items_for_bill(bill, "VP  ", "paghero' del ");
    }
    void put_defaults(ArchiveDesc&, int page, const RecordImage& record) override
    {
        if (page == header_page)
            (void)edit_page<Bill>(record, [](Bill& bill) {
                // A new bill starts with the next free number and as a bank receipt; the documents
                // page gets no defaults.
                bill.header.id = next_number<Bill>();
                bill.kind = BillKind::bank_receipt;
                return Result{0};
            });
    }
    // The pages are checked only in their window.
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        CardView* view = card_view_of(desc);
        if (!view || page != documents_page)
            return view ? ArchiveCard::check_field(desc, page, record, field) : Result{0};
        // The documents page is edited as a whole, because a change in one row also alters the
        // bill's amount on the header page.
        Result result = edit_page<Documents>(
            record, [&](Documents& documents) { return check_documents(*view, documents, field); });
        // Shown again because the check may have filled in amounts due that the user did not type.
        view->redisplay_page(page);
        return result;
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        return page == documents_page ? CardHandler::final_check(desc, page, record) : Result{0};
    }

protected:
    std::span<const PageCheck<Bill>> checks() const override { return bill_checks; }

private:
    // A document's total is what falls due until another amount is typed.
    static Result check_documents(CardView& view, Documents& documents, Tag field)
    {
        using tags = BillDocumentRows::tags;
        // The amounts due are filled in before the sum below, which needs them. With totals 100
        // and 250 and amounts due 0 and 200, the first becomes 100, the second stays 200, and the
        // bill's amount is 300.
        if (field == tags::document_total)
            for (BillDocument& document : documents)
                if (document.amount_due.euro.is_zero() && document.amount_due.lire.is_zero())
                    document.amount_due = document.document_total;
        if (field == tags::document_total || field == tags::amount_due) {
            // The bill's amount is replaced by the sum each time either column changes, so a
            // figure typed by hand on the header page does not outlast such a change.
            if (std::optional<Bill> bill = read_page<Bill>(view, header_page)) {
                bill->amount = sum_due(documents);
                write_page(view, header_page, *bill);
            }
        }
        return 0;
    }
    void show_bill(ArchiveDesc& desc, bool copy)
    {
        Bill bill = master(desc);
        // A duplicate starts with no state, whatever the original had, so both buttons can be used
        // on it.
        state_ = copy ? FlagSet<Flag>{} : bill.flags;
        enable_buttons(desc, !state_.has(Flag::paid), !state_.has(Flag::unpaid));
        show_marks(desc, state_);
        write_page(desc, documents_page, bill.documents);
    }

    FlagSet<Flag> state_; // of the bill shown, and what its buttons set
};

} // namespace

Result kind_allowed(const Bill& bill, const CustomerSupplier& customer)
{
    return bill.kind == BillKind::direct_debit && customer.direct_debit_allowed != YesNo::yes
               ? msg::direct_debit_not_enabled
               : Result{0};
}

// Takes at most 13 characters of the prefix, drops its closing blanks and adds a single one:
// "insoluto del " is exactly 13 long and becomes "insoluto del", a blank and the date. A negative
// length from the date formatter gives an empty date.
std::string bill_row_description(std::string_view prefix, DayNumber due_date)
{
    std::array<char, date_text_room> date{};
    int length = DTFormatDate(due_date, date.data(), date_with_separators);
    // One blank before the date, though the prefix ends with its own.
    std::string text(prefix.substr(0, 13));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + " " + std::string(date.data(), static_cast<size_t>(std::max(length, 0)));
}

// Handles each document by itself: one that fails is reported and skipped, and the others still go
// on. The returned list therefore names the items really updated, which can be fewer than the
// bill's documents, or none.
std::vector<MovedOpenItem> move_open_items_for_bill(const Bill& bill, std::string_view causal,
                                                    std::string_view prefix)
{
    std::vector<MovedOpenItem> moved;
    // A causal that cannot be read would add what it takes away: nothing moves.
    ItemRowSign sign = item_row_sign(causal);
    if (failed(sign.error)) {
        report_read_failure(sign.error, AccountingCausal::tag);
        return moved;
    }
    for (const BillDocument& document : bill.documents) {
        // The key has to follow the index part by part: customer code, two-digit year, document
        // number.
        std::string key = key_text(bill.customer_code.view(), sizeof bill.customer_code) +
                          two_digit_year(document.document_date) +
                          key_text(document.document_number.view(), sizeof document.document_number);
        db::Found<OpenItem> item = db::find<OpenItem>(
            OpenItem::by_party_code_document_year_document_number.number, db::key_bytes(key));
        // A document with no open item is passed over in silence; a message appears when the
        // search itself failed.
        if (!item) {
            if (failed(item.error))
                report_read_failure(item.error, OpenItem::tag);
            continue;
        }
        // The item is read and written on its own, whatever an open-item card shows meanwhile.
        db::FoundCard<OpenItem, OpenItemRow> read = db::read_card<OpenItem, OpenItemRow>(item->header.id);
        if (!read) {
            // The card may be absent without an error code; db::no_record then gives the message
            // something to say.
            report_generic_error(read.error ? read.error : db::no_record);
            continue;
        }
        db::CardOf<OpenItem, OpenItemRow>& card = *read.card;
        // The new row and the new balance go into the same card and are written by one update, so
        // the two stay in step. With a balance of 500 and 200 due, a negative sign leaves 300 and
        // any other sign 700.
        card.rows.push_back(bill_movement(bill, document, causal, prefix, sign.sign < 0));
        business::CompanySettings company = company_settings();
        card.master.balance =
            sign.sign < 0
                ? business::subtract_amount_pair_from(company, card.master.balance, document.amount_due)
                : business::add_amount_pair_to(company, card.master.balance, document.amount_due);
        if (Result written = db::update_card(card, item->header.id); failed(written)) {
            show_write_failure(written, Tag("PUTR"), "La partita del documento non è stata aggiornata."_w);
            continue;
        }
        // Reached after a successful write, so the list shown to the user holds no item that was
        // left unchanged.
        moved.push_back({item->header.id, bill.customer_code});
    }
    return moved;
}

// Builds the open item's row without touching the archive. It carries today's date, while the
// bill's due date appears in the description, and its document number is the bill's own id. The
// assign_cut calls fit the texts to their fields.
OpenItemRow bill_movement(const Bill& bill, const BillDocument& document, std::string_view causal,
                          std::string_view prefix, bool subtracts)
{
    OpenItemRow row{};
    row.date = DTGetToday();
    row.document_number.assign_cut(std::to_string(bill.header.id));
    row.causal_code.assign_cut(causal);
    row.amount = document.amount_due;
    row.description.assign_cut(bill_row_description(prefix, bill.due_date));
    // The amount is stored as it stands, and this flag tells that it is to be taken away; it must
    // agree with the direction in which the caller moves the balance.
    row.flags.set(OpenItemRow::Flags::subtracts, subtracts);
    return row;
}

std::string two_digit_year(DayNumber date)
{
    // A null date counts as year 0 and gives "00". The remainder keeps the result to two digits,
    // and the leading zero is kept as the key needs it: 7 gives "07".
    int year = date.is_null() ? 0 : DTGetShortYear(date) % 100;
    return {static_cast<char>('0' + year / 10), static_cast<char>('0' + year % 10)};
}

const CardMaker declared_card::bill_card = made_card<BillCard>;

} // namespace velto
