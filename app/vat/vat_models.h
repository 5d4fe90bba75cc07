#pragma once
// The VAT models ("Modelli IVA"): periodic declarations and annual VAT data
// communications kept one a record, stored by the procedures that work them
// out, corrected in their card and printed from it onto the official form.

#include "records/vat_return.h"
#include "resources/vat/vat_models.h"

namespace velto {

bool is_periodic_model(const VatReturn& model);

// Stores the model as a new record: its number, or the server's refusal,
// which the caller shows.
[[nodiscard]] Result add_vat_model(const VatReturn& model);

// The sections of the forms from a model, their boxes included.
void fill_periodic_pages(const VatReturn& model, PeriodicModelPage& first, PeriodicModelSecondPage& second);
void fill_annual_page(const VatReturn& model, AnnualModelPage& page);
// The letter-spaced copies of the first page's fields, for the procedures
// that fill the page from their own figures.
void fill_periodic_boxes(PeriodicModelPage& page);

// The stored model on its form; a number not in the table prints the form empty, and a model
// that cannot be read prints nothing (which is reported).
Result print_periodic_model(int32_t number);
Result print_annual_model(int32_t number);
// The form of the model's kind.
Result print_vat_model(int32_t number);

} // namespace velto
