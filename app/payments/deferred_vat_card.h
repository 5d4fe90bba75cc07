#pragma once
// "IVA Differita": the card of an invoice whose VAT falls due later, with the
// parts of that VAT that fell due.

#include "platform/core/error.h"
#include "records/deferred_vat.h"

#include <string_view>

namespace velto {

// 0 for a causal that may make deferred VAT of the kind: not a general one, and
// managing VAT as deferred payability or on a cash basis as the kind says.
[[nodiscard]] Result check_deferred_causal(std::string_view code, DeferredVat::Kind kind);

} // namespace velto
