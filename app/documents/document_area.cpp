#include "app/documents/document_area.h"

namespace velto {

// The card registers itself with the other declared cards; the windows the
// documents open beside it (kits, descriptive rows, maturities) come here.
void register_document_area() {}

} // namespace velto
