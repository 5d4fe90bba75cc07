#include "app/print/print_layouts.h"

#include "app/print/destination.h"
#include "app/print/paper.h"
#include "app/print/print_state.h"
#include "app/print/printer_setups.h"
#include "app/print/printer_slots.h"
#include "app/print/text_file_device.h"
#include "app/shell/commands.h"
#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "platform/core/memory.h"
#include "platform/core/report.h"
#include "platform/files/folders.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/resources/resource_file.h"
#include "records/record_support.h"
#include "resources/print/print.h"
#include "storage/keystore/store.h"
#include "storage/keystore/store_file.h"
#include "ui/report/devices.h"
#include "ui/report/job.h"
#include "ui/report/printer_device.h"
#include "ui/report/printer_setup.h"

#include <array>
#include <optional>

namespace velto {

namespace {

constexpr Tag layout_context("OPPG");
constexpr Tag module_context("EMOD");
constexpr Tag custom_module_type("EDIC");
constexpr std::string_view default_job_name = "Stampa Norvalle Software";
constexpr int32_t wide_columns = 132;

// The custom print module while a layout of it is in use.
struct CustomModule
{
    RFFile file;
    SDStore store;
    SDStore* previous_pictures = nullptr;
    bool open = false;
    bool layout_used = false;
};

CustomModule& module()
{
    static CustomModule m;
    return m;
}

std::optional<std::vector<uint8_t>> dictionary_bytes(Tag type, int32_t id)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    if (failed(dictionary_resource(type, Tag(static_cast<uint32_t>(id)), &handle, &length)))
        return std::nullopt;
    OwnedHandle owned(handle);
    HandleLock lock(owned.get());
    const auto* bytes = lock.get<const uint8_t>();
    return std::vector<uint8_t>(bytes, bytes + length);
}

std::unique_ptr<ReportLayout> standard_layout(int32_t id)
{
    if (!data_dictionary_open())
        return RPLoadProgramLayout(id);
    return RPLoadLayoutFrom(dictionary_bytes, id);
}

bool module_has_layout(RFFile& rf, int32_t id)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    if (failed(RFGetResourceHandle(rf, layout_resource_type, id, &handle, &length)))
        return false;
    OwnedHandle owned(handle);
    return true;
}

Result module_in(FileSpec folder, RFFile& rf)
{
    TRY(folder.set_name(custom_module_name));
    return RFOpenFile(rf, folder, 0);
}

// The program's folder first, then "Norvalle" among the user's documents (never created here).
Result open_module_file(RFFile& rf)
{
    FileSpec folder;
    TRY(program_folder(folder));
    Result opened = module_in(folder, rf);
    if (!failed(opened) || opened == GEN_ERR_BAD_PARAM || opened == GEN_ERR_DAMAGED)
        return opened;
    FileSpec documents;
    if (failed(FAGetSpecialFolder(folder_documents | folder_do_not_create, &documents)))
        return opened;
    FileSpec maker;
    if (failed(FASetFileSpec(&maker, &documents, set_spec_name, 0, {}, "Norvalle")) ||
        failed(FAFindFolder(&maker, &documents)))
        return opened;
    return module_in(documents, rf);
}

// The settings may have the person choose the module at each print; no choice is no module.
Result ask_module_file(RFFile& rf)
{
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), custom_module_type, "Doc. Configuratore Stampe", "edic");
    FileDialogReply reply;
    if (OSAskOpenFile(&reply, list.data(), 0, "Scegli i moduli personalizzati:") == 0)
        return -1;
    FileSpec chosen;
    TRY(OSGetReplyFileSpec(&reply, &chosen));
    return RFOpenFile(rf, chosen, 0);
}

bool asks_for_module()
{
    return program_config().print_options.has(ProgramConfig::PrintOptions::ask_print_module);
}

Result open_custom_print_module()
{
    CustomModule& m = module();
    TRY(asks_for_module() ? ask_module_file(m.file) : open_module_file(m.file));
    if (Result inited = SDInitStore(m.store, 0, 0); failed(inited)) {
        (void)RFCloseFile(m.file);
        return inited;
    }
    if (Result loaded = SDLoadStore(m.store, m.file, 0); failed(loaded)) {
        (void)report_error(loaded, module_context, "", 0);
        SDCloseStore(m.store);
        (void)RFCloseFile(m.file);
        return loaded;
    }
    m.previous_pictures = RPSetPictureStore(&m.store);
    m.open = true;
    return 0;
}

