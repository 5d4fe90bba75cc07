// "Configurazione del Programma" and the procedure the configuration windows share.
#include "app/shell/config_form.h"

#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/config_pages.h"
#include "app/shell/connection.h"
#include "app/shell/dictionary.h"
#include "app/shell/euro_recalc.h"
#include "app/shell/form_controls.h"
#include "app/shell/help.h"
#include "app/shell/index_rebuild.h"
#include "app/shell/member_procs.h"
#include "app/shell/menus.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/graphics/cursors.h"
#include "platform/graphics/dialogs.h"
#include "platform/shell/key_characters.h"
#include "resources/shell/config.h"
#include "resources/shell/texts.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/layout.h"

#include <array>

namespace velto {

namespace {

namespace pitem = item::program_config;

constexpr int32_t path_length = 255; // the longest text item a form holds
// W is the 23rd letter, so Ctrl+W arrives as control character 23. Both key handlers below treat
// it like Escape.
constexpr char ctrl_w = 23;
// The values the "buts" group sends: button 1 cancels, button 2 confirms. The button masks of the
// idle event follow the same order, bit 0 for button 1.
constexpr uint32_t start_cancel = 1, start_confirm = 2;
// Page numbers as the page popup counts them, from 1. The printer page needs its slot kept when it
// is left, and the database page is the one Ctrl+Up unlocks.
constexpr int32_t printer_page = 2, database_page = 6;

// What the window keeps while it is open.
struct ProgramWindow
{
    // The working copy. Printer slots are written into it while the window is open; the other
    // fields are gathered into a further copy when the user confirms.
    ProgramConfig config{};
    // What closing the window puts back into the current settings. It is taken again after each
    // confirmation, so closing later does not undo slots already confirmed.
    std::array<PrintSlot, 4> slots_at_open{};
    // Always 1 to 4, because it indexes the slots as slot - 1.
    int32_t slot = 1; // the printer slot shown, from 1
    int32_t page = 1;
};
// One state for the whole run, filled afresh by load_program_window. Two program windows open
// together would share it.
ProgramWindow& program_window()
{
    static ProgramWindow state;
    return state;
}

} // namespace

// The items of the page chosen in the page popup, the other pages' hidden.
void show_config_pages(WindowId window, FormRecord* form)
{
    // Any form but PROJ gets the company's page list and page number.
    bool program = form->tag == Tag("PROJ");
    int32_t page = program ? program_window().page : company_config_page();
    (void)FMApplyControlList(window, form, program ? controls::program_pages : controls::company_pages, page);
}

namespace {

// ---- Printer page

uint32_t kind_entry(const PrintSlot& slot)
{
    // Any kind but the system printer is shown as direct. collect_slot then stores such a slot as
    // kind 2.
    return slot.kind == PrintSlot::Kind::system_printer ? pitem::prty_stan : pitem::prty_dire;
}

// A direct printer's definition and port mean nothing for the system printer.
void enable_direct_printer_fields(FormRecord* form)
{
    // Asks the control, not the slot, so that it also works right after the user changes the
    // printer type. Code that shows a slot must therefore set the control first.
    bool direct = control_value(form, pitem::prty) == pitem::prty_dire;
    FieldGrid* grid = FMGetItemGrid(form, pitem::fm02);
    if (!grid)
        return;
    // The fields are looked up by tag, so their place in the grid may change without touching this
    // loop.
    for (Tag tag : {PrinterSlotPage::tags::definition_key, PrinterSlotPage::tags::port})
        (void)GRSetFieldOptions(grid, static_cast<uint32_t>(GRFindFieldByTag(grid, tag)), cell_disabled,
                                !direct);
    GRRefreshFields(grid);
}

// The printer type is set before the last step, which reads it back to decide which fields of the
// grid are open.
void show_slot_controls(WindowId window, FormRecord* form, const PrintSlot& slot)
{
    set_control_value(window, form, pitem::prty, kind_entry(slot));
    int16_t lines = get_member(slot, &PrintSlot::lines_code);
    // Only codes 1 to 6 have an entry. A stored 0 or 9 is shown as 5, and the slot then holds 5
    // once it is collected from the form.
    set_control_value(window, form, pitem::mnor, lines >= 1 && lines <= 6 ? static_cast<uint32_t>(lines) : 5);
    set_control_value(window, form, pitem::stmp,
                      static_cast<uint32_t>(get_member(slot, &PrintSlot::width_code)));
    show_grid(form, pitem::fm02, slot);
    enable_direct_printer_fields(form);
}

// Works on a copy of the slot given, so whatever the form does not show passes through unchanged.
// The grid is read first and the controls are laid over it.
PrintSlot collect_slot(FormRecord* form, PrintSlot slot)
{
    (void)read_grid(form, pitem::fm02, slot);
    set_member(slot, &PrintSlot::kind,
               control_value(form, pitem::prty) == pitem::prty_stan ? PrintSlot::Kind::system_printer
                                                                    : PrintSlot::Kind{2});
    set_member(slot, &PrintSlot::lines_code, static_cast<int16_t>(control_value(form, pitem::mnor)));
    set_member(slot, &PrintSlot::width_code,
               static_cast<PrintSlot::WidthCode>(control_value(form, pitem::stmp)));
    // A slot never leaves here with port 0: it becomes the first serial port, also for the system
    // printer, whose port field is disabled.
    if (get_member(slot, &PrintSlot::port) == PrintSlot::Port{0})
        set_member(slot, &PrintSlot::port, PrintSlot::Port::com1);
    return slot;
}

void keep_slot(FormRecord* form, ProgramWindow& state)
{
    // state.slot must still name the slot on screen. Called after the number has moved on, this
    // would write one printer's fields over another's.
    PrintSlot& slot = state.config.print_slots[static_cast<size_t>(state.slot - 1)];
    slot = collect_slot(form, slot);
}

// Another slot chosen: the one left is kept unless its fields are refused.
void change_slot(WindowId window, FormRecord* form, ProgramWindow& state)
{
    FormDataResult checked;
    // The popup already shows the new slot when this runs. If the form's fields are refused, it is
    // set back to the old number so that popup and fields agree again.
    if (failed(FMGetFormData(window, form, &checked))) {
        set_control_value(window, form, pitem::prnr, static_cast<uint32_t>(state.slot));
        return;
    }
    // Kept before the slot number changes, because keep_slot files the fields under the current
    // number.
    keep_slot(form, state);
    state.slot = static_cast<int32_t>(control_value(form, pitem::prnr));
    // The number indexes an array of four, so anything outside 1 to 4 falls back to the first
    // slot.
    state.slot = state.slot >= 1 && state.slot <= 4 ? state.slot : 1;
    show_slot_controls(window, form, state.config.print_slots[static_cast<size_t>(state.slot - 1)]);
}

// ---- Cash register page

std::string register_description()
{
    // The step may be unset. The empty text returned then counts as no register at all in
    // register_described.
    const ArchiveOpenSteps& steps = archive_open_steps();
    return steps.register_description ? steps.register_description() : std::string();
}

// A register is there to set up only when its driver describes itself.
bool register_described()
{
    return !register_description().empty();
}

// The table buttons and automatic receipt reading exclude each other: the first are open only in
// the external PLU mode, the second only outside it.
void show_plu_choice(WindowId window, FormRecord* form)
{
    bool external = control_value(form, plu_mode_control) == pitem::pest_bit;
    enable_item(window, form, plu_tables_control, external);
    enable_item(window, form, pitem::rsba, !external);
}

// The PLU choices each driver allows.
void enable_plu_modes(WindowId window, FormRecord* form)
{
    uint32_t kind = control_value(form, pitem::pdri);
    // Bit 0 stands for the first button. Kind 2 allows the second and third (0b110), kind 3 only
    // the third (0b100), and other kinds all three.
    uint32_t modes = kind == 2 ? 0b110 : kind == 3 ? 0b100 : 0b111;
    enable_buttons(window, form, plu_mode_control, modes);
}

void show_register_controls(WindowId window, FormRecord* form)
{
    // Without a described driver the whole group is disabled and the PLU choice is skipped, since
    // show_plu_choice would open one of its two items again.
    bool active = register_described();
    for (Tag tag : {pitem::cact, pitem::plue, pitem::rsba, pitem::plum, pitem::busc, pitem::genm})
        enable_item(window, form, tag, active);
    if (active)
        show_plu_choice(window, form);
    // The driver can be changed only while no archive is open.
    enable_item(window, form, pitem::pdri, !program_state().archive_open);
    enable_plu_modes(window, form);
}

void show_driver_description(WindowId window, FormRecord* form)
{
    std::string description = register_description();
    // The text is sent only if the form has the description item.
    if (FMFindItem(form, pitem::drds) > 0)
        (void)FMSendItemMessage(window, form, pitem::drds, WSet, 0, param_of(description.c_str()));
}

// The driver follows the register type as soon as it is chosen.
void switch_register_driver(uint16_t kind)
{
    // The old and new kinds are compared on a copy, before the current settings change.
    // register_kind_in_use decides what counts as the same driver, so two different stored numbers
    // may need no switch.
    ProgramConfig chosen = program_config();
    chosen.cash_register_kind = kind;
    bool same_driver = register_kind_in_use(chosen) == register_kind_in_use(program_config());
    // Stored even when the driver stays the same, so the setting always follows the popup.
    program_config().cash_register_kind = kind;
    if (same_driver)
        return;
    ArchiveOpenSteps& steps = archive_open_steps();
    // The old driver is released before the new one starts. Either step may be unset, and the new
    // kind is already in the current settings when they run.
    if (steps.release_register)
        steps.release_register();
    if (steps.start_register)
        steps.start_register();
}

// The register's controls and description follow the driver chosen.
void driver_chosen(WindowId window, FormRecord* form)
{
    // The switch has to come first: both calls after it ask the driver now running to describe
    // itself.
    switch_register_driver(static_cast<uint16_t>(control_value(form, pitem::pdri)));
    show_register_controls(window, form);
    show_driver_description(window, form);
}

// The database's settings (the server's address and options too) are for the
// expert: Ctrl+Up on their page opens them.
void lock_database_fields(FormRecord* form, bool locked)
{
    for (Tag tag : {pitem::fm03, pitem::fm07}) {
        FieldGrid* grid = FMGetItemGrid(form, tag);
        if (!grid)
            continue;
        // Goes through field numbers 1 to 32 in both grids instead of naming fields, so the lock
        // covers each grid as a block.
        for (uint32_t field = 1; field <= 32; ++field)
            (void)GRSetFieldOptions(grid, field, cell_disabled, locked);
        GRRefreshFields(grid);
    }
}

// ---- Loading and storing

ProgramServerPageBuffer server_page(const ProgramConfig& config, const ProgramTexts& texts)
{
    // A buffer laid out for the grid of the first page, joining two settings with a text that is
    // kept in the profile and not in the settings block.
    ProgramServerPageBuffer page;
    page.backup_time = config.automatic_backup_time;
    page.max_clients = get_member(config, &ProgramConfig::max_clients);
    page.font_name.assign_cut(texts.font_name);
    return page;
}

// The server's address is edited as four numbers, its first byte the most significant.
ServerOptionsPageBuffer server_options(const ProgramConfig& config)
{
    // Held unsigned so that an address with its top bit set shifts like any other. For example
    // 0x01020304 is shown as 1, 2, 3 and 4.
    auto address = static_cast<uint32_t>(get_member(config, &ProgramConfig::server_address));
    ServerOptionsPageBuffer page;
    page.address1 = static_cast<int16_t>(address >> 24 & 0xFF);
    page.address2 = static_cast<int16_t>(address >> 16 & 0xFF);
    page.address3 = static_cast<int16_t>(address >> 8 & 0xFF);
    page.address4 = static_cast<int16_t>(address & 0xFF);
    page.options = config.flags.bits();
    page.options2 = static_cast<int32_t>(config.extra_flags.bits());
    return page;
}

void store_server_options(const ServerOptionsPageBuffer& page, ProgramConfig& config)
{
    // Each part is cut to its low eight bits, so it cannot spill into its neighbour: 300 would be
    // stored as 44. The parts 1, 2, 3 and 4 give 0x01020304 again.
    auto byte = [](int16_t part) { return static_cast<uint32_t>(part) & 0xFF; };
    uint32_t address = byte(page.address1) << 24 | byte(page.address2) << 16 | byte(page.address3) << 8 |
                       byte(page.address4);
    set_member(config, &ProgramConfig::server_address, static_cast<int32_t>(address));
    // Both option words are replaced whole, including bits that have a button elsewhere in the
    // window. collect_program_config therefore stores the buttons after this.
    config.flags.set_bits(static_cast<uint16_t>(page.options));
    config.extra_flags.set_bits(static_cast<uint32_t>(page.options2));
}

RegisterPageBuffer register_page(const ProgramConfig& config, const ProgramTexts& texts)
{
    RegisterPageBuffer page;
    page.register_port = get_member(config, &ProgramConfig::cash_register_port);
    page.label_port = static_cast<int16_t>(get_member(config, &ProgramConfig::label_printer_port));
    // A fresh block holds zeros where the driver's text goes.
    std::string_view parameters = config.cash_register_parameters.stored();
    // Only the text before the first zero is shown. Without a zero, find returns its largest value
    // and the smaller one, the full length, is used.
    page.parameters.assign_cut(parameters.substr(0, std::min(parameters.find('\0'), parameters.size())));
    page.receipt_header.assign_cut(texts.receipt_header);
    page.receipt_header2.assign_cut(texts.receipt_header2);
    return page;
}

void load_program_window(WindowId window, FormRecord* form)
{
    ProgramWindow& state = program_window();
    // Drops whatever an earlier opening left. Page 1 and slot 1 match what the two popups are set
    // to further down.
    state = ProgramWindow{program_config(), {}, 1, 1};
    std::copy(state.config.print_slots.begin(), state.config.print_slots.end(), state.slots_at_open.begin());
    ProgramTexts texts = read_program_texts();
    ControlValues values = program_controls(state.config);
    // With no driver to describe, the register is shown as off whatever the settings say.
    // Confirming stores it as off too.
    if (!register_described())
        values[pitem::cact] = 0;
    show_controls(window, form, values);
    set_control_value(window, form, pitem::tipo, 1);
    set_control_value(window, form, pitem::prnr, 1);
    show_slot_controls(window, form, state.config.print_slots[0]);
    show_grid(form, pitem::fm01, server_page(state.config, texts));
    show_grid(form, pitem::fm03, state.config);
    show_grid(form, pitem::fm07, server_options(state.config));
    // The expert's fields are locked at each opening, so an earlier unlocking does not carry over.
    lock_database_fields(form, true);
    show_grid(form, pitem::fm06, register_page(state.config, texts));
    set_bound_text(window, form, pitem::path, pitem::ptxt_offset, path_length, texts.data_folder);
    // Only modules that are available can be ticked. The mask 0x3 covers the same two bits that
    // the MODU row of the settings table edits.
    enable_buttons(window, form, pitem::modu, state.config.available_modules.bits() & 0x3);
    // Must follow show_controls, because it reads the driver popup and the PLU mode back from the
    // form.
    show_register_controls(window, form);
    show_driver_description(window, form);
    show_config_pages(window, form);
}

// The form's values over the settings the window opened with.
ProgramConfig collect_program_config(FormRecord* form, ProgramWindow& state, ProgramTexts& texts)
{
    // The slot on screen has to reach state.config before the copy below is taken, or its last
    // edits would be lost.
    keep_slot(form, state);
    ProgramConfig config = state.config;
    read_grid_fields(form, pitem::fm03, config);
    // If a buffer cannot be read, the settings it covers keep the values the window opened with.
    // The same holds for the two buffers that follow.
    if (ServerOptionsPageBuffer options{}; read_grid(form, pitem::fm07, options))
        store_server_options(options, config);
    ProgramServerPageBuffer server{};
    if (read_grid(form, pitem::fm01, server)) {
        config.automatic_backup_time = server.backup_time;
        set_member(config, &ProgramConfig::max_clients, server.max_clients);
        texts.font_name = server.font_name.str();
    }
    RegisterPageBuffer cash{};
    if (read_grid(form, pitem::fm06, cash)) {
        set_member(config, &ProgramConfig::cash_register_port, cash.register_port);
        set_member(config, &ProgramConfig::label_printer_port, static_cast<uint16_t>(cash.label_port));
        config.cash_register_parameters = cash.parameters;
        texts.receipt_header = cash.receipt_header.str();
        texts.receipt_header2 = cash.receipt_header2.str();
    }
    // Comes after the options grid, which replaces the flags word whole. Stored in the other
    // order, the FBCK button would lose its bit to the grid's number.
    store_program_controls(read_controls(form, program_controls(config)), config);
    if (!register_described())
        set_member(config, &ProgramConfig::cash_register_active, int16_t{0});
    // A ticked font button overrules the name typed on the first page, bit 0 before bit 1. A
    // record holding 0 is shown with value 2, so confirming it unchanged picks "Monaco".
    if (config.font_choice & 0x1)
        texts.font_name = "Ruvuvud";
    else if (config.font_choice & 0x2)
        texts.font_name = "Monaco";
    return config;
}

void apply_modules(const ProgramConfig& config)
{
    uint32_t modules = config.enabled_modules.bits();
    // The menus are rebuilt only when the enabled modules differ from the ones in use.
    if (modules == menu_settings().option_word)
        return;
    menu_settings().option_word = modules;
    rebuild_menus();
}

Result confirm_program_window(WindowId window, FormRecord* form)
{
    ProgramWindow& state = program_window();
    // Both checks come before anything is collected or saved. When one fails the window stays open
    // with what was typed.
    if (plu_tables_missing(read_controls(form, program_controls(state.config)))) {
        show_message(msg::plu_table_missing);
        return 0;
    }
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked)))
        return 0;
    // Read again from the profile, so that texts the form does not replace are saved as they were.
    ProgramTexts texts = read_program_texts();
    // A folder longer than the field stays whole unless it was changed.
    if (std::string typed = bound_text(form, pitem::ptxt_offset, path_length);
        typed != texts.data_folder.substr(0, path_length))
        texts.data_folder = typed;
    ProgramConfig config = collect_program_config(form, state, texts);
    // Compared before the save, which overwrites the current settings and would make both sides
    // equal.
    bool restart = get_member(config, &ProgramConfig::max_clients) !=
                   get_member(program_config(), &ProgramConfig::max_clients);
    validate_program_config(config);
    (void)save_program_settings(config, texts);
    if (restart)
        (void)OSAlert(alert_information, dictionary_text(text::restart_needed).value_or(""));
    apply_modules(config);
    // The saved settings become the new starting point. Without this, closing the window would put
    // back the slots and the register kind from before the confirmation.
    state.config = program_config();
    std::copy(state.config.print_slots.begin(), state.config.print_slots.end(), state.slots_at_open.begin());
    // The next idle event finds no changes and disables the confirm button.
    form->modified = 0;
    show_config_pages(window, form);
    return 0;
}

