#include "app/print/printer_setups.h"

#include "app/print/print_state.h"
#include "app/shell/commands.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/settings.h"
#include "platform/core/report.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/printer.h"
#include "platform/resources/resource_file.h"
#include "records/record_support.h"
#include "resources/print/print.h"
#include "ui/report/device.h"
#include "ui/report/job.h"
#include "ui/report/printer_device.h"
#include "ui/report/printer_setup.h"

#include <cstring>

namespace velto {

namespace {

constexpr Tag setup_type("PAG2");

struct Setups
{
    OwnedHandle current;
    OwnedHandle pdf_portrait;
    OwnedHandle pdf_landscape;
    bool loaded = false;
};

Result with_profile(const std::function<Result(RFFile&)>& work);

// Read from the profile the first time a print needs them.
Setups& setups()
{
    static Setups s;
    if (!s.loaded) {
        s.loaded = true;
        (void)with_profile([](RFFile& profile) {
            load_printer_setups(profile);
            return Result{0};
        });
    }
    return s;
}

bool keeps_setups_by_orientation()
{
    return get_member(program_config(), &ProgramConfig::automatic_paper_orientation) != 0;
}

std::vector<uint8_t> handle_bytes(MemHandle handle)
{
    if (handle == null_handle)
        return {};
    HandleLock lock(handle);
    const auto* bytes = lock.get<const uint8_t>();
    return {bytes, bytes + MHGetHandleSize(handle)};
}

SetupKey report_key(bool landscape)
{
    return landscape ? SetupKey::report_landscape : SetupKey::report_portrait;
}

std::string print_text(TextKey key, std::string_view fallback)
{
    return dictionary_text(key).value_or(std::string(fallback));
}

// "Il modulo va stampato in orizzontale: ..." with the wanted orientation.
void tell_orientation(bool landscape)
{
    std::string wanted = landscape ? print_text(text::landscape_word, "orizzontale")
                                   : print_text(text::portrait_word, "verticale");
    std::string message = print_text(text::orientation_prompt, "%s");
    if (size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, wanted);
    (void)OSAlert(alert_information, message);
}

bool fits(ReportJob& job, bool landscape)
{
    return RPCheckOrientation(job, RPPrinterDevice, landscape ? 1 : 0) == orientation_matches;
}

Result with_profile(const std::function<Result(RFFile&)>& work)
{
    RFFile profile;
    TRY(open_profile(profile, nullptr));
    Result done = work(profile);
    (void)RFClosePrefsFile(profile);
    return done;
}

} // namespace

Result save_printer_setup(RFFile& profile, SetupKey key, MemHandle setup)
{
    if (setup == null_handle)
        return 0;
    HandleLock lock(setup);
    auto length = static_cast<int32_t>(MHGetHandleSize(setup));
    return RFPutResource(profile, setup_type, static_cast<int32_t>(key), lock.get<const void>(), length);
}

Result load_printer_setup(RFFile& profile, SetupKey key, MemHandle* setup)
{
    MemHandle read = null_handle;
    int32_t length = 0;
    Result got = RFGetResourceHandle(profile, setup_type, static_cast<int32_t>(key), &read, &length);
    if (failed(got))
        return got;
    if (*setup != null_handle)
        MHFreeHandle(*setup);
    *setup = read;
    return got;
}

Result run_page_setup(ReportJob& job, MemHandle* setup)
{
    if (*setup != null_handle)
        RPSetPrinterSetup(*setup);
    Result answered = RPRunPageSetup(job, RPPrinterDevice);
    if (answered == GEN_ERR_NOT_FOUND) {
        RPSetPrinterSetup(null_handle);
        answered = RPRunPageSetup(job, RPPrinterDevice);
    }
    if (failed(answered))
        return answered;
    if (*setup != null_handle)
        MHFreeHandle(*setup);
    *setup = RPGetPrinterSetup();
    return answered;
}

Result default_pdf_file(FileSpec& out)
{
    const std::string& title = print_engine().job.title;
    std::string name = title.empty() ? print_text(text::disk_default_name, "Stampa su disco") : title;
    FileSpec folder;
    TRY(program_folder(folder));
    return FASetFileSpec(&out, &folder, set_spec_name, 0, {}, safe_file_name(name) + ".pdf");
}

bool machine_has_printer()
{
    return current_printer_setup().has_value();
}

Result use_pdf_setup(bool landscape, const FileSpec& file, const host::Rect& shift)
{
    Setups& s = setups();
    MemHandle stored = landscape ? s.pdf_landscape.get() : s.pdf_portrait.get();
    host::PrinterSettings settings;
    if (std::optional<PrinterSetup> read = read_printer_setup(handle_bytes(stored)))
        settings = read->settings;
    settings.landscape = landscape;
    settings.min_margins = shift;
    TRY(system_path(file, settings.pdf_file));
    OwnedHandle made(RPMakePrinterSetup(settings));
    RPSetPrinterSetup(made.get());
    return 0;
}

void use_current_setup()
{
    RPSetPrinterSetup(setups().current.get());
}

void set_current_setup(MemHandle setup)
{
    setups().current.reset(setup == null_handle ? null_handle : MHDuplicateHandle(setup));
    RPSetPrinterSetup(setups().current.get());
}

Result fit_orientation(ReportJob& job, bool landscape)
{
    if (fits(job, landscape))
        return 0;
    bool keep = keeps_setups_by_orientation();
    if (keep) {
        MemHandle stored = null_handle;
        if (succeeded(with_profile(
                [&](RFFile& p) { return load_printer_setup(p, report_key(landscape), &stored); }))) {
            OwnedHandle owned(stored);
            RPSetPrinterSetup(owned.get());
            if (fits(job, landscape))
                return 0;
        }
    }
    tell_orientation(landscape);
    MemHandle chosen = RPGetPrinterSetup();
    Result answered = run_page_setup(job, &chosen);
    OwnedHandle owned(chosen);
    if (!failed(answered) && keep)
        (void)with_profile(
            [&](RFFile& p) { return save_printer_setup(p, report_key(landscape), owned.get()); });
    return answered;
}

// A first PDF setup: A4 of that orientation.
MemHandle pdf_setup_of(bool landscape)
{
    host::PrinterSettings settings;
    settings.landscape = landscape;
    settings.pdf_file = "stampa.pdf"; // replaced by each print's own file
    return RPMakePrinterSetup(settings);
}

Result edit_pdf_printer_setup(bool landscape)
{
    Setups& s = setups();
    OwnedHandle& slot = landscape ? s.pdf_landscape : s.pdf_portrait;
    ReportJob job;
    (void)RPInitJob(job, nullptr);
    MemHandle setup = slot.get() != null_handle ? MHDuplicateHandle(slot.get()) : pdf_setup_of(landscape);
    Result answered = run_page_setup(job, &setup);
    OwnedHandle chosen(setup);
    RPSetPrinterSetup(s.current.get());
    if (failed(answered))
        return answered;
    SetupKey key = landscape ? SetupKey::pdf_landscape : SetupKey::pdf_portrait;
    TRY(with_profile([&](RFFile& p) { return save_printer_setup(p, key, chosen.get()); }));
    slot.reset(chosen.release());
    return answered;
}

Result page_setup_command()
{
    ReportJob job;
    (void)RPInitJob(job, nullptr);
    use_current_setup();
    MemHandle current = setups().current.get();
    if (current == null_handle && host::default_printer().empty())
        return GEN_ERR_NOT_FOUND; // no printer to set up
    // Never set up before: the dialog starts from the default printer's paper.
    MemHandle setup = current != null_handle ? MHDuplicateHandle(current)
                                             : RPMakePrinterSetup(host::default_printer_settings());
    Result answered = run_page_setup(job, &setup);
    OwnedHandle chosen(setup);
    if (failed(answered)) {
        use_current_setup();
        return answered;
    }
    set_current_setup(chosen.get());
    return with_profile([&](RFFile& p) { return save_printer_setup(p, SetupKey::current, chosen.get()); });
}

void register_page_setup_command()
{
    register_command(Tag("PGST"), CommandGate::everyone, [] {
        Result done = page_setup_command();
        if (!failed(done) || done == GEN_ERR_CANCELLED)
            return done;
        // Without printers the system has no page setup to show.
        if (host::printer_names().empty())
            (void)show_numbered_message(msg::no_system_printer);
        else
            (void)report_error(done, Tag("PGST"), "", 0);
        return done;
    });
}

void load_printer_setups(RFFile& profile)
{
    Setups& s = setups();
    s.loaded = true;
    MemHandle read = null_handle;
    if (succeeded(load_printer_setup(profile, SetupKey::current, &read)))
        s.current.reset(read);
    RPSetPrinterSetup(s.current.get());
    for (auto [key, slot] : {std::pair{SetupKey::pdf_portrait, &s.pdf_portrait},
                             std::pair{SetupKey::pdf_landscape, &s.pdf_landscape}}) {
        MemHandle pdf = null_handle;
        if (succeeded(load_printer_setup(profile, key, &pdf)))
            slot->reset(pdf);
    }
}

void save_current_setup(RFFile& profile)
{
    OwnedHandle current(RPGetPrinterSetup());
    (void)save_printer_setup(profile, SetupKey::current, current.get());
}

} // namespace velto
