// The export and import windows: the archive chosen from the open company's,
// the fields its lines carry moved between the available and the chosen
// list, and the run with the window's options.

#include "app/exchange/exchange_window.h"

#include "app/cards/card_titles.h"
#include "app/cards/columns.h"
#include "app/exchange/manual_exchange.h"
#include "app/exchange/mixed_import.h"
#include "app/idocs/idoc_exports.h"
#include "app/print/extra_selections.h"
#include "app/procedures/procedure_window.h"
#include "app/shell/company.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/window_openers.h"
#include "business/exchange/exchange_maps.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/desktop.h"
#include "platform/text/format.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "resources/exchange/exchange_window.h"
#include "storage/exchange/exchange_text.h"
#include "ui/controls/list.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velto {

namespace {

namespace out = item::exchange_export;
namespace in = item::exchange_import;

constexpr Tag export_command("EXPO"), import_command("IMPO");
// The export's selection, set up anew for each archive chosen.
constexpr Tag selection_tag("IEXP");
// The list entry for the general interchange file, offered in import only. It stands for no single
// archive, so chosen_archive gives it a null descriptor.
constexpr Tag mixed_entry("FIGE");
constexpr int32_t export_member = 270, import_member = 271;

struct ArchiveEntry
{
    std::string name;
    Tag tag;
};

// A field as the lists show it, with the path that places it in a map. The path alone goes into
// the map; the caption is for display.
struct FieldEntry
{
    std::string caption;
    std::vector<uint32_t> path;
};

// What one window shows and what its run uses. The lists hold no text of their own: their
// callbacks read these vectors through a pointer to this state, so it must stay at the same
// address while the window is open.
struct ExchangeWindow
{
    std::vector<ArchiveEntry> archives;
    // The available fields stay whole while fields are moved. Adding copies an entry, so a field
    // can be chosen twice, and the order of the chosen ones is the order in the map.
    std::vector<FieldEntry> available, chosen;
    Tag archive;
    bool structured = false; // written through the archive's own numbered map
};

// One state a mode: both windows may be open.
ExchangeWindow& state_of(bool exporting)
{
    // Static storage gives each state the fixed address that the list callbacks need.
    static std::array<ExchangeWindow, 2> states;
    return states[exporting ? 1 : 0];
}

bool is_export(const FormRecord* form)
{
    return form->tag == export_command;
}

int32_t archive_row(ExchangeWindow* state, int32_t row, Param argument, const Rect*, ListHandle)
{
    // List rows count from 1 and the vector from 0: row 1 shows the first archive, and a row
    // outside the list has no text.
    if (row < 1 || row > static_cast<int32_t>(state->archives.size()))
        return list_no_text;
    return put_list_text(argument, " " + state->archives[static_cast<size_t>(row - 1)].name);
}

// The member pointer picks the vector, so one function serves both the available and the chosen
// list, each as its own instance.
template <std::vector<FieldEntry> ExchangeWindow::*fields>
int32_t field_list_item_text(ExchangeWindow* state, int32_t row, Param argument, const Rect*, ListHandle)
{
    const std::vector<FieldEntry>& entries = state->*fields;
    if (row < 1 || row > static_cast<int32_t>(entries.size()))
        return list_no_text;
    return put_list_text(argument, " " + entries[static_cast<size_t>(row - 1)].caption);
}

// Every archive of the open company by its name, and in import the change file of them all.
std::vector<ArchiveEntry> setup_exchange_archive_list(bool exporting)
{
    std::vector<ArchiveEntry> entries;
    for (const ArchiveLayout* layout : stored_archives()) {
        // Row archives are left out because their records travel with their master's card, and so
        // is an archive without a descriptor, which could not be run.
        if (layout->is_rows || !get_archive_desc(layout->tag))
            continue;
        const ArchiveWindows* windows = archive_windows_of(layout->tag);
        // The window's title comes first; the archive's own title serves when there is no window
        // or its title is empty.
        std::string name =
            windows && !windows->title.empty() ? std::string(windows->title) : archive_title(layout->tag);
        entries.push_back({name, layout->tag});
    }
    if (!exporting)
        entries.push_back({"File generico di interscambio", mixed_entry});
    // The sort comes after the general entry is added, so that one also takes its place by name.
    // The position in this vector is the row number later used to find the chosen archive.
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    return entries;
}

// The fields of the archive's lines, each named by its card description.
std::vector<FieldEntry> field_entries(Tag archive)
{
    std::vector<FieldEntry> entries;
    ExchangeMap map;
    // Without a map there are no fields to offer, and both lists stay empty.
    if (failed(exchange::load_archive_exchange_map(archive, map)))
        return entries;
    std::vector<std::vector<uint32_t>> paths;
    int32_t description = exchange_default_list;
    // A map without the default list is read through the master line of variant 0. If that fails
    // too, no paths are found.
    if (failed(map.field_list(description, &paths)))
        (void)map.field_list(exchange::master_description(0), &paths);
    CardDescHandle descriptions;
    SDStore* store = card_descriptions_source();
    // Descriptions are optional. When the store cannot be opened, or has no text for a field, the
    // path written as text becomes the caption, so no field is lost from the list.
    bool described = store && succeeded(open_card_desc(descriptions, *store));
    for (std::vector<uint32_t>& path : paths) {
        std::string caption;
        if (!described || failed(get_card_desc_text(descriptions, path, nullptr, &caption)) ||
            caption.empty())
            caption = RLPathToText(path);
        entries.push_back({caption, std::move(path)});
    }
    RLFreeExchangeMap(map);
    return entries;
}

// Only the row counts are sent; each list then asks its callback for the texts. This has to follow
// every change of the two vectors, or a list would keep its old number of rows.
void show_lists(WindowId window, FormRecord* form, const ExchangeWindow& state)
{
    (void)FMSendItemMessage(window, form, out::fava, WSet, 0, static_cast<Param>(state.available.size()));
    (void)FMSendItemMessage(window, form, out::fexp, WSet, 0, static_cast<Param>(state.chosen.size()));
}

void select_exchange_archive(WindowId window, FormRecord* form, int32_t row)
{
    ExchangeWindow& state = state_of(is_export(form));
    // A row below 1, as when nothing is selected, keeps the archive chosen before.
    if (row < 1 || row > static_cast<int32_t>(state.archives.size()))
        return;
    state.archive = state.archives[static_cast<size_t>(row - 1)].tag;
    const ArchiveDesc* desc = get_archive_desc(state.archive);
    bool mixed = state.archive == mixed_entry;
    // An archive with rows needs several kinds of line, which one flat choice of fields cannot
    // describe. Articles are the exception and are handled as flat even when their descriptor has
    // rows. The general file counts as structured because it has no field list.
    state.structured = mixed || (desc && desc->has(ADF_ROWS) && state.archive != Article::tag);
    state.available = mixed ? std::vector<FieldEntry>{} : field_entries(state.archive);
    // All fields start out chosen, so a run without any change carries the whole list.
    state.chosen = state.available;
    // A structured archive does not use the chosen fields, so the lists and the buttons between
    // them are turned off.
    bool fields_chosen = !state.structured;
    for (Tag list : {out::fava, out::fexp})
        (void)FMSendItemMessage(window, form, list, WEnable, 0, fields_chosen ? 1 : 0);
    (void)FMSendItemMessage(window, form, out::vbut, WEnableParts, 0, fields_chosen ? out::vbut_all : 0u);
    // Repeating the master makes sense only with row lines, so that option is offered for
    // structured archives alone. The old selection is dropped before the new one is added, as its
    // conditions belong to the archive chosen before.
    if (is_export(form)) {
        (void)FMSendItemMessage(window, form, out::opts, WEnableParts, 0,
                                state.structured ? out::opts_all : out::opts_all & ~out::reph_bit);
        (void)drop_extra_selection(selection_tag);
        (void)add_extra_selection(selection_tag, state.archive.value);
    }
    show_lists(window, form, state);
}

// Any other button value, such as 2, removes the selected field from the chosen list.
constexpr int32_t add_button = 1, remove_all_button = 3;

void move_field(WindowId window, FormRecord* form, int32_t button)
{
    ExchangeWindow& state = state_of(is_export(form));
    // Checked here as well as by disabling the controls, so the lists of a structured archive
    // cannot change.
    if (state.structured)
        return;
    if (button == add_button) {
        int32_t row = selected_list_row(window, form, out::fava);
        if (row < 1 || row > static_cast<int32_t>(state.available.size()))
            return;
        state.chosen.push_back(state.available[static_cast<size_t>(row - 1)]);
    } else if (button == remove_all_button) {
        state.chosen.clear();
    } else {
        int32_t row = selected_list_row(window, form, out::fexp);
        if (row < 1 || row > static_cast<int32_t>(state.chosen.size()))
            return;
        // Row 3 erases the element at index 2. Only this entry goes; another copy of the same
        // field stays.
        state.chosen.erase(state.chosen.begin() + (row - 1));
    }
    show_lists(window, form, state);
}

// Serves both windows with the export's item tags, so the import form has to carry the same tags
// for its archive list and its buttons. The layout and opening steps rely on this too.
void control_used(WindowId window, FormRecord* form, Tag control, Param value)
{
    if (control == out::arch)
        select_exchange_archive(window, form, selected_list_row(window, form, out::arch));
    else if (control == out::vbut)
        move_field(window, form, static_cast<int32_t>(value));
}

void laid_out(FormRecord* form)
{
    ExchangeWindow& state = state_of(is_export(form));
    // The state is cleared in place, which drops the choices of an earlier opening. The archive
    // list must be filled before opened sends its row count.
    state = ExchangeWindow{};
    state.archives = setup_exchange_archive_list(is_export(form));
    (void)set_list_item_rows<archive_row>(form, out::arch, &state);
    (void)set_list_item_rows<field_list_item_text<&ExchangeWindow::available>>(form, out::fava, &state);
    (void)set_list_item_rows<field_list_item_text<&ExchangeWindow::chosen>>(form, out::fexp, &state);
}

void opened(WindowId window, FormRecord* form)
{
    const ExchangeWindow& state = state_of(is_export(form));
    (void)FMSendItemMessage(window, form, out::arch, WSet, 0, static_cast<Param>(state.archives.size()));
    show_lists(window, form, state);
}

// The map of the chosen fields, as the lines of a flat archive carry them.
Result build_exchange_map(const ExchangeWindow& state, ExchangeMap& map)
{
    std::vector<std::vector<uint32_t>> paths;
    for (const FieldEntry& entry : state.chosen)
        paths.push_back(entry.path);
    // A map without fields is refused, and the caller turns this failure into its request to
    // choose some.
    if (paths.empty())
        return GEN_ERR_NOT_FOUND;
    // The chosen fields form the map's only list, in the order shown in the window.
    return RLLoadExchangeMapFromBytes(map, make_exchange_map(paths, {}));
}

std::vector<uint8_t> text_file_types()
{
    std::vector<uint8_t> list(128);
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), Tag("TEXT"), "Text File", "txt");
    return list;
}