void choose_data_folder(WindowId window, FormRecord* form)
{
    FolderRequest request;
    request.prompt = dictionary_text(text::choose_data_folder).value_or("");
    // A cancelled dialog or an empty path leaves the field and the changed mark as they were.
    if (failed(OSAskFolder(&request)) || request.path.empty())
        return;
    set_bound_text(window, form, pitem::path, pitem::ptxt_offset, path_length, request.path);
    // Marks the form as changed, so the idle event enables the confirm button.
    form->modified |= modified_text;
}

PdfSetupEditor& pdf_setup_editor()
{
    // Null until set_pdf_setup_editor assigns it through this reference.
    static PdfSetupEditor editor = nullptr;
    return editor;
}

void edit_pdf_setup(bool landscape)
{
    // With no editor set, the two page setup buttons answer like a command that is not available.
    if (PdfSetupEditor editor = pdf_setup_editor())
        (void)editor(landscape);
    else
        (void)command_not_available();
}

// Sends each control to its step. Controls not named here need nothing at once; their values are
// read when the window is confirmed.
void program_action(WindowId window, FormRecord* form, Tag control, Param value)
{
    ProgramWindow& state = program_window();
    if (control == pitem::tipo) {
        // state.page is still the page being left, while the popup already holds the new one. The
        // two must be read in this order.
        if (state.page == printer_page)
            keep_slot(form, state); // shown again from the slot when the page comes back
        state.page = static_cast<int32_t>(control_value(form, pitem::tipo));
        show_config_pages(window, form);
        if (state.page == printer_page)
            show_slot_controls(window, form, state.config.print_slots[static_cast<size_t>(state.slot - 1)]);
    } else if (control == pitem::prnr) {
        change_slot(window, form, state);
    } else if (control == pitem::prty) {
        enable_direct_printer_fields(form);
    } else if (control == pitem::plum) {
        show_plu_choice(window, form);
    } else if (control == pitem::pdri) {
        driver_chosen(window, form);
    } else if (control == pitem::choo) {
        choose_data_folder(window, form);
    } else if (control == pitem::fspd || control == pitem::fspo) {
        // One step serves both buttons, and fspo is the landscape one.
        edit_pdf_setup(control == pitem::fspo);
    } else if (control == pitem::buts && value == start_confirm) {
        (void)confirm_program_window(window, form);
    } else if (control == pitem::buts && value == start_cancel) {
        close_config_window(form);
    }
}

