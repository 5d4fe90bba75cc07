#pragma once
// What the sources declare about what the user sees: field grids, form
// templates with their items, windows, control lists and the member table,
// and the coded-field rules their fields are shown through.

#include "model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace velto::rc {

struct Pixel
{
    int x = 0, y = 0;
};

// One cell of a grid: a field of the grid's record and how it is shown.
struct GridCellSource
{
    Where where;
    std::string field;                       // a field of the record, `town` or `address.town`
    std::optional<Pixel> label_at, value_at; // pinned, in pixels inside the grid
    std::optional<int> width;                // display width in characters
    std::string caption;                     // replaces the field's
    bool no_label = false;
    bool skip = false, upper = false, password = false, check_box = false;
    bool checked_empty = false; // its check runs when it is emptied too
    bool any_code = false;      // a code its archive lacks is kept as typed, for the card to judge
    bool list_button = false;   // a choice of a code list drops its entries from a button beside it
    std::string lookup_message; // refused look-ups answer this message
    std::string help;           // the line the card shows while the caret is in the cell
    // Ctrl+D lists the open items of a customer or supplier, whose code comes from the record (1 to 3)
    // or, for 0, is worked out by the card from the row.
    std::optional<int> open_items;

    // Resolved:
    const Field* resolved = nullptr;
    int offset = 0; // in the record
    int size = 0;
    std::string tag;
    int label_x = 0, label_y = 0, value_x = 0, value_y = 0;
    int display = 0, text_length = 0, input_limit = 0;
    uint16_t type_word = 0, flags = 0, check_kinds = 0;
    uint32_t format = 0;
    std::string lookup; // archive tag looked up
    int lookup_key = 1;
    int pool_offset = 0;
};

