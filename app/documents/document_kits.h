#pragma once
// Kits and descriptive rows of a fiscal document. A kit typed on a row
// becomes, for the number of kits the user gives, one row per component,
// priced as the document prices its rows, optionally under two header rows
// naming the kit. A descriptive row carries text only: its code is sixteen
// "#", so it has no article, no VAT and moves no stock.

#include "app/cards/description_rows.h"
#include "app/documents/row_pricing.h"
#include "business/company_settings.h"
#include "records/fiscal_document_row.h"
#include "records/record_support.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr size_t descriptive_line_width = 40;
// The rows that head a kit's components.
inline constexpr std::string_view kit_header_code = "#Articolo in Kit";
inline constexpr std::string_view made_of_code = "#Composto da:   ";

bool is_descriptive_code(std::string_view article_code);

// A row of text alone, for any kind of sales row: documents, orders and offers.
template <class Row>
Row text_row_of(std::string_view code, std::string_view text)
{
    Row row = cleared_record<Row>();
    row.article_code.assign_cut(code);
    row.description.assign_cut(text);
    row.article_id = -1;
    return row;
}
// The two rows over a kit's components when the company writes them: the kit's description, then a rule.
template <class Row>
std::vector<Row> kit_header_rows_of(std::string_view kit_description)
{
    return {text_row_of<Row>(kit_header_code, kit_description),
            text_row_of<Row>(made_of_code, std::string(descriptive_line_width, '#'))};
}
// The 40-character lines a text needs: 0 for none, 1 for 40, 2 for 41.
size_t count_text_lines(size_t length);
// A text as rows of text of 40 characters, trailing blanks left out.
template <class Row>
std::vector<Row> text_rows_of(std::string_view text)
{
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    std::vector<Row> rows;
    for (size_t at = 0; at < text.size(); at += descriptive_line_width)
        rows.push_back(text_row_of<Row>(descriptive_row_code, text.substr(at, descriptive_line_width)));
    return rows;
}

// A row of text alone.
FiscalDocumentRow descriptive_row(std::string_view code, std::string_view text);
FiscalDocumentRow descriptive_row(std::string_view text);

std::vector<FiscalDocumentRow> text_rows(std::string_view text);

// The rows that replace a kit row: the two header rows when the company
// writes them (or the priced kit's row and its "Composto da"), then one row
// per component in the kit's order, each followed by its long description
// as rows of text when the company writes them; a component no longer an
// article keeps its place as an empty row. no_record when the code names no kit.
[[nodiscard]] Result kit_document_rows(const FixedText<16>& kit_code, const Quantity& kits,
                                       const RowPricingContext& context,
                                       std::vector<FiscalDocumentRow>& rows);

} // namespace velto
