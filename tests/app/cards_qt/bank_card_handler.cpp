/*
 * Supplies what is particular to a bank on the shared card machinery: its page forms, field
 * checks, defaults and notes title. The kind, Italian or foreign, ties these together: it is read
 * from the stored country or from the form's own byte, and kind_changed then puts the matching
 * page form in the descriptor. The check table is written for the Italian page's buffer, so
 * check_field looks at the kind before a page is read.
 */
#include "bank_card_handler.h"

#include "app/shell/messages.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <optional>

namespace velto {

namespace {

Result code_given(const PageEdit<BankPageBuffer>& edit)
{
    return edit.page.code.empty() ? msg::code_not_found : Result{0};
}

// ABI and CAB are five digits, or nothing yet.
Result digits_only(std::string_view text)
{
    // An empty text passes, as all_of holds over no characters, so a field left blank is not
    // refused.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })
               ? Result{0}
               : msg::badly_written_number;
}

Result abi_digits(const PageEdit<BankPageBuffer>& edit)
{
    return digits_only(edit.page.abi.view());
}

Result cab_digits(const PageEdit<BankPageBuffer>& edit)
{
    return digits_only(edit.page.cab.view());
}

constexpr PageCheck<BankPageBuffer> bank_checks[] = {
    {BankPage::tags::code, code_given},
    {BankPage::tags::abi, abi_digits},
    {BankPage::tags::cab, cab_digits},
};

} // namespace

CardDescription BankCardHandler::description() const
{
    return {.card_member = member::bank_card,
            .card_window_id = window::bank_card,
            .page_form_ids = {grid::bank_page, 0, 0, 0},
            .flags = ADF_PAGE1};
}

std::span<const PageCheck<BankPageBuffer>> BankCardHandler::checks() const
{
    return bank_checks;
}

void BankCardHandler::defaults(const PageEdit<BankPageBuffer>& edit)
{
    edit.page.iban_country.assign_cut("IT");
}

void BankCardHandler::notes_title(ArchiveDesc& desc, NotesTitle& title)
{
    Bank bank = master(desc);
    set_notes_title(title, bank.code.view(), bank.description.view());
}

int32_t BankCardHandler::kind_of_record(ArchiveDesc& desc)
{
    Bank bank = master(desc);
    std::string_view country = bank.iban_country.view();
    // A record with no country counts as Italian, as does "IT"; "DE" gives foreign.
    return country.empty() || country == "IT" ? italian : foreign;
}

int32_t BankCardHandler::kind_in_form(ArchiveDesc&, Param form_data)
{
    const auto* data = reinterpret_cast<const uint8_t*>(form_data);
    // Without form data there is no byte to read, and the card falls back to the Italian page.
    return data ? data[item::bank_card::tipo_offset] : int32_t{italian};
}

void BankCardHandler::kind_changed(ArchiveDesc& desc, int32_t kind)
{
    desc.page_form_ids[0] = kind == foreign ? grid::foreign_bank_page : grid::bank_page;
}

// The foreign page is laid out otherwise: only its code is checked, and it has no defaults.
Result BankCardHandler::check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field)
{
    if (desc.kind != foreign)
        return ArchiveCard::check_field(desc, page, record, field);
    // An image without data or shorter than the buffer gives no value, so typed is tested before
    // its code is read.
    std::optional<ForeignBankPageBuffer> typed = read_page<ForeignBankPageBuffer>(record);
    return field == ForeignBankPage::tags::code && typed && typed->code.empty() ? msg::code_not_found
                                                                                : Result{0};
}

BankCardHandler& bank_card_handler()
{
    static BankCardHandler handler;
    return handler;
}

} // namespace velto