// Closed without confirming, the printer slots are the ones it opened with.
void restore_printer_slots()
{
    // This writes to the current settings, not to the window's copy. After a confirmation both
    // sets are equal and nothing changes.
    std::copy(program_window().slots_at_open.begin(), program_window().slots_at_open.end(),
              program_config().print_slots.begin());
}

void unlock_expert_fields(FormRecord* form)
{
    // On other pages Ctrl+Up does nothing. Once unlocked, the fields stay open until the window is
    // loaded again.
    if (program_window().page == database_page)
        lock_database_fields(form, false);
}

// Returns 1 when the key was used up here and 0 when it is left to the form.
int32_t config_key(FormRecord* form, Param key)
{
    if (key == char_escape || key == ctrl_w) {
        close_config_window(form);
        return 1;
    }
    // The key comes with its modifiers above its character.
    if ((key & 0xFF) == char_up && (OSGetModifierKeys() & modifier_ctrl)) {
        // The key counts as used even if the page shown has nothing to unlock. The label window
        // takes the company's branch.
        if (form->tag == Tag("PROJ"))
            unlock_expert_fields(form);
        else
            unlock_company_expert_fields(form);
        return 1;
    }
    return 0;
}

// The index rebuild window has its own member and state, so it shares only the activation step
// with the other windows. Only its closing keys return 1.
int32_t index_rebuild_proc(WindowId window, FormRecord* form, Tag control, int32_t event, Param value)
{
    switch (event) {
    case form_event_key:
        if (value != char_escape && value != ctrl_w)
            return 0;
        (void)close_wcda_window(index_rebuild_member);
        return 1;
    case form_event_activate:
        window_activated(form, value);
        return 0;
    case form_event_opened:
        load_index_rebuild(window, form);
        return 0;
    case form_event_closed:
        index_rebuild_closed();
        return 0;
    case form_event_action:
        index_rebuild_action(window, form, control, value);
        return 0;
    default:
        return 0;
    }
}

} // namespace

