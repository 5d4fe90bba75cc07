#pragma once
// Where the document card hands over to the work done beside it: the VAT
// summary and totals, a row priced from its article, the rows of a kit's
// components, and the confirmation. Each is called from here only, so that
// connecting the real work is a change of this file.

#include "app/cards/card_handler.h"
#include "app/documents/document_rows.h"
#include "app/documents/document_totals_page.h"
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
