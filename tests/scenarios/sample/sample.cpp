// A small program for the scenario driver while the application is being
// built: a menu whose commands open form windows made of the real item kinds
// (field grids, a popup, push buttons and a long list), their layouts written
// as the resource compiler writes them.

#include "app/print/preview_window.h"
#include "app/print/print_area.h"
#include "app/shell/member_procs.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/setup.h"
#include "platform/host/dialogs.h"
#include "platform/shell/menu.h"
#include "platform/shell/window_table.h"
#include "sample/categories.h"
#include "sample/sample_print.h"
#include "sample/sample_windows.h"
#include "storage/check/check.h"
#include "tools/drive/print_answers.h"
#include "tools/drive/program.h"
#include "ui/controls/list.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/grid_rows.h"
#include "ui/items/control_items.h"
#include "ui/items/items.h"
#include "ui/items/popup.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace velto::sample {
namespace {

using namespace velto::literals;

struct Figures
{
    int64_t code_checks = 0; // the range grid's callback
    int64_t rows_drawn = 0;  // rows the long list drew
};
Figures figures;

// One window of the program: the command that opens it and its member once made.
struct Window
{
    Tag command;
    int32_t desc = 0;
    int32_t member = 0;
};
std::array<Window, 5> windows = {{
    {Tag("CODI"), codes_window},
    {Tag("DOCU"), document_window},
    {Tag("RIGH"), rows_window},
    {Tag("ELEN"), list_window},
    {Tag("DOMA"), question_window},
}};

Window& window_of(Tag command)
{
    for (Window& window : windows)
        if (window.command == command)
            return window;
    return windows[0];
}

FormRecord* form_of(const Window& window)
{
    Member* member = window.member ? FMGetMember(window.member) : nullptr;
    return member && FMTestMemberFlags(window.member, MEMBER_OPEN) ? member->form : nullptr;
}

// Codes are kept in upper case whatever was typed.
Result upper_case_code(FieldGrid*, uint8_t*, Tag, int32_t operation, Param data, int32_t length)
{
    if (operation <= 0)
        return 0;
    ++figures.code_checks;
    auto* text = reinterpret_cast<char*>(data);
    for (int32_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    return 0;
}

// Each row's text; the list asks with the row's rectangle when it draws it.
int32_t list_row(Param, int32_t message, Param argument, const Rect* rect, ListHandle)
{
    if (message < 1)
        return 0;
    if (rect)
        ++figures.rows_drawn;
    return std::snprintf(reinterpret_cast<char*>(argument), list_text_size, "Riga %d", message);
}

void fill_rows(FieldGrid* grid)
{
    for (int32_t row = 1; row <= 100; ++row) {
        std::string code = "A" + std::to_string(row);
        std::string text = "Articolo " + std::to_string(row);
        code.resize(6, ' ');
        text.resize(20, ' ');
        (void)GRSetFieldData(grid, static_cast<uint32_t>(2 * row - 1), code.data(), 6);
        (void)GRSetFieldData(grid, static_cast<uint32_t>(2 * row), text.data(), 20);
    }
    GRRefreshFields(grid);
}

// A new document is dated today.
void date_today(FieldGrid* grid)
{
    if (!grid)
        return;
    DayNumber today = DTGetToday();
    (void)GRSetFieldData(grid, 1, &today, sizeof today);
    GRRefreshFields(grid);
}

// What each window needs once its form is open.
void prepare(const Window& window, FormRecord* form)
{
    if (window.command == Tag("CODI")) {
        FMSetGridCallback(form, 1, upper_case_code);
    } else if (window.command == Tag("DOCU")) {
        date_today(FMGetItemGrid(form, 1));
    } else if (window.command == Tag("RIGH")) {
        if (FieldGrid* grid = FMGetItemGrid(form, 1))
            fill_rows(grid);
    } else if (window.command == Tag("ELEN")) {
        figures.rows_drawn = 0;
        (void)set_list_item_rows(form, 1, list_row, 0);
    }
    OSInvalidateRect(FMGetMember(window.member)->window, nullptr, invalidate);
}

// Given again, a command only brings its window to the front.
void open_window(Window& window)
{
    if (form_of(window)) {
        (void)FMSendMemberMessage(window.member, MEMBER_MSG_TO_FRONT, 0, 0);
        return;
    }
    if (!window.member)
        window.member = FMAddMember(1, window.command, 0, window_member_class, 0, nullptr, 0);
    if (FMSendMemberMessage(window.member, MEMBER_MSG_OPEN, 0, window.desc) == 0)
        if (FormRecord* form = form_of(window))
            prepare(window, form);
}

void import_file()
{
    FileDialogReply reply;
    if (OSAskOpenFile(&reply, nullptr, 0, "Importa"_w) > 0 && reply.chosen)
        (void)OSAlert(alert_information, std::string("Da importare: ") + reply.path);
}

// The answer of the modal question, -1 while it waits: 1 "OK", 2 "Annulla".
int32_t wait_for_answer(const Window& window)
{
    while (FormRecord* form = form_of(window)) {
        if (FMGetFormResult(form) >= 0)
            return FMGetFormResult(form);
        (void)wait_for_events();
    }
    return -1; // closed with its close box
}

// The question waits for its answer with the menus greyed, then says what it was.
void ask_question()
{
    Window& window = window_of(Tag("DOMA"));
    open_window(window);
    FormRecord* form = form_of(window);
    if (!form)
        return;
    (void)FMSetFormResult(form, -1);
    MenuBarState menus;
    (void)OSDisableMenuBar(app_record().menu_bar, &menus, -1);
    int32_t answer = wait_for_answer(window);
    OSRestoreMenuBar(app_record().menu_bar, &menus, -1);
    if (form_of(window))
        (void)FMSendMemberMessage(window.member, MEMBER_MSG_CLOSE, 0, 0);
    (void)OSAlert(alert_information, answer == 1 ? "Confermato" : "Annullato");
}

int32_t answer_question(FormRecord* form, int32_t event, Param button)
{
    if (event == form_event_action && form == form_of(window_of(Tag("DOMA"))))
        (void)FMSetFormResult(form, static_cast<int32_t>(button));
    return 0;
}

// Closing the codes window with unsaved codes asks first.
int32_t form_proc(WindowId, FormRecord* form, FormItem*, Tag tag, int32_t event, Param, Param p2)
{
    if (event == form_event_action)
        return answer_question(form, event, p2);
    if (event != form_event_close || tag != close_event_tag || form != form_of(windows[0]))
        return 0;
    if (!(form->modified & modified_grid))
        return 0;
    return OSAlert(alert_yes_no | alert_question, "Abbandonare i codici non registrati?"_w) == host::alert_yes
               ? 0
               : 1;
}

// The sample's windows take slot 1 of the program's table, beside the print preview's.
constexpr int32_t sample_form_slot = 1;

Param grid_hook(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    if (operation == hook_list && data == categories_list)
        return param_of(categories());
    if (operation == hook_error)
        return 1; // the caret stays on the refused field
    return operation == hook_key ? data : 0;
}

// The edit commands go to the window in front, which hands them to its field.
void on_edit_menu(Tag tag, Tag, uint16_t, uint16_t)
{
    int32_t event = tag == Tag("TAGL")   ? window_event_cut
                    : tag == Tag("COPI") ? window_event_copy
                                         : window_event_paste;
    (void)SHSendActiveWindowEvent(event, 0, 0);
}

void on_menu(Tag tag, Tag, uint16_t, uint16_t)
{
    if (tag == Tag("IMPO"))
        import_file();
    else if (tag == Tag("DOMA"))
        ask_question();
    else if (tag == Tag("STAM"))
        print_import_outcome_list();
    else if (tag == Tag("STLU"))
        print_long_import_outcome_list();
    else if (tag == Tag("APST"))
        (void)open_spool_file_command();
    else if (tag == Tag("ESCI"))
        SHRequestQuit(0);
    else if (tag == Tag("FINE"))
        SHExitProcess(0); // at once, as after an error the program cannot go on from
    else
        open_window(window_of(tag));
}

void build_menus(AppRecord& app)
{
    app.menu_bar = OSNewMenuBar(1000);
    (void)OSInsertMenu(app.menu_bar, "&File", on_menu, Tag("FILE").value, 0);
    OSAppendMenuItems(app.menu_bar, Tag("FILE"),
                      {{Tag("CODI"), "Codici"},
                       {Tag("DOCU"), "Documento"},
                       {Tag("RIGH"), "Righe"},
                       {Tag("ELEN"), "Elenco"},
                       {Tag("IMPO"), "Importa..."},
                       {Tag("DOMA"), "Conferma..."},
                       {Tag("STAM"), "Stampa esito importazione..."},
                       {Tag("STLU"), "Stampa esito lungo..."},
                       {Tag("APST"), "Apri Stampa..."},
                       {separator_tag, ""},
                       {Tag("FINE"), "Termina subito"},
                       {Tag("ESCI"), "Esci/Q"}});
    (void)OSInsertMenu(app.menu_bar, "&Modifica", on_edit_menu, Tag("MODI").value, 0);
    OSAppendMenuItems(app.menu_bar, Tag("MODI"),
                      {{Tag("TAGL"), "Taglia/X"}, {Tag("COPI"), "Copia/C"}, {Tag("INCO"), "Incolla/V"}});
    OSInstallMenuBar(app.menu_bar, no_window);
    (void)SHRebuildAccelerators();
}

bool start(AppRecord& app)
{
    SHNewWindowTable(nullptr);
    if (failed(OSInitGraphics(graphics_fonts)) || failed(CKInit()) || !FMRegisterItemTypes())
        return false;
    register_item_kinds();
    register_control_items();
    FMRegisterGridItemType();
    GRRegisterClasses(grid_hook, nullptr);
    (void)set_popup_menu_tracker(track_popup_on_desktop);
    set_form_proc(sample_form_slot, form_proc);
    register_print_area();
    if (failed(FMInitMembers(form_proc_table())) || !load_categories())
        return false;
    register_print_resources(); // first: the sample's own windows keep their numbers
    register_sample_windows();
    build_menus(app);
    return true;
}

int32_t hook(int32_t event, AppRecord& app)
{
    switch (event) {
    case APP_EV_PREINIT:
        app.application_name = "velto";
        return 1;
    case APP_EV_INIT:
        return start(app) ? 1 : 0;
    case APP_EV_COMMAND:
        OSDispatchMenuCommand(app.menu_bar, app.last_command, 0);
        return 1;
    default:
        return 1;
    }
}

void stopped()
{
    OSDisposeMenuBar(std::exchange(app_record().menu_bar, nullptr));
    free_categories();
    for (Window& window : windows)
        window.member = 0;
    figures = Figures{};
}

std::vector<drive::Figure> current_figures()
{
    return {{"controlli codice", figures.code_checks}, {"righe disegnate", figures.rows_drawn}};
}

} // namespace
} // namespace velto::sample

namespace velto::drive {

const Program& driven_program()
{
    static const Program program{.hook = sample::hook,
                                 .stopped = sample::stopped,
                                 .figures = sample::current_figures,
                                 .print_into = sample::print_into,
                                 .print_to = answer_prints_with,
                                 .printing = sample::printing};
    return program;
}

} // namespace velto::drive
