#pragma once
// The rows of framework agreements from a text file: the rows of the
// agreement the card shows, or, with Ctrl held, of several agreements named
// on each line. Each replaces the stored rows of its agreement.

#include <cstdint>

namespace velto {

// The number of the agreement written last, or -1 when none was.
int32_t import_agreement_rows(int32_t agreement_id);
int32_t import_agreements();

} // namespace velto
