#pragma once
// The files of the VAT models for the tax agency: the periodic declarations
// ("IVP01") or the annual VAT data communications ("IVC10"), a header record,
// a record a model and a trailer with their count, each 1900 characters.

#include "records/company.h"
#include "records/vat_return.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

inline constexpr size_t vat_model_record_length = 1900;

enum class VatModelFileKind
{
    annual,
    periodic,
};

struct VatModelFileHeader
{
    VatModelFileKind kind = VatModelFileKind::annual;
    bool intermediary = false;       // the data supplier is an intermediary ("10"), else the taxpayer ("01")
    std::string supplier_tax_code;   // of the annual file
    std::string producer_tax_number; // of the software, in every model's record
};

// Whether a model belongs in a file of that kind.
bool belongs_in(const VatReturn& model, VatModelFileKind kind);

std::string periodic_header_record(const Company& company, const VatModelFileHeader& header);
std::string annual_header_record(const VatModelFileHeader& header);
std::string annual_model_record(const VatReturn& model, std::string_view producer_tax_number);
std::string periodic_model_record(const VatReturn& model, std::string_view producer_tax_number);
std::string trailer_record(int32_t models);

// The whole file: empty when no model belongs in it.
std::string vat_models_file(const Company& company, const VatModelFileHeader& header,
                            const std::vector<VatReturn>& models);

} // namespace velto::business
