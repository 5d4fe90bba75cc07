// The new IBAN dialog of the customers and suppliers card: the IBAN typed
// whole finds its bank, or proposes a free code for a new one; on "Accetta"
// the card takes the bank and the account.
#include "app/accounts/bank_codes.h"
#include "app/accounts/party_card.h"
#include "app/cards/archive_card.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_state.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/customers.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"

#include <cstring>

namespace velto {

using namespace literals;

namespace {

using T = CustomerPage::tags;

inline constexpr Tag page{"FM01"}, buttons{"buts"}, dialog_tag{"IBAN"};
inline constexpr size_t iban_width = 28;

// One instance serves every opening: open_new_iban sets the seed, accept fills the buffer, and the
// next use overwrites both.
struct IbanDialog
{
    std::string seed;
    NewIbanPageBuffer accepted{};
};

IbanDialog& dialog()
{
    static IbanDialog state;
    return state;
}

std::string trimmed(std::string_view text)
{
    // For blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

// The bank the IBAN names, else a free code for a new one.
void propose_bank(NewIbanPageBuffer& buffer)
{
    // A failed read is reported and leaves code and description as they were, since it cannot show
    // that the bank is new. They also stay when no free code is left.
    db::Found<Bank> bank = find_bank_by_iban(buffer.iban.view());
    if (failed(bank.error)) {
        report_read_failure(bank.error, Bank::tag);
    } else if (bank) {
        buffer.bank_code = bank->code;
        buffer.description = bank->description;
    } else if (std::optional<std::string> code = find_free_bank_code(dialog().seed)) {
        buffer.bank_code.assign_cut(*code);
        buffer.description.assign_cut("Banca " + trimmed(*code));
    }
}

NewIbanPageBuffer read_page(FormRecord* form)
{
    RecordImage image;
    if (FieldGrid* grid = FMGetItemGrid(form, page)) {
        GRGetImage(grid, &image);
        return read_page<NewIbanPageBuffer>(image).value_or(NewIbanPageBuffer{});
    }
    return NewIbanPageBuffer{};
}

// Answers 0 whatever was typed: the check fills in the bank and does not refuse the field. Text
// that is not 27 characters long names no bank, so a free code is proposed for it.
Result iban_field_check(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    if (operation < 1 || field != NewIbanPage::tags::iban)
        return 0;
    (void)edit_page<NewIbanPageBuffer>({.length = sizeof(NewIbanPageBuffer), .data = record},
                                       [](NewIbanPageBuffer& buffer) {
                                           propose_bank(buffer);
                                           return Result{0};
                                       });
    GRRefreshFields(grid);
    return 0;
}

void dialog_opened(WindowId window, FormRecord* form)
{
    FMSetGridCallback(form, page, iban_field_check);
    RecordImage image;
    FieldGrid* grid = FMGetItemGrid(form, page);
    if (!grid)
        return;
    GRGetImage(grid, &image);
    NewIbanPageBuffer buffer{};
    RLClearRecord(record_image(buffer));
    // A code is offered before any IBAN is typed: seed B12000, if free, gives "Banca B12000". The
    // form is then marked unmodified, so that this filling-in does not enable "Accetta".
    if (std::optional<std::string> code = find_free_bank_code(dialog().seed)) {
        buffer.bank_code.assign_cut(*code);
        buffer.description.assign_cut("Banca " + trimmed(*code));
    }
    (void)write_page(image, buffer);
    (void)FMSendItemMessage(window, form, page, WMFORM_MSG_UPDATE_FIELD, 0, 0);
    (void)FMSetFormModified(form, 0);
    (void)FMMoveFocus(window, form, page, 1);
}

// Both buttons end here, so the card is told of a cancel as well.
void dialog_ended(FormRecord* form, bool confirmed)
{
    if (ArchiveDesc* desc = dialog_card())
        report_dialog_outcome(*desc, dialog_tag, confirmed);
    form->close_request = -1;
}

void accept(WindowId window, FormRecord* form)
{
    // On failure the dialog is not ended, and the buffer accepted earlier is untouched.
    if (failed(FMGetFormData(window, form, nullptr)))
        return;
    // accepted_new_iban answers from this buffer, so it is filled before the card hears of the
    // outcome.
    dialog().accepted = read_page(form);
    dialog_ended(form, true);
}

// Characters `from` to `to` (1-based) of the IBAN as typed, blank-filled.
std::string iban_part(const NewIbanPageBuffer& iban, size_t from, size_t to)
{
    // substr throws when it starts past the end, so a short or empty IBAN is widened first; the
    // last position asked for is 27.
    std::string text(iban.iban.view());
    text.resize(iban_width, ' ');
    return text.substr(from - 1, to - from + 1);
}

// Searches the archive again on acceptance: a bank already on file, whether the dialog found it or
// it was added since, is left as it is.
void add_bank_of(const NewIbanPageBuffer& iban)
{
    // A bank that cannot be looked for is not added twice.
    if (db::Found<Bank> known = find_bank_by_iban(iban.iban.view()); known || failed(known.error)) {
        if (failed(known.error))
            report_read_failure(known.error, Bank::tag);
        return;
    }
    Bank bank{};
    RLClearRecord(record_image(bank));
    bank.code = iban.bank_code;
    bank.description = iban.description;
    // Positions count from 1: in IT60X0542811101000000123456, 6 to 10 is the ABI 05428 and 11 to
    // 15 the CAB 11101.
    bank.abi.assign_cut(iban_part(iban, 6, 10));
    bank.cab.assign_cut(iban_part(iban, 11, 15));
    bank.iban_country.assign_cut(iban_part(iban, 1, 2));
    if (Result added = db::put(bank, 0); failed(added))
        show_write_failure(added, dialog_tag, "La banca non è stata aggiunta all'archivio."_w);
}

} // namespace

void open_new_iban(ArchiveDesc& desc, const FixedText<6>& party_code)
{
    // The seed is made from what follows the letter, so a lone letter would give B00000 for every
    // such party.
    if (trimmed(party_code.view()).size() < 2) {
        (void)OSAlert(alert_default_first, dictionary_text(text::iban_needs_code).value_or(""));
        return;
    }
    // Seed and card are set before the window opens, because dialog_opened already proposes a code
    // from the seed.
    dialog().seed = bank_code_seed(party_code.view());
    dialog_card() = &desc;
    open_card_dialog(window::new_iban);
}

// Refers to the dialog's one buffer, which the next acceptance overwrites; copy what must outlast
// that.
const NewIbanPageBuffer& accepted_new_iban()
{
    return dialog().accepted;
}

// Deals with the bank's record before its code goes on the card. add_bank_of returns nothing, so
// the card's fields are set whatever came of it.
void take_new_iban(ArchiveDesc& desc, const NewIbanPageBuffer& iban)
{
    add_bank_of(iban);
    edit_page<CustomerPageBuffer>(desc, [&](const PageEdit<CustomerPageBuffer>& e) {
        CustomerPageBuffer& card = e.page;
        card.bank_code = iban.bank_code;
        // Check digits, CIN and account each fill two fields of the page, cut from the same
        // positions so that the pairs agree.
        card.iban_check_digits.assign_cut(iban_part(iban, 3, 4));
        card.cin.assign_cut(iban_part(iban, 5, 5));
        card.bank_account.assign_cut(iban_part(iban, 16, 27));
        card.iban_country.assign_cut(iban_part(iban, 1, 2));
        card.iban_check.assign_cut(iban_part(iban, 3, 4));
        card.iban_cin.assign_cut(iban_part(iban, 5, 5));
        card.iban_abi.assign_cut(iban_part(iban, 6, 10));
        card.iban_cab.assign_cut(iban_part(iban, 11, 15));
        card.iban_account.assign_cut(iban_part(iban, 16, 27));
    });
}

int32_t new_iban_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                             Param p2)
{
    switch (event) {
    case form_event_opened:
        dialog_opened(window, form);
        break;
    // The mask is worked out afresh on each idle event, so the buttons follow the form's modified
    // flag.
    case form_event_idle: {
        // "Accetta" once something was typed; "Annulla" always.
        uint32_t mask =
            item::new_iban::esca_bit | (FMGetFormModified(form) != 0 ? item::new_iban::save_bit : 0);
        (void)FMSendItemMessage(window, form, buttons, WEnableParts, 0, mask);
        break;
    }
    case form_event_action:
        if (tag == buttons && p2 == item::new_iban::save_button)
            accept(window, form);
        else if (tag == buttons && p2 == item::new_iban::esca_button)
            dialog_ended(form, false);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace velto
