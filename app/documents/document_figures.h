#pragma once
// A stored document with what its card works out of it: the VAT summary the
// posting balances against and the print shows, and which of its lines took
// the expenses.

#include "records/document_parts.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"

#include <array>
#include <vector>

namespace velto {

struct DocumentFigures
{
    std::array<VatSummaryLine, 8> vat_summary{}; // a blank code: an unused line
    int expenses_line = -1;                      // -1: no expenses
};

struct StoredDocument
{
    int32_t id = 0;
    FiscalDocument master{};
    std::vector<FiscalDocumentRow> rows;
    DocumentFigures figures;
};

// The document's number as the journal and the bills show it: the number,
// and "/" with the suffix when it has one.
std::string document_number_text(const FiscalDocument& document);

} // namespace velto