// Checks that the window has something to run. Success with a null descriptor means the general
// file, so a caller that can meet that entry must test for null.
Result chosen_archive(const ExchangeWindow& state, ArchiveDesc*& desc)
{
    desc = state.archive == mixed_entry ? nullptr : get_archive_desc(state.archive);
    // A zero tag means that no archive has been picked since the window was laid out.
    if (state.archive.value == 0 || (!desc && state.archive != mixed_entry)) {
        (void)ask_text("Scegliere l'archivio.", buttons::ok);
        return GEN_ERR_NOT_FOUND;
    }
    return 0;
}

Result run_export(WindowId window, FormRecord* form)
{
    const ExchangeWindow& state = state_of(true);
    ArchiveDesc* desc = nullptr;
    TRY(chosen_archive(state, desc));
    // From here the descriptor is not null: the export's list never contains the general entry,
    // the only one for which success comes without a descriptor.
    uint32_t options = control_value(form, out::opts);
    ManualExportOptions run{.all_records = (options & out::tutt_bit) != 0,
                            .heading_lines = (options & out::nomi_bit) != 0,
                            .repeat_master = state.structured && (options & out::reph_bit) != 0};
    std::optional<business::SelectionFilter> selection;
    // Without compiled conditions the filter stays unset, and the selection leaves no record out.
    if (std::optional<std::vector<uint8_t>> stored = compile_extra_selection(selection_tag))
        selection = business::read_selection_filter(*stored);
    // The filter refers to the selection held in this function, so it may be used only until this
    // run returns. A record passes on a result of exactly 1; any other result leaves it out.
    if (selection)
        run.filter = [&](ArchiveDesc& chosen) {
            return business::match_record_filter(chosen.tag, chosen.master_buf, *selection) == 1;
        };
    if (export_offers_lot_lines(desc->tag))
        run.lot_lines = ask_text("Esportare anche i lotti?", buttons::no_yes) == 0;
    ExchangeMap map;
    // Only a flat archive builds a map from the chosen fields. For a structured one the map is
    // handed on empty.
    if (!state.structured && failed(build_exchange_map(state, map))) {
        (void)ask_text("Scegliere i campi da esportare.", buttons::ok);
        return GEN_ERR_NOT_FOUND;
    }
    if (open_progress_window(Tag("EXPS"), get_record_count(desc->tag)) == 0)
        return 0;
    show_progress_code(desc->tag.text(), 0);
    std::vector<uint8_t> types = text_file_types();
    FileDialogReply reply;
    FileSpec file;
    if (OSAskSaveFile(&reply, types.data(), "Nomina il file di export",
                      archive_windows_of(desc->tag) ? std::string(archive_windows_of(desc->tag)->title)
                                                    : desc->tag.text()) == 0 ||
        failed(FAPathToFileSpec(&file, reply.path, true))) {
        // A cancelled dialog ends the run with 0, as the user's choice and not a failure. The
        // progress window is already open by then and has to be closed here.
        close_progress_window();
        RLFreeExchangeMap(map);
        return 0;
    }
    ManualExportCount count;
    Result exported = export_archive_to_file(*desc, file, map, run, count);
    RLFreeExchangeMap(map);
    // The progress is finished before the outcome is shown, and its window closes only after the
    // user has answered.
    finish_progress(0);
    if (succeeded(exported))
        (void)ask_text(manual_export_outcome(count), buttons::ok);
    close_progress_window();
    // A partner's ERP takes the customers of the last two months as IDocs after their export.
    if (succeeded(exported) && desc->tag == CustomerSupplier::tag && idoc_exports_on())
        exported = export_debmas_customers();
    (void)window;
    // For customers this can be the result of the IDoc export that follows, even though the file
    // itself was written.
    return exported;
}

