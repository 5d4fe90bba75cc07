// The sample program's windows, written as the resource compiler writes them.
#include "sample/sample_windows.h"

#include "platform/shell/menu_resource.h"
#include "platform/shell/resources.h"
#include "platform/shell/window_table.h"
#include "sample/categories.h"
#include "ui/controls/list.h"
#include "ui/grid/form_bytes.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items/popup.h"
#include "ui/items_qt/item_bytes.h"

namespace velto::sample {
namespace {

// The layout is stored under its number, as "#7001", and the grid item of the window carries the
// same number.
void register_layout(int32_t id, const test::FormSpec& spec)
{
    std::vector<uint8_t> bytes = test::form_bytes(spec);
    register_program_resource(grid_layout_resource_type, "#" + std::to_string(id),
                              std::string(bytes.begin(), bytes.end()));
}

// Stores the description and the item template under the same "#id". The items hold places that
// area.add returned, so the area and the map have to be complete when the bytes are made here.
void register_window(int32_t id, const char* title, const std::vector<test::KindItem>& items,
                     const test::TypeArea& area, const std::vector<test::MapEntry>& map, uint32_t extra = 0)
{
    register_program_resource(Tag("WCDA"), "#" + std::to_string(id),
                              test::window_desc_bytes(id, 1, title, 0x170000 | extra));
    register_program_resource(Tag("WMDE"), "#" + std::to_string(id),
                              test::kind_template_bytes(items, area, map, 32));
}

// "OK" and "Annulla" below the other items; Escape presses "Annulla".
test::KindItem buttons(test::TypeArea& area, std::vector<test::MapEntry>& map, int16_t item, int32_t top,
                       int32_t action = action_close_form)
{
    // The group's controls are numbered from the present end of the map, so entries of earlier
    // items must be in it before this call. In the document window the popup holds entry 0, first
    // is 1, and the two buttons become entries 1 and 2.
    auto first = static_cast<int16_t>(map.size());
    test::Bytes group = test::button_group_bytes(
        area, buttons_push, 0, action, {{"OK", 0, {0, 0, 80, 24}}, {"Annulla", 27, {90, 0, 170, 24}}}, first);
    map.push_back({item, 0});
    map.push_back({item, 1});
    // The rectangle is 170 wide and 24 high, just the extent of the two buttons: the second one
    // ends at 170.
    return {"BOTT", item_buttons, 0, {210, top, 380, top + 24}, area.add(group)};
}

// The codes are typed as they come; the window's callback keeps them in capitals.
void register_codes_window()
{
    test::FormSpec codes = test::range_form();
    // Only this copy of the form loses the flag; the other cell flags stay as range_form set them.
    for (test::FormCell& cell : codes.cells)
        cell.flags &= ~cell_upper_case;
    register_layout(7001, codes);
    test::TypeArea area;
    std::vector<test::MapEntry> map;
    test::KindItem grid{
        "RANG", item_grid, item_focusable, {10, 10, 390, 60}, area.add(test::grid_item_bytes(0, 7001))};
    // buttons() runs while the arguments are built and adds to area and map. Both are passed by
    // reference, so register_window already sees the group and its two entries.
    register_window(codes_window, "Codici", {grid, buttons(area, map, 1, 200)}, area, map);
}

// A date, an amount above a thousand and a category chosen from its code list.
test::FormSpec document_layout()
{
    test::FormSpec s = test::date_and_amount();
    s.fields.push_back({Tag("CATE"), 9, 2, 10, 1});
    // The last value packs two numbers: 10 in the lower sixteen bits and the number of the code
    // list in the upper ones.
    s.cells.push_back({20, 49, 120, 49, "Categoria", 10, 10, 10, cell_in_pixels | cell_list_button, 0,
                       10 | uint32_t(categories_list) << 16});
    return s;
}

void register_document_window()
{
    register_layout(7002, document_layout());
    // "M300" is the menu that the popup below names with its 300; the choices are numbered from
    // 301 to 303.
    register_program_resource(
        menu_resource_type, "M300",
        test::menu_resource_bytes("'TIPO'Tipo",
                                  {{301, "'CLIE'Clienti"}, {302, "'FORN'Fornitori"}, {303, "'ALTR'Altri"}}));
    test::TypeArea area;
    std::vector<test::MapEntry> map;
    test::KindItem grid{
        "DOCU", item_grid, item_focusable, {10, 10, 390, 80}, area.add(test::grid_item_bytes(0, 7002))};
    // The label goes into the area first, because the popup's bytes carry the number returned for
    // it.
    int32_t label = area.text("Tipo");
    test::KindItem popup{"TIPO",
                         item_popup,
                         item_focusable,
                         {20, 130, 220, 150},
                         area.add(test::popup_item_bytes(0, popup_arrow, 300, label))};
    // The popup is item 1 and needs its entry before buttons() reads the size of the map; pushed
    // later, it would shift the numbers the group was given.
    map.push_back({1, 0});
    register_window(document_window, "Documento", {grid, popup, buttons(area, map, 2, 200)}, area, map);
}

void register_rows_window()
{
    register_layout(7003, test::hundred_rows());
    test::TypeArea area;
    std::vector<test::MapEntry> map;
    test::KindItem grid{
        "RIGH", item_grid, item_focusable, {10, 10, 390, 200}, area.add(test::grid_item_bytes(0, 7003))};
    // The grid reaches down to 200, so the buttons start at 215 instead of the 200 used for the
    // codes and the document.
    register_window(rows_window, "Righe", {grid, buttons(area, map, 1, 215)}, area, map);
}

void register_list_window()
{
    test::TypeArea area;
    test::KindItem list{"ELEN",
                        item_list,
                        item_focusable,
                        {10, 10, 390, 240},
                        area.add(test::list_item_bytes(0, 16, list_rows, 1, list_vertical_bar))};
    // There are no buttons here to fill a map, so the single entry is written out, for item 0.
    register_window(list_window, "Elenco", {list}, area, {{0, 0}}); // its scroll bar
}

// A question that waits for its answer: the buttons tell the form procedure.
void register_question_window()
{
    test::TypeArea area;
    std::vector<test::MapEntry> map;
    // The group is the only item and therefore item 0, and attr_modal is added to the attribute
    // bits that the other windows share.
    register_window(question_window, "Conferma", {buttons(area, map, 0, 60, action_tell_form_proc)}, area,
                    map, attr_modal);
}

} // namespace

void register_sample_windows()
{
    register_codes_window();
    register_document_window();
    register_rows_window();
    register_list_window();
    register_question_window();
}

} // namespace velto::sample
