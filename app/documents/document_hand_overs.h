#pragma once
// Where the document card hands over to the work done beside it: the VAT
// summary and totals, a row priced from its article, the rows of a kit's
// components, and the confirmation. Each is called from here only, so that
// connecting the real work is a change of this file.

#include "app/cards/card_handler.h"
#include "app/documents/document_figures.h"
#include "app/documents/document_rows.h"
#include "app/documents/document_totals_page.h"
#include "app/documents/row_pricing.h"
#include "business/article_codes.h"
#include "business/company_settings.h"
#include "records/article.h"
#include "resources/documents/documents.h"

#include <span>
#include <string_view>
#include <vector>

namespace velto {

// The VAT summary page and the totals worked out again over the rows, under
// the header page as shown or, during a check of one of its fields, as edited.
DocumentMoney refresh_document_summary(ArchiveDesc& desc, std::span<const DocWorkRow> rows,
                                       const DocumentHeaderPageBuffer* editing = nullptr);

// What the confirmation needs of the money worked out: the summary and the expenses' line.
DocumentFigures figures_of(const DocumentMoney& money);

// A row of the article before it is priced: its texts, unit and stock
// figures; `agent` is the header's.
DocWorkRow article_work_row(const business::CompanySettings& company, const business::ArticleCode& code,
                            const Article& stocked, const FixedText<4>& agent, bool second_description);

// The row priced from the article under what the document's header gives it;
// a read that failed on the way stays in `reads`, and the row as it was.
FilledRow price_row_in_context(const business::CompanySettings& company, DocWorkRow& row,
                               const Article& article, const RowPricingContext& context, Reads& reads);

// A row takes what the article says under the document's header: its price
// (promotion, price list, the customer's discount class or agreement), VAT
// code, account, agent and commission.
[[nodiscard]] Result price_row_from_article(ArchiveDesc& desc, const business::CompanySettings& company,
                                            DocWorkRow& row, const Article& article,
                                            std::string_view forced_vat_code);

// A row priced elsewhere taken into the work row, its quantity kept.
void take_priced_row(const business::CompanySettings& company, DocWorkRow& row,
                     const FiscalDocumentRow& priced);

// The rows that replace a kit's row, priced under the document's header.
[[nodiscard]] Result document_kit_rows(ArchiveDesc& desc, const FixedText<16>& kit_code, const Quantity& kits,
                                       std::string_view forced_vat_code,
                                       std::vector<FiscalDocumentRow>& rows);

// Confirmation and print of the document shown: not in the program yet.
Result confirm_shown_document(ArchiveDesc& desc);

// The electronic invoice of the document as shown; its sending number, once
// the file is made, goes onto the header page.
void make_shown_einvoice(ArchiveDesc& desc, std::span<const DocWorkRow> rows);

} // namespace velto
