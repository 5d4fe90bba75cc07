#pragma once
// The codes and texts of the electronic invoice that follow from a document's
// own data: its type, the nature of a zero rate, the payment method, the
// numbers as the format writes them, and the references the document carries
// in its free texts (the public contract's CUP and CIG, the delivery notes
// named by its descriptive rows).

#include "platform/numbers/decimal_value.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto::business {

// "TD04" for a credit note, "TD05" for a debit note, "TD01" for any other kind.
std::string_view einvoice_document_type(int document_kind);

// The nature of a zero-rate operation by the VAT code's VAT-list kind; reverse
// charge is "N6" whatever the kind. None for a kind that has no nature.
std::optional<std::string_view> einvoice_vat_nature(int vat_list_kind, bool reverse_charge);

// "MP01" to "MP21" by the payment terms' kind; "MP05" (bank transfer) for an unknown kind.
std::string_view einvoice_payment_method(int payment_kind);
inline constexpr std::string_view bank_transfer_method = "MP05";

// "RF01" to "RF18"; a number out of that range counts as 1.
std::string einvoice_tax_regime(int number);

// The file's name: country, VAT number, "_", the progressive in five
// characters (from 100000 a letter for the ten-thousands, A for 10), ".xml".
std::string einvoice_file_name(std::string_view country, std::string_view vat_number, int32_t progressive);

// A number as the format writes it: a point for the comma, no separators.
template <int N>
std::string xml_decimal(const Decimal<N>& value)
{
    std::string text = value.text();
    if (size_t comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    return text;
}
// Rounded half up to exactly two decimals.
template <int N>
std::string xml_decimal_2(const Decimal<N>& value)
{
    return xml_decimal(value.with_scale(2, Rounding::half_up));
}
// At the value's own decimals, kept within two to eight, as prices and quantities may be.
template <int N>
std::string xml_decimal_2_to_8(const Decimal<N>& value)
{
    int scale = value.scale();
    return xml_decimal(scale < 2 || scale > 8 ? value.with_scale(scale < 2 ? 2 : 8, Rounding::half_up)
                                              : value);
}

// The CUP and CIG codes of a public contract written in a reference text as
// "CUP:" and "CIG:" followed by the code, in either order; each at most 15
// characters, its trailing blanks dropped.
struct ContractCodes
{
    std::optional<std::string> cup;
    std::optional<std::string> cig;
};
ContractCodes find_contract_codes(std::string_view reference);

// The delivery note a descriptive row names ("DdT nr. 45 del 03/02/17"): its
// number and the date as "2017-02-03". None for any other row.
struct DeliveryNoteReference
{
    std::string number;
    std::string date;
};
std::optional<DeliveryNoteReference> delivery_note_reference(std::string_view description);

// The text after a marker such as "*RA*" (either case) at the start of a
// reference, trimmed and cut to `width`; none when nothing follows it.
std::optional<std::string> marked_text(std::string_view reference, std::string_view marker, size_t width);

} // namespace velto::business
