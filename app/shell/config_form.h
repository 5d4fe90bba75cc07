#pragma once
// The configuration windows of the maintenance menu: "Configurazione del
// Programma" (the program's own settings, kept in the profile), "Configurazione
// dell'Azienda" (the open company's status) and "Formato Etichette". One form
// procedure serves them all; they load their values when shown and store them
// on "Configura" ("Accetta").

#include "platform/core/error.h"
#include "records/program_config.h"
#include "records/system_status.h"
#include "ui/forms/form.h"

#include <string>

namespace velto {

inline constexpr int32_t program_config_member = 54;
inline constexpr int32_t company_config_member = 55;
inline constexpr int32_t label_format_member = 56;

int32_t config_form_proc(WindowId window, FormRecord* form, FormItem* item, Tag control, int32_t event,
                         Param flag, Param value);

// The texts of the profile that the program configuration shows beside its block.
struct ProgramTexts
{
    std::string data_folder; // the placeholder "disco dei dati" when none was chosen
    std::string receipt_header;
    std::string receipt_header2;
    std::string font_name;
};
ProgramTexts read_program_texts();

// Stores the settings in the profile (a backup of it first), hands the
// database its two blocks and makes them this run's. Failures are reported
// under the step's tag; the settings stay changed for this run.
[[nodiscard]] Result save_program_settings(const ProgramConfig& config, const ProgramTexts& texts);

// The questions before a company option that starts on a date: -1 go on, 0
// refused. A yes dates the option today in the company's status and writes it.
int32_t confirm_company_flag_change(uint16_t new_lot_handling); // "Gestione dei Lotti in"
int32_t confirm_company_date_flag(uint16_t new_cost_centres);   // "Gestione Centri di Costo"

// Writes the company's status; failures are reported under SSWR.
[[nodiscard]] Result save_company_status(const SystemStatus& status);

// While a window of these is in front, its form names the help page.
void window_activated(FormRecord* form, Param active);

// Registers the windows' procedure and their commands.
void register_config_windows();
// The page setup of PDF prints, which the printing services give the form's two buttons.
using PdfSetupEditor = Result (*)(bool landscape);
void set_pdf_setup_editor(PdfSetupEditor editor);

} // namespace velto