// ---- The profile's texts and the settings' store

ProgramTexts read_program_texts()
{
    // The receipt headers come from the texts already in memory, so they are there even if the
    // profile cannot be opened. The font name is then empty and the folder is the placeholder.
    ProgramTexts texts{std::string(data_folder_placeholder),
                       profile_texts().receipt_header,
                       profile_texts().receipt_header2,
                       {}};
    RFFile profile;
    if (failed(open_profile(profile, {})))
        return texts;
    (void)read_profile_string(profile, Tag("path"), texts.data_folder, 1024);
    (void)read_profile_string(profile, Tag("ffon"), texts.font_name, 33);
    (void)RFClosePrefsFile(profile);
    // A folder entry that is empty in the profile also ends up as the placeholder, so callers
    // never get an empty folder.
    if (texts.data_folder.empty())
        texts.data_folder = data_folder_placeholder;
    return texts;
}

namespace {

void save_profile_texts(const ProgramTexts& texts)
{
    const std::pair<Tag, const std::string*> items[] = {{Tag("path"), &texts.data_folder},
                                                        {Tag("nrte"), &texts.receipt_header},
                                                        {Tag("inim"), &texts.receipt_header2},
                                                        {Tag("ffon"), &texts.font_name}};
    // An empty text is not written, so the profile's entry stays. A failure is reported and the
    // remaining texts are still saved.
    for (const auto& [id, text] : items)
        if (!text->empty())
            (void)reported(save_profile_string(id, *text), Tag("SCPG"));
    // The copy in memory follows, because read_program_texts takes the headers from there.
    profile_texts().receipt_header = texts.receipt_header;
    profile_texts().receipt_header2 = texts.receipt_header2;
}

void pass_to_database(const ProgramConfig& config)
{
    // Each block is sent only if it could be built. The server's block is tried whatever happened
    // to the client's.
    ClientConfigBlock client{};
    if (succeeded(reported(build_client_config(&config, &client), Tag("CFLN"))))
        (void)reported(VDXClientSetConfPGM(client.data(), static_cast<int32_t>(client.size())), Tag("SETC"));
    ServerConfigBlock server{};
    if (succeeded(reported(build_server_config(&config, &server), Tag("SVLN"))))
        (void)reported(VDXServerSetConfPGM(server.data(), static_cast<int32_t>(server.size())), Tag("SETS"));
}

} // namespace

