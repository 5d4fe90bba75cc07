#pragma once
// The open company's counters, which live in its status when the archive they
// number is its own and in the common record when the companies share it; the
// warehouse depots with their classes; and small lookups that several cards
// share: delivery terms into a grid, the user's field restrictions, an
// archive's record count and the tax identity of a document's customer.

#include "platform/core/tag.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"
#include "records/customer_supplier.h"
#include "ui/forms/form.h"
#include "ui/grid/grid.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace velto {

// ---- Counters. A setter answers the sharing: 0 shared, -1 the company's own.
// Writing the status and common records back to the server is the caller's.

int32_t get_last_cf_number();
int32_t set_last_cf_number(int32_t value);
int32_t get_last_article_number();
int32_t set_last_article_number(int32_t value);
int16_t get_account_counter_1();
int32_t set_account_counter_1(int16_t value);
int16_t get_account_counter_2();
int32_t set_account_counter_2(int16_t value);
int16_t get_account_counter_3();
int32_t set_account_counter_3(int16_t value);

// Reports a scan that ended on a failure; the end of the archive is no failure.
void report_scan_end(Result code);

// ---- The depots of the warehouse, program-wide

inline constexpr int depot_count = 40;
struct Depot
{
    FixedText<40> description;
    int16_t stock_class = 0;
    int16_t second_class = 0;
};
std::array<Depot, depot_count>& depot_table();
// "01" to "30" for depots 0 to 29, "50" to "59" for 30 to 39.
std::string get_depot_code(int index);
// Reads every depot's title; a title that is missing keeps what the table held,
// and one that could not be read stops the reading with its failure.
[[nodiscard]] Result load_depot_table();

// Stock by depot class: slots 1 to 4 by the depot's class, 5 the total; slot 2 also takes slot 1.
using DepotClassTotals = std::array<Quantity, 5>;
// `quantities` starts at depot 1; `first` and `last` are 1-based.
DepotClassTotals sum_stock_by_depot_class(std::span<const Quantity> quantities, int first, int last);

// ---- Lookups

// The delivery terms' two descriptions into two fields of a grid item; a blank code puts blanks.
[[nodiscard]] Result set_tbtc_fields(std::string_view code, WindowId window, FormRecord* form, ItemRef grid,
                                     Tag field1, Tag field2);
// The record count in the archive's descriptor, 0 when the company has no such archive.
int32_t get_desc_record_count(Tag tag);
// The record count in the list of archives the company last sent; -1 when the list lacks the archive.
int32_t get_record_count(Tag tag);
// Whether the server keeps the archive for the company.
bool company_has_archive(Tag tag);
// The user's option bits for one field of an archive, applied to the grid field.
void apply_profile_field_right(WindowId window, FormRecord* form, Tag archive, Tag field, ItemRef grid);
// The tax code and VAT number that the customer's kind requires.
[[nodiscard]] Result check_doc_tax_ids(const CustomerSupplier& customer);
// Of a journal row's two accounts, the customer or supplier code; the first when both are.
std::optional<FixedText<6>> pick_row_cf_code(std::string_view account1, std::string_view account2);

// Where a grid holds the customer or supplier code it shows.
enum class GridPartySource : int
{
    journal_row = 0,   // the general-movement row under the caret
    document_card = 1, // the card records of the windows that name a party
    open_item_card = 2,
    movement_card = 3,
};
std::optional<FixedText<6>> get_row_cf_code(FieldGrid* grid, GridPartySource source);

} // namespace velto
