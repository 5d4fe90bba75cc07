#include "bank_card_handler.h"

#include "app/shell/messages.h"

#include <algorithm>

namespace velto {

namespace {

inline constexpr Result code_missing = -2014;
inline constexpr Result not_digits = -2004;

Result code_given(const BankPageBuffer& page)
{
    return page.code.empty() ? code_missing : 0;
}

// ABI and CAB are five digits, or nothing yet.
Result digits_only(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ? 0
                                                                                              : not_digits;
}

Result abi_digits(const BankPageBuffer& page)
{
    return digits_only(page.abi.view());
}

Result cab_digits(const BankPageBuffer& page)
{
    return digits_only(page.cab.view());
}

constexpr FieldCheck<BankPageBuffer> bank_checks[] = {
    {BankPage::tags::code, code_given},
    {BankPage::tags::abi, abi_digits},
    {BankPage::tags::cab, cab_digits},
};

} // namespace

CardDescription BankCardHandler::description() const
{
    return {.card_member = member::bank_card,
            .card_window_id = window::bank_card,
            .flags = ADF_PAGE1,
            .notes_code_len = static_cast<int32_t>(sizeof(BankPageBuffer::code)),
            .notes_code_offset = 0};
}

std::span<const FieldCheck<BankPageBuffer>> BankCardHandler::checks() const
{
    return bank_checks;
}

void BankCardHandler::defaults(BankPageBuffer& page)
{
    page.iban_country.assign_cut("IT");
}

void BankCardHandler::notes_title(ArchiveDesc& desc, NotesTitle& title)
{
    Bank bank = Card<Bank>(desc).master();
    set_notes_title(title, bank.code.view(), bank.description.view());
}

BankCardHandler& bank_card_handler()
{
    static BankCardHandler handler;
    return handler;
}

} // namespace velto