Result save_program_settings(const ProgramConfig& config, const ProgramTexts& texts)
{
    FileSpec folder;
    // The backup must precede the first write to the profile. If the program's folder is not
    // found, the save goes on without one.
    if (succeeded(program_folder(folder)))
        (void)backup_prefs_file(folder, profile_name);
    // Another register kind needs its own driver (told before the save makes the settings current).
    bool driver_changed = register_kind_in_use(program_config()) != register_kind_in_use(config);
    Result saved = reported(save_program_config(config), Tag("SCPG"));
    ArchiveOpenSteps& steps = archive_open_steps();
    // The old driver is released while the old settings are still current, and the new one starts
    // once the new settings are in place.
    if (driver_changed && steps.release_register)
        steps.release_register();
    program_config() = config;
    if (driver_changed && steps.start_register)
        steps.start_register();
    save_profile_texts(texts);
    pass_to_database(config);
    // Only the outcome of storing the settings block is returned. Failures with the texts or the
    // database blocks are reported but do not change it.
    return saved;
}

void window_activated(FormRecord* form, Param active)
{
    // A window going to the back clears the help context with an empty tag.
    set_help_context(active ? form->tag : Tag());
    restore_arrow_cursor(1);
}

void close_config_window(FormRecord* form)
{
    // Both steps undo what the window changed in the current settings, so they run before it
    // closes. After a confirmation they change nothing, as state.config and the kept slots were
    // taken again.
    if (form->tag == Tag("PROJ")) {
        restore_printer_slots();
        switch_register_driver(program_window().config.cash_register_kind); // a type left unconfirmed
    }
    // The form does not know its member number, so the three members are asked in turn which one
    // holds it.
    for (int32_t member : {program_config_member, company_config_member, label_format_member})
        if (member_form(member) == form)
            (void)close_wcda_window(member);
}

