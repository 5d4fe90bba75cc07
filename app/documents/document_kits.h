#pragma once
// Kits and descriptive rows of a fiscal document. A kit typed on a row
// becomes, for the number of kits the user gives, one row per component,
// priced as the document prices its rows, optionally under two header rows
// naming the kit. A descriptive row carries text only: its code is sixteen
// "#", so it has no article, no VAT and moves no stock.

#include "app/documents/row_pricing.h"
#include "business/company_settings.h"
#include "records/fiscal_document_row.h"

#include <string_view>
#include <vector>

namespace velto {

inline constexpr std::string_view descriptive_row_code = "################";
inline constexpr size_t descriptive_line_width = 40;

bool is_descriptive_code(std::string_view article_code);

// A row of text alone.
FiscalDocumentRow descriptive_row(std::string_view code, std::string_view text);
FiscalDocumentRow descriptive_row(std::string_view text);

// The 40-character lines a text needs: 0 for none, 1 for 40, 2 for 41.
size_t count_text_lines(size_t length);
// A text as descriptive rows of 40 characters, trailing blanks left out.
std::vector<FiscalDocumentRow> text_rows(std::string_view text);

// The rows that replace a kit row: the two header rows when the company
// writes them (or the priced kit's row and its "Composto da"), then one row
// per component in the kit's order; a component no longer an article keeps
// its place as an empty row. no_record when the code names no kit.
[[nodiscard]] Result kit_document_rows(const FixedText<16>& kit_code, const Quantity& kits,
                                       const RowPricingContext& context,
                                       std::vector<FiscalDocumentRow>& rows);

} // namespace velto