// Cells on one line, or a titled group of lines.
struct GridLine
{
    Where where;
    std::vector<GridCellSource> cells;
};
struct GridSection
{
    Where where;
    std::string title; // empty: the lines stand without a frame
    std::vector<GridLine> lines;
    // Resolved, in pixels:
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Grid
{
    Where where;
    std::string unit;
    int number = 0;
    std::string name;          // CamelCase
    std::string of;            // the record or group it edits; empty: its own fields
    std::string from;          // the record its own fields may name alone
    Record* own = nullptr;     // the record of its own fields, kept in Build::records
    Record* display = nullptr; // fields a grid of a record only shows, after the record in its buffer
    int rows = 1, shown = 1;   // a rows grid repeats one line of cells
    uint16_t flags = 0x4000;   // layout flags: field notifications
    std::optional<std::array<int, 4>> outer, second; // pinned; else the grid's own rectangle and none
    std::vector<GridSection> sections;
    bool sideways = false; // wider than its item, it scrolls under a horizontal bar

    // Resolved:
    const Record* record = nullptr;
    int record_length = 0;
    bool scrolled = false;     // some form shows it in a shorter item, which scrolls it
    int width = 0, height = 0; // what the item needs, in pixels
    bool repeated() const { return rows > 1; }
    std::vector<GridCellSource*> cells(); // in Tab order
    std::vector<const GridCellSource*> cells() const;
};

enum class ItemKind
{
    grid,
    buttons,
    text,   // a static text
    edit,   // text fields the user types into
    popup,  // a popup menu
    list,   // a list of rows
    scroll, // a scroll bar
    gauge,
    areas, // click areas
    frame, // a titled frame drawn behind the items after it
    view,  // a scrolling view whose content the form procedure draws
};

struct ButtonSource
{
    Where where;
    std::string tag; // the button's name is its item's when alone
    std::string text;
    int shortcut = 0;
};

// A field of a text item: its prompt and the characters it holds.
struct EditFieldSource
{
    Where where;
    std::string tag;
    std::string prompt;
    int length = 0;
    bool digits = false, locked = false;
    bool return_to_form = false; // Return goes to the form's buttons instead of the next field
    int offset = 0;              // in the record buffer, resolved
};

struct AreaSource
{
    Where where;
    std::array<int, 4> rect{}; // relative to the item
    int key = 0;               // the character that clicks it
};

struct ControlListSource;

struct ItemSource
{
    Where where;
    ItemKind kind = ItemKind::text;
    std::string tag;
    std::string grid;                       // a grid item's layout
    std::optional<int> slot;                // a grid's offset in the record buffer, pinned
    std::optional<std::array<int, 4>> rect; // pinned template rectangle
    std::string text;                       // a static text's, a popup's label
    std::vector<ButtonSource> buttons;
    std::vector<EditFieldSource> fields;
    std::vector<AreaSource> areas;
    std::string controls; // the control list that its choices apply, group by choice
    std::string style;    // buttons: check or radio; gauge: tube or bevel
    bool bar = false;     // the standard button bar, anchored right and bottom
    bool hidden = false, disabled = false, bound = false, closes = false, heads = false;
    bool across = false;            // buttons side by side in their rectangle, as in the bar
    bool fit = false;               // each button only as wide as its own text needs
    bool ignores_keys = false;      // clicks only: its keys go on to the items after it
    bool tab_stop = false;          // a list Tab reaches, which takes keys only while it has the focus
    int menu = 0;                   // a popup's menu, by number
    std::string menu_name;          // or by name
    int rows = 0, row_height = 17;  // a list's rows shown
    int minimum = 0, maximum = 100; // a scroll bar's range
    // Resolved:
    Grid* layout = nullptr;
    const ControlListSource* control_list = nullptr;
    int record_offset = -1; // of a data-bound item's values
    bool scrolls = false;   // a grid taller than its item scrolls inside it
    std::array<int, 4> placed{};
};

struct FormSource
{
    Where where;
    std::string unit;
    int number = 0;
    std::string name; // snake_case
    std::string tag;
    std::optional<int> record_size;
    int background = -2;
    std::vector<ItemSource> items;
    // Resolved:
    int width = 0, height = 0;
    int record = 0;
};

struct WindowSource
{
    Where where;
    std::string unit;
    int number = 0;
    std::string name;
    std::string tag = "page";
    std::string title;
    std::string form;
    int proc_slot = 0;
    std::string proc_name; // or a procedure of the compiler's, which gives it its slot
    bool modal = false, fixed = false;
    std::optional<Pixel> at;
    std::optional<Pixel> size; // pinned, for a window whose form its code draws
    int background = 10;       // grey; 7 white, -1 none
    const FormSource* resolved = nullptr;
};

struct ControlRecordSource
{
    Where where;
    std::string action; // enable, disable, show, hide
    int32_t value = 0;
    std::vector<std::string> items;
};

struct ControlListSource
{
    Where where;
    std::string unit;
    int number = 0;
    std::string name;
    std::string form; // whose items it names
    bool selective = false;
    std::vector<std::vector<ControlRecordSource>> groups;
};

struct MemberSource
{
    Where where;
    int number = 0;
    std::string id;
    std::string name;
    int member_class = 2;
    int handler_slot = -1;    // none named: the member's class handles it
    std::string handler_name; // or a procedure of the compiler's
    int depth = 0;            // from its indentation under the table
    int parent = 0;           // resolved
};

struct MemberTableSource
{
    Where where;
    std::string unit;
    int number = 1;
    std::vector<MemberSource> members;
};

// An archive's windows, declared once: its list window and member, its card
// member, the card window (when its card is built) and the menu command that
// opens them. The compiler makes the windows, the members and the openers'
// table from it.
struct ArchiveCardSource
{
    Where where;
    std::string unit;
    std::string archive; // its tag
    std::string name;    // the card window's and its form's; empty while the card is not built
    std::string title;   // the card's
    std::string list_title;
    int list_window = 0, list_member = 0, card_member = 0;
    bool list_copy = false;   // the list has its Copia
    std::string command;      // the menu item's tag; empty: opened only from elsewhere
    WindowSource card_window; // its options, as a window line states them
};

struct ProcedureSlot
{
    std::string name;
    int slot = 0;
    bool member_handler = false;
};

// A procedure that windows or members name, and the slot the compiler gives it.
struct NamedProcedure
{
    std::string_view name;
    int slot;
    bool member_handler = false; // else a form procedure: a slot holds one of each
};
// The slots that the program's procedures have always had, kept so that the
// windows' and members' stored descriptions stay as they were. A name not
// here takes the lowest slot of its kind that nothing else holds.
inline constexpr NamedProcedure kept_procedure_slots[] = {
    {"base_member", 0, true},    {"archive_list", 1},      {"card_window", 2},
    {"card_member", 3, true},    {"config_form", 19},      {"label_window", 27},
    {"register_headers", 28},    {"accounting_print", 33}, {"column_chooser", 38},
    {"find_dialog", 39},         {"list_copy", 40},        {"fixed_codes", 42},
    {"system_status", 43},       {"table_elements", 44},   {"archive_elements", 45},
    {"procedures", 47},          {"extra_selections", 49}, {"connected_clients", 54},
    {"column_options", 55},      {"xopl_config", 61},      {"notes_dialog", 62},
    {"description_lines", 63},   {"description_text", 64}, {"kit_quantity", 65},
    {"area_quantity", 66},       {"receipt_invoice", 67},  {"preview", 70},
    {"page_jump", 71},           {"new_iban", 72},         {"allocation_dialog", 73},
    {"installments_dialog", 74},
};

struct Forms
{
    std::vector<std::unique_ptr<Grid>> grids;
    std::vector<FormSource> forms;
    std::vector<WindowSource> windows;
    std::vector<ControlListSource> lists;
    std::vector<MemberTableSource> members;
    std::vector<ArchiveCardSource> cards;
    std::vector<ProcedureSlot> procedures; // the names used, in slot order
    int procedure_count = 0;               // one past the highest slot held
    std::string pool;                      // the coded-field rules, as stored
};

Forms& forms_of(Build& build);

// A declaration of windows, forms or grids; false for any other word.
bool parse_forms_declaration(const Line& line, const std::string& unit, Build& build,
                             Diagnostics& diagnostics);
// Finds what they name, lays them out, checks the result and appends their blobs.
void compile_forms(Build& build, Diagnostics& diagnostics);

// The stored bytes of each resource.
std::string grid_bytes(const Grid& grid);
std::string form_bytes(const FormSource& form, const Forms& forms);
std::string window_bytes(const WindowSource& window);
std::string control_list_bytes(const ControlListSource& list);
std::string member_table_bytes(const MemberTableSource& table);

} // namespace velto::rc