int32_t config_form_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                         Param value)
{
    // These two windows have procedures of their own and leave here before the shared handling,
    // which knows only PROJ and the company's forms.
    if (form->tag == Tag("RICO"))
        return index_rebuild_proc(window, form, control, event, value);
    if (form->tag == Tag("RIEU"))
        return euro_recalc_proc(window, form, control, event, value);
    bool program = form->tag == Tag("PROJ");
    switch (event) {
    case form_event_key:
        return config_key(form, value);
    case form_event_activate:
        window_activated(form, value);
        return 0;
    case form_event_idle:
        // "Configura" once something was changed.
        enable_buttons(window, form, Tag("buts"), form->modified ? 0b11 : 0b01);
        return 0;
    case form_event_opened:
        if (program)
            load_program_window(window, form);
        else
            load_company_window(window, form);
        return 0;
    case form_event_action:
        if (program)
            program_action(window, form, control, value);
        else
            company_action(window, form, control, value);
        return 0;
    default:
        return 0;
    }
}

void set_pdf_setup_editor(PdfSetupEditor editor)
{
    // A later call replaces the editor, and null makes the buttons unavailable again.
    pdf_setup_editor() = editor;
}

void register_config_windows()
{
    // The procedure is set before the commands whose windows depend on it. The three commands
    // below differ only in member and window.
    set_form_proc(proc_slot::config_form, config_form_proc);
    register_index_rebuild();
    register_command(Tag("XPRO"), CommandGate::needs_right,
                     [] { return open_member_window(program_config_member, window::program_config); });
    register_command(Tag("XAZI"), CommandGate::needs_right,
                     [] { return open_member_window(company_config_member, window::company_config); });
    register_command(Tag("ETKF"), CommandGate::needs_right,
                     [] { return open_member_window(label_format_member, window::label_format); });
    register_euro_recalc();
}

} // namespace velto
