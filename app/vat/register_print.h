#pragma once
// The VAT register print ("Registri IVA"): one register's entries of a period,
// a line per VAT code, the totals, the summary by VAT code and the deferred
// VAT falling due. A final print on paper marks the register printed (date,
// protocol and page) and adds the period to its running VAT progressives.

#include "app/vat/period_vat.h"

namespace velto {

inline constexpr int32_t vat_registers_member = 71;

struct RegisterPrintOptions
{
    bool final_print = false;
    int register_number = 1; // position in the table's code order, from 1
    DayNumber from, to;
    FixedText<30> title;
};

// The register at that position of the table; none when there is none.
std::optional<VatRegister> register_at(int position);

// What a print read of the register, for the final update.
struct RegisterPrinted
{
    VatTotalsByCode ordinary, intra_eu;
    std::vector<std::pair<std::string, Amount>> resale_purchases; // by VAT code
    int32_t last_protocol = 0;
    int32_t last_page = 0;
    int32_t entries = 0;
};

// The final update: the progressives of the register's VAT codes and purchases
// for resale, and the register's printed date, protocol and page.
[[nodiscard]] Result update_register_books(VatRegister reg, DayNumber to, const RegisterPrinted& printed);

// A settlement printed into the register: when the fiscal heading numbers the
// register's pages, its last page is the register's, written on the register
// as the server holds it once the user has answered.
[[nodiscard]] Result note_settlement_last_page(int32_t register_id, int32_t last_page);

Result print_vat_register(const RegisterPrintOptions& options);

void register_vat_registers_window();

} // namespace velto
