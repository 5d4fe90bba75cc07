#pragma once
// The maturities of the open document: spread from its payment terms again
// whenever the terms, the date, the total or the VAT they were made for
// change, and otherwise kept as worked out or as typed in the maturities
// window (for terms whose maturities are typed by hand). The header page
// shows the first three.

#include "app/documents/document_state.h"
#include "records/fiscal_document.h"
#include "resources/documents/documents.h"

#include <string_view>

namespace velto {

// What the maturities were spread from.
struct MaturitiesBasis
{
    FixedText<8> payment_terms_code;
    DayNumber date;
    AmountPair total; // the taxable total with the stamp duty
    AmountPair vat;
};

// The terms of the code ask for their maturities to be typed by hand.
bool maturities_typed_by_hand(const FixedText<8>& payment_terms_code);

// The maturities as the stored document holds them, with what they were spread from.
DocumentMaturities stored_maturities(const FiscalDocument& document);

// The table spread again unless it was made for this very basis; blank or
// unknown terms leave no maturities, and terms that could not be read leave
// their failure in `terms_failure`.
void follow_maturities(DocumentMaturities& maturities, const MaturitiesBasis& basis);

// The maturities window's table taken back: its totals are the document's.
void take_typed_maturities(DocumentMaturities& maturities, const std::array<Installment, 12>& table);

void show_first_maturities(DocumentHeaderPageBuffer& page, const DocumentMaturities& maturities);

} // namespace velto
