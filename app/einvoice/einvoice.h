#pragma once
// The electronic invoice of a fiscal document: one XML file of the public
// FatturaPA format, version 1.2 (1.1 when the program options ask for it),
// describing the document as its card shows it. The file goes into the
// folder beside the archive named by the archive file and "_Out"; its name
// carries the company's VAT number and a progressive sending number that the
// company keeps in its status. The number moves on, and is kept in the stored
// document, only once the whole file is on disk: a check that fails, or a
// file that cannot be written, leaves no file and the number as it was.

#include "platform/core/error.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"

#include <string>
#include <vector>

namespace velto {

struct EinvoiceDocument
{
    FiscalDocument master;
    std::vector<FiscalDocumentRow> rows;
};

enum class EinvoiceFormat
{
    v1_2,
    v1_1,
};

// What stopped an invoice (a numbered message; `detail` the VAT code it
// names, if any), or the XML text.
struct EinvoiceText
{
    Result result = 0;
    std::string detail;
    std::string xml; // UTF-8
};

// The invoice's text with the progressive number given; nothing is written.
EinvoiceText write_einvoice_xml(const EinvoiceDocument& document, int32_t progressive, EinvoiceFormat format);

struct EinvoiceOutcome
{
    Result result = 0; // 0: made; else the numbered message, or the store's failure
    std::string detail;
    std::string file_name;
    std::string folder; // its path
    int32_t progressive = 0;
};

// Checks the document, writes its file, moves the counter on and keeps the
// number in the stored document. Nothing is shown.
EinvoiceOutcome make_einvoice_file(const EinvoiceDocument& document);

// The same, telling the user what was made or what stopped it; the
// progressive number of the file, or 0 when none was made.
int32_t create_einvoice(const EinvoiceDocument& document);

} // namespace velto
