#pragma once
// The system printers' setups kept in the profile: the program's current one,
// one per orientation for reports that do not fit the printer (when the
// settings keep them), and the two of PDF files.

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/files/file_spec.h"
#include "platform/host/geometry.h"

namespace velto {

struct RFFile;
struct ReportJob;

enum class SetupKey : int32_t
{
    current = 1,
    report_portrait = 2,
    report_landscape = 3,
    pdf_portrait = 4,
    pdf_landscape = 5,
};

// 0 for a null handle; overwrites an entry of the same length in place.
[[nodiscard]] Result save_printer_setup(RFFile& profile, SetupKey key, MemHandle setup);
// The stored setup replaces *setup (which is freed) only when it was read.
[[nodiscard]] Result load_printer_setup(RFFile& profile, SetupKey key, MemHandle* setup);
// The page-setup dialog over *setup; on success *setup holds the new one.
[[nodiscard]] Result run_page_setup(ReportJob& job, MemHandle* setup);

// The PDF file of the running print: named after it, in the program's folder.
[[nodiscard]] Result default_pdf_file(FileSpec& out);
// The PDF setup of that orientation, printing into `file`; `shift` (thousandths
// of an inch) moves in the pages of a print laid out for the screen.
[[nodiscard]] Result use_pdf_setup(bool landscape, const FileSpec& file, const host::Rect& shift = {});
void use_current_setup();
// A copy of `setup` becomes the program's current printer setup.
void set_current_setup(MemHandle setup);
// A machine without a printer prints a printer slot into the PDF file.
bool machine_has_printer();
// Makes the system printer's setup fit the layout's orientation: the stored
// report setup when the settings keep them, else the page-setup dialog.
[[nodiscard]] Result fit_orientation(ReportJob& job, bool landscape);

// The page setup of PDF prints of that orientation, kept in the profile.
[[nodiscard]] Result edit_pdf_printer_setup(bool landscape);
// "Formato di Stampa...": the page setup of the program's current printer
// setup, which the profile keeps from then on.
[[nodiscard]] Result page_setup_command();
void register_page_setup_command();

// Start-up and quit: the current and the PDF setups from and to the profile.
void load_printer_setups(RFFile& profile);
void save_current_setup(RFFile& profile);

} // namespace velto
