#pragma once
// The address labels a document's packages are shipped with: one for each
// package (one when it gives none), each numbered, with our firm, the goods'
// destination, the document and who carries it.

#include "platform/core/error.h"
#include "records/fiscal_document.h"
#include "resources/documents/parcel_labels.h"

namespace velto {

// The label of package `package` of `packages`; the marks say who carries the goods.
ParcelLabel parcel_label(const FiscalDocument& document, int package, int packages);

// How many labels: the document's packages, at least one.
int parcel_label_count(const FiscalDocument& document);

Result print_parcel_labels(const FiscalDocument& document);

} // namespace velto