void close_custom_print_module()
{
    CustomModule& m = module();
    if (!m.open)
        return;
    (void)RPSetPictureStore(m.previous_pictures);
    SDCloseStore(m.store);
    (void)RFCloseFile(m.file);
    m.open = false;
    m.layout_used = false;
}

// The module's layout when it fits the standard one; a damaged or foreign one is refused with a box.
std::unique_ptr<ReportLayout> module_layout(int32_t id, const ReportLayout* standard)
{
    CustomModule& m = module();
    if (!module_has_layout(m.file, id))
        return nullptr;
    std::unique_ptr<ReportLayout> custom = RPLoadLayout(m.file, id);
    if (!custom) {
        show_print_notice(text::custom_layout_damaged);
        return nullptr;
    }
    if (standard && RPGetLayoutVersion(*custom) != RPGetLayoutVersion(*standard)) {
        show_print_notice(text::custom_module_version);
        return nullptr;
    }
    return custom;
}

std::unique_ptr<ReportLayout> choose_layout(int32_t id)
{
    std::unique_ptr<ReportLayout> standard = standard_layout(id);
    Result opened = open_custom_print_module();
    if (opened == GEN_ERR_BAD_PARAM || opened == GEN_ERR_DAMAGED)
        show_print_notice(text::custom_module_unreadable);
    if (failed(opened))
        return standard;
    if (std::unique_ptr<ReportLayout> custom = module_layout(id, standard.get())) {
        module().layout_used = true;
        return custom;
    }
    return standard;
}

const PrintSlot& chosen_slot()
{
    return print_slot(print_engine().job.slot);
}

// The port letter of the slot's port: COM1, COM2, LPT1, LPT2.
int32_t slot_port_letter(const PrintSlot& slot)
{
    static constexpr std::array<int32_t, 4> letters{'A', 'B', '1', '2'};
    auto port = static_cast<size_t>(get_member(slot, &PrintSlot::port));
    return port >= 1 && port <= letters.size() ? letters[port - 1] : letters[0];
}

// The slot's printer model (the first one when its key names none) and its port.
Result bind_direct_printer(ReportJob& job, ReportDeviceProc device)
{
    const PrintSlot& slot = chosen_slot();
    const std::vector<DirectPrinterDef>& defs = printer_defs();
    if (defs.empty())
        return GEN_ERR_BAD_PARAM;
    int16_t index = find_printer_def(get_member(slot, &PrintSlot::definition_key));
    const DirectPrinterDef& def = defs[index > 0 ? static_cast<size_t>(index - 1) : 0];
    PrinterDefinition printer;
    TRY(read_printer_definition(write_direct_printer_def(def), &printer));
    TRY(RPSetDevicePrinter(job, device, &printer));
    DevicePortRecord port{.port_letter = slot_port_letter(slot)};
    return RPSetDevicePort(job, device, &port);
}

ReportDeviceProc disk_device(DiskKind kind)
{
    switch (kind) {
    case DiskKind::spool:
        return output_devices().spool_file;
    case DiskKind::text:
        return text_file_device;
    case DiskKind::data:
        return output_devices().data_file;
    case DiskKind::pdf:
        return RPPrinterDevice;
    }
    return nullptr;
}

ReportDeviceProc destination_device()
{
    PrintJobState& state = print_engine().job;
    switch (state.destination) {
    case PrintDestination::printer:
        return is_system_printer(chosen_slot()) ? RPPrinterDevice : output_devices().direct_printer;
    case PrintDestination::disk:
        return disk_device(state.disk_kind);
    case PrintDestination::screen:
        return output_devices().screen;
    case PrintDestination::none:
        break;
    }
    return nullptr;
}

bool printer_of_direct_slot()
{
    return print_to(PrintDestination::printer) && !is_system_printer(chosen_slot());
}

void set_character_page(ReportJob& job, int32_t lines_per_page)
{
    int32_t lines = lines_per_page;
    if (lines == 0)
        (void)lines_per_page_code(get_member(chosen_slot(), &PrintSlot::lines_code), &lines);
    RPSetTextPageSize(job, slot_columns(chosen_slot()), lines);
}

