#pragma once
// The VAT register print ("Registri IVA"): one register's entries of a period,
// a line per VAT code, the totals, the summary by VAT code and the deferred
// VAT falling due. A final print on paper marks the register printed (date,
// protocol and page) and adds the period to its running VAT progressives.

#include "app/vat/period_vat.h"
#include "database/db.h"
#include "platform/text/fixed_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

inline constexpr int32_t vat_registers_member = 71;

struct RegisterPrintOptions
{
    bool final_print = false;
    int register_number = 1; // position in the table's code order, from 1
    DayNumber from, to;
    FixedText<30> title;
};

// The heading of pages printed on a register: the company with its VAT
// number, the register and the period, "Stampa provvisoria" unless final.
struct RegisterPageHeading
{
    FixedText<46> company_line;
    FixedText<12> vat_number;
    int16_t year = 0;
    std::string register_text, period, kind_text;
};
RegisterPageHeading register_page_heading(const VatRegister& reg, DayNumber from, DayNumber to,
                                          bool final_print);

template <class Heading>
void fill_register_page_heading(Heading& heading, std::string_view title, const VatRegister& reg,
                                DayNumber from, DayNumber to, bool final_print)
{
    RegisterPageHeading page = register_page_heading(reg, from, to, final_print);
    heading.company_line = page.company_line;
    heading.vat_number = page.vat_number;
    heading.year = page.year;
    heading.title.assign_cut(title);
    heading.register_text.assign_cut(page.register_text);
    heading.period.assign_cut(page.period);
    heading.kind_text.assign_cut(page.kind_text);
}

// The register at that position of the table; none when there is none, or
// the failure of reading the table.
db::Found<VatRegister> register_at(int position);

// The register a print is asked for: a failure to read the table is shown,
// and then answers none, as a register that is not there does.
std::optional<VatRegister> register_to_print(int position);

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
