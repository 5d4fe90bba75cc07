#pragma once
// Where the document card hands over to the work done beside it: the VAT
// summary and totals, a row priced from its article, a kit exploded into its
// components, and the confirmation. Each is called from here only, so that
// connecting the real work is a change of this file.

#include "app/cards/card_handler.h"
#include "app/documents/document_rows.h"
#include "business/company_settings.h"
#include "records/article.h"

#include <span>

namespace velto {

// The VAT summary page and the totals worked out again over the rows. Until
// the summary is in the program the totals stay as they are.
void refresh_document_summary(ArchiveDesc& desc, std::span<const DocWorkRow> rows);

// A row takes what the article says under the document's header: its price
// (promotion, price list, the customer's discount class or agreement), VAT
// code, account, agent and commission.
void price_row_from_article(ArchiveDesc& desc, const business::CompanySettings& company, DocWorkRow& row,
                            const Article& article, std::string_view forced_vat_code);

// The kit's row becomes its components' rows: not in the program yet; the row stays as typed.
Result explode_document_kit(ArchiveDesc& desc, size_t row);

// Confirmation and print of the document shown: not in the program yet.
Result confirm_shown_document(ArchiveDesc& desc);

// The electronic invoice of the document as shown; its sending number, once
// the file is made, goes onto the header page.
void make_shown_einvoice(ArchiveDesc& desc, std::span<const DocWorkRow> rows);

} // namespace velto