// Screen and files get an A4 page with a small margin, a PDF the margins of
// paper; the page is turned for a landscape layout, and its body holds as many
// lines as the character page, so that the preview, a PDF and a text file
// break their pages at the same rows.
void set_file_page(ReportJob& job, uint32_t layout_flags, std::optional<int32_t> pdf_width)
{
    constexpr int32_t line_points = 12, screen_margin = 5;
    Rect page = file_page((layout_flags & layout_landscape) != 0);
    Rect body = pdf_width ? pdf_body(page, *pdf_width)
                          : Rect{page.left + screen_margin, page.top + screen_margin,
                                 page.right - screen_margin, page.bottom - screen_margin};
    // The character page counts its lines from 1 and ends before its last one.
    if (job.text_lines > 1)
        body.bottom = std::min(body.bottom, body.top + (job.text_lines - 1) * line_points);
    RPSetJobRects(job, &page, &body);
}

// The disk's PDF kind, or a printer slot on a machine without printers.
bool prints_into_pdf()
{
    PrintJobState& state = print_engine().job;
    if (print_to(PrintDestination::disk))
        return state.disk_kind == DiskKind::pdf;
    if (!print_to(PrintDestination::printer) || !is_system_printer(chosen_slot()))
        return false;
    std::optional<PrinterSetup> setup = current_printer_setup();
    return setup && !setup->settings.pdf_file.empty();
}

// The pages a printer would have printed, into the PDF file of the print.
Result print_into_pdf(bool landscape)
{
    FileSpec file;
    TRY(default_pdf_file(file));
    return use_pdf_setup(landscape, file);
}

// The layout's printer setup: the PDF one for PDF files; for a system printer
// one that matches the layout's orientation.
Result choose_printer_setup(ReportJob& job, uint32_t layout_flags)
{
    bool landscape = (layout_flags & layout_landscape) != 0;
    PrintJobState& state = print_engine().job;
    if (print_to(PrintDestination::disk) && state.disk_kind == DiskKind::pdf)
        return use_pdf_setup(landscape, state.output_file);
    use_current_setup();
    if (!print_to(PrintDestination::printer) || !is_system_printer(chosen_slot()))
        return 0;
    if (!machine_has_printer())
        return print_into_pdf(landscape);
    return fit_orientation(job, landscape);
}

} // namespace

OutputDevices& output_devices()
{
    static OutputDevices devices;
    return devices;
}

int32_t custom_layout_in_use()
{
    return module().layout_used ? -1 : 0;
}

Result bind_print_device(ReportJob& job, uint32_t layout_flags, int32_t lines_per_page, int32_t layout_width)
{
    ReportDeviceProc device = destination_device();
    if (!device) {
        (void)command_not_available();
        return GEN_ERR_CANCELLED; // the box said why
    }
    if (printer_of_direct_slot())
        TRY(bind_direct_printer(job, device));
    set_character_page(job, lines_per_page);
    if (prints_into_pdf())
        set_file_page(job, layout_flags, layout_width);
    else if (!print_to(PrintDestination::printer))
        set_file_page(job, layout_flags, std::nullopt);
    return RPStartJobDefault(job, device);
}

Result load_print_layout(int32_t layout_id, int32_t lines_per_page, std::unique_ptr<ReportLayout>& layout,
                         ReportJob& job)
{
    layout = choose_layout(layout_id);
    if (!layout) {
        close_custom_print_module();
        return -1;
    }
    // A page length the print asks for holds over the layout's own, on character devices too.
    if (lines_per_page > 0)
        layout->page_lines = lines_per_page;
    const std::string& title = print_engine().job.title;
    (void)RPInitJob(job, title.empty() ? default_job_name.data() : title.c_str());
    uint32_t flags = RPGetLayoutFlags(*layout);
    Result result = choose_printer_setup(job, flags);
    if (!failed(result))
        result = bind_print_device(job, flags, lines_per_page, layout_width(*layout));
    if (!failed(result))
        result = RPSetJobLayout(job, layout.get());
    if (failed(result)) {
        RPFreeLayout(layout);
        close_custom_print_module();
        if (result != GEN_ERR_CANCELLED)
            (void)report_error(result, layout_context, "", 0);
    }
    return result;
}

void free_print_layout(std::unique_ptr<ReportLayout>& layout, ReportJob& job)
{
    if (job.state == job_started_tag) // not ended by the report already
        (void)RPEndJob(job);
    RPFreeLayout(layout);
    close_custom_print_module();
}

} // namespace velto