Result run_import(WindowId, FormRecord* form)
{
    const ExchangeWindow& state = state_of(false);
    ArchiveDesc* desc = nullptr;
    TRY(chosen_archive(state, desc));
    uint32_t options = control_value(form, in::opts);
    // The control option works in reverse: when it is set, commit is off. Deletion is a separate
    // option and can be combined with either.
    ImportOptions run{.commit = (options & in::ctrl_bit) == 0, .delete_mode = (options & in::canc_bit) != 0};
    ExchangeMap map;
    bool flat = !state.structured;
    // A flat file is read by the chosen fields, so their order must match the columns of the file.
    // A structured import passes a null map instead.
    if (flat && failed(build_exchange_map(state, map))) {
        (void)ask_text("Scegliere i campi da importare.", buttons::ok);
        return GEN_ERR_NOT_FOUND;
    }
    if (open_progress_window(Tag("IMPS"), 0) == 0) {
        // The map is already built here, so this exit and the later ones free it.
        RLFreeExchangeMap(map);
        return 0;
    }
    show_progress_code(state.archive.text(), 0);
    std::vector<uint8_t> types = text_file_types();
    FileDialogReply reply;
    FileSpec file;
    if (OSAskOpenFile(&reply, types.data(), 0, "Scegli il file da importare:") == 0 ||
        failed(FAPathToFileSpec(&file, reply.path, true))) {
        // Cancelling the file choice closes the progress window and ends with 0, and nothing is
        // imported.
        close_progress_window();
        RLFreeExchangeMap(map);
        return 0;
    }
    (void)import_archive_from_file(file, desc, flat ? &map : nullptr, run, state.archive == mixed_entry);
    RLFreeExchangeMap(map);
    close_progress_window();
    return 0;
}

} // namespace

// Registers both windows with the same layout, opening and control functions, which tell them
// apart through is_export by the form's tag. Only the export has the extra selection, under the
// tag that select_exchange_archive fills and run_export compiles.
void register_exchange_windows()
{
    add_procedure_window({.tag = export_command,
                          .member = export_member,
                          .window = window::exchange_export,
                          .extra_selection = true,
                          .selection = selection_tag,
                          .run = run_export,
                          .laid_out = laid_out,
                          .opened = opened,
                          .control_used = control_used});
    add_procedure_window({.tag = import_command,
                          .member = import_member,
                          .window = window::exchange_import,
                          .run = run_import,
                          .laid_out = laid_out,
                          .opened = opened,
                          .control_used = control_used});
}

} // namespace velto
