#pragma once
// The annual VAT data communication ("Comunicazione Dati IVA"): the period's
// VAT rows of every register and the deferred VAT collected in it, stored as
// a new annual VAT model that the user completes in its card. And the file of
// the VAT models for the tax agency ("Generazione File Modelli IVA").

#include "business/annual_vat_data.h"
#include "business/vat_model_files.h"
#include "platform/dates/day_number.h"
#include "records/vat_return.h"

#include <functional>
#include <string>

namespace velto {

Result work_out_annual_vat_data(DayNumber from, DayNumber to, business::AnnualVatTotals& out);
VatReturn annual_vat_model(const business::AnnualVatTotals& totals);
// Works the data out and stores the model; tells the user it is done, or why not.
Result run_annual_vat_data(DayNumber from, DayNumber to);

struct VatModelFileRequest
{
    business::VatModelFileKind kind = business::VatModelFileKind::annual;
    int32_t first_number = 0;
    int32_t last_number = 0; // 0: no limit
    bool intermediary = false;
    std::string supplier_tax_code;
};

// The models of the range and kind, in their numbers' order. `step` is told
// the count of models read and may stop the reading by answering false.
Result models_for_file(const VatModelFileRequest& request, std::vector<VatReturn>& out,
                       const std::function<bool(int32_t)>& step = {});
// Written whole or not at all: a file that cannot be written leaves nothing
// behind, and one that was there stays as it was.
[[nodiscard]] Result write_file_whole(const std::string& path, const std::string& bytes);

// The file's header for the request, with the software maker's tax number of the settings.
business::VatModelFileHeader model_file_header(const VatModelFileRequest& request);

// The file of the models of the request, at the path the user chooses, as
// "Accetta" of its window writes it.
Result write_vat_models_file(const VatModelFileRequest& request);

void register_vat_communication_windows();

} // namespace velto
