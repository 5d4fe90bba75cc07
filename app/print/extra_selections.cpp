/*
 * Keeps the extra conditions a person sets on a report's archives and compiles them into the
 * filter the report reads with. add_extra_selection must come first: it picks the archives from
 * the report's tag and variant and makes a blank text for each field of their pages.
 * open_extra_selection copies that entry into the window's working state, where the texts are
 * edited one archive at a time. Confirming compiles the texts and stores the copy back, while
 * cancelling drops it. Reports then ask has_extra_conditions or compile_extra_selection, which
 * look at the compiled form and not at the texts.
 */
#include "app/print/extra_selections.h"

#include "app/shell/commands.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "records/archive_catalog.h"
#include "resources/print/extra_selections.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"
#include "ui/items/popup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace velto {

namespace {

namespace sitem = item::extra_selections;
using business::FilterCondition;
using business::FilterOperator;

// ---- Kinds: the archives a report's selection offers

struct Kind
{
    // The number kind_of answers with. No row has 0, which therefore stands for no selection.
    int32_t number = 0;
    std::vector<Tag> archives;
    int32_t menu = 0;
};

const std::vector<Kind>& kinds()
{
    // Rows are found by their number, not their position. Within a row the archives must stand in
    // the order of the menu's entries, because archive_chosen uses the chosen entry, less one, as
    // the index.
    auto k = [](int32_t n, std::initializer_list<Tag> tags, int32_t menu) { return Kind{n, tags, menu}; };
    static const std::vector<Kind> table{
        k(1, {Tag("DBSK"), Tag("DBCF"), Tag("DBPN")}, menu::selection_archives_1),
        k(2, {Tag("DBPA"), Tag("DBCF")}, menu::selection_archives_2),
        k(3, {Tag("DBMG"), Tag("DBMV")}, menu::selection_archives_3),
        k(4, {Tag("DBDF"), Tag("DBCF")}, menu::selection_archives_4),
        k(5, {Tag("DBOR"), Tag("DBCF")}, menu::selection_archives_5),
        k(6, {Tag("DBOR"), Tag("DBMG")}, menu::selection_archives_6),
        k(7, {Tag("DBAQ"), Tag("DBCF")}, menu::selection_archives_7),
        k(8, {Tag("DBAQ"), Tag("DBMG")}, menu::selection_archives_8),
        k(9, {Tag("DBMG"), Tag("DBMV")}, menu::selection_archives_9),
        k(10, {Tag("DBMG"), Tag("DBOR")}, menu::selection_archives_10),
        k(11, {Tag("DBMG"), Tag("DBDF")}, menu::selection_archives_11),
        k(12, {Tag("DBMG")}, menu::selection_archives_12),
        k(13, {Tag("DBMV")}, menu::selection_archives_13),
        k(14, {Tag("DBPN")}, menu::selection_archives_14),
        k(15, {Tag("DBPA")}, menu::selection_archives_15),
        k(16, {Tag("DBAG")}, menu::selection_archives_16),
        k(17, {Tag("DBCE")}, menu::selection_archives_17),
        k(18, {Tag("DBCF")}, menu::selection_archives_18),
        k(19, {Tag("DBSK")}, menu::selection_archives_19),
        k(20, {Tag("DBBA")}, menu::selection_archives_20),
        k(21, {Tag("DBBZ")}, menu::selection_archives_21),
        k(22, {Tag("DBPE")}, menu::selection_archives_22),
        k(23, {Tag("DBPM")}, menu::selection_archives_23),
        k(24, {Tag("DBDF")}, menu::selection_archives_24),
        k(25, {Tag("DBLI")}, menu::selection_archives_25),
        k(26, {Tag("DBIN")}, menu::selection_archives_26),
        k(27, {Tag("DBCS")}, menu::selection_archives_27),
        k(28, {Tag("DBEF")}, menu::selection_archives_28),
        k(29, {Tag("DBPR")}, menu::selection_archives_29),
        k(30, {Tag("DBOR")}, menu::selection_archives_30),
        k(31, {Tag("DBAQ")}, menu::selection_archives_31),
        k(32, {Tag("DBSN")}, menu::selection_archives_32),
        k(33, {Tag("DBFD")}, menu::selection_archives_33),
        k(34, {Tag("DBOR"), Tag("DBDF"), Tag("DBCF")}, menu::selection_archives_34),
        k(35, {Tag("DBAC"), Tag("DBMG")}, menu::selection_archives_35),
        k(36, {Tag("DBLO")}, menu::selection_archives_36),
        k(37, {Tag("DBML")}, menu::selection_archives_37),
        k(38, {Tag("DBMI")}, menu::selection_archives_38),
        k(39, {Tag("DBSK"), Tag("DBMC")}, menu::selection_archives_39),
        k(40, {Tag("DBDR")}, menu::selection_archives_40),
        k(41, {Tag("DBMC")}, menu::selection_archives_41),
        k(42, {Tag("DBIL")}, menu::selection_archives_42),
    };
    return table;
}

// The page of each archive, the same in every kind.
int32_t page_of(Tag archive)
{
    static const std::map<Tag, int32_t> pages{
        {Tag("DBCF"), SelectionCf::id}, {Tag("DBSK"), SelectionSk::id}, {Tag("DBPN"), SelectionPn::id},
        {Tag("DBPA"), SelectionPa::id}, {Tag("DBCE"), SelectionCe::id}, {Tag("DBMG"), SelectionMg::id},
        {Tag("DBMV"), SelectionMv::id}, {Tag("DBAG"), SelectionAg::id}, {Tag("DBOR"), SelectionOr::id},
        {Tag("DBAQ"), SelectionAq::id}, {Tag("DBBA"), SelectionBa::id}, {Tag("DBBZ"), SelectionBz::id},
        {Tag("DBPE"), SelectionPe::id}, {Tag("DBPM"), SelectionPm::id}, {Tag("DBDF"), SelectionDf::id},
        {Tag("DBLI"), SelectionLi::id}, {Tag("DBIN"), SelectionIn::id}, {Tag("DBCS"), SelectionCs::id},
        {Tag("DBEF"), SelectionEf::id}, {Tag("DBPR"), SelectionPr::id}, {Tag("DBFD"), SelectionFd::id},
        {Tag("DBSN"), SelectionSn::id}, {Tag("DBAC"), SelectionAc::id}, {Tag("DBLO"), SelectionLo::id},
        {Tag("DBML"), SelectionMl::id}, {Tag("DBMI"), SelectionMi::id}, {Tag("DBMC"), SelectionMc::id},
        {Tag("DBDR"), SelectionDr::id}, {Tag("DBIL"), SelectionIl::id},
    };
    // Page 0 stands for an archive without a page; each archive named in the kinds table needs an
    // entry here.
    auto found = pages.find(archive);
    return found == pages.end() ? 0 : found->second;
}

// The kind of the only archive a find or an export offers.
int32_t kind_of_archive(Tag archive, bool for_export)
{
    // These two archives can be searched but not exported with a selection: 0 makes
    // add_extra_selection answer -1.
    if (for_export && (archive == Tag("DBFD") || archive == Tag("DBIL")))
        return 0;
    // Kinds with more archives are passed over, so DBCF gives 18 and not 1, although kind 1 lists
    // it too.
    for (const Kind& kind : kinds())
        if (kind.archives.size() == 1 && kind.archives.front() == archive)
            return kind.number;
    return 0;
}

// Variants count from 1: VARC with variant 3 reads varc[2], which is kind 22, the archive DBPE.
// Outside the table VARC gets no selection, while ARMG falls back to kind 12 and ARCO to 19.
int32_t kind_by_variant(Tag report, uint32_t variant)
{
    static constexpr std::array<int32_t, 4> varc{18, 19, 22, 12};
    static constexpr std::array<int32_t, 7> armg{12, 18, 18, 20, 25, 27, 16};
    static constexpr std::array<int32_t, 9> arco{19, 18, 18, 20, 16, 18, 18, 21, 22};
    auto pick = [variant](std::span<const int32_t> table, int32_t otherwise) {
        return variant >= 1 && variant <= table.size() ? table[variant - 1] : otherwise;
    };
    if (report == Tag("VARC"))
        return pick(varc, 0);
    if (report == Tag("ARMG"))
        return pick(armg, 12);
    return pick(arco, 19);
}

int32_t kind_of(Tag report, uint32_t variant)
{
    static const std::map<Tag, int32_t> by_tag{
        {Tag("PART"), 1},  {Tag("LIPA"), 2},  {Tag("DPAG"), 2},  {Tag("STPR"), 3},  {Tag("SCHE"), 3},
        {Tag("STDF"), 4},  {Tag("LIDF"), 4},  {Tag("SIOR"), 5},  {Tag("LIOR"), 5},  {Tag("EVAS"), 5},
        {Tag("STOR"), 6},  {Tag("SIAO"), 6},  {Tag("SIAQ"), 7},  {Tag("LIAQ"), 7},  {Tag("STAQ"), 8},
        {Tag("SIAA"), 8},  {Tag("STMG"), 9},  {Tag("GENA"), 10}, {Tag("STVE"), 11}, {Tag("SITD"), 12},
        {Tag("OPCC"), 12}, {Tag("LILI"), 12}, {Tag("LIMG"), 12}, {Tag("INFI"), 12}, {Tag("GIAF"), 12},
        {Tag("ETPV"), 12}, {Tag("ETIC"), 12}, {Tag("DIMG"), 12}, {Tag("LIMV"), 13}, {Tag("LIPN"), 14},
        {Tag("LICE"), 17}, {Tag("ASEF"), 28}, {Tag("LIPR"), 29}, {Tag("SSCO"), 32}, {Tag("SIVD"), 33},
        {Tag("DFDA"), 34}, {Tag("LIAC"), 35}, {Tag("PACR"), 39}, {Tag("MVCC"), 41}, {Tag("COOR"), 42},
    };
    // For these two the variant is not a small number but the archive's tag itself.
    if (report == Tag("FIND") || report == Tag("IEXP"))
        return kind_of_archive(Tag(variant), report == Tag("IEXP"));
    if (report == Tag("VARC") || report == Tag("ARMG") || report == Tag("ARCO"))
        return kind_by_variant(report, variant);
    auto found = by_tag.find(report);
    // A report not named here gets kind 18, the conditions on DBCF, rather than an error.
    return found == by_tag.end() ? 18 : found->second;
}

// The page's fields, in its order, with a blank text for each.
SelectionArchive blank_archive(Tag archive)
{
    SelectionArchive out{archive, page_of(archive), {}, {}};
    // When the layout cannot be loaded the archive stays without fields, and so without
    // conditions.
    if (std::unique_ptr<GridLayout> page = GRLoadLayout(out.page))
        for (const FieldDesc& field : page->fields)
            out.fields.push_back(field.tag);
    // Text i belongs to field i. The texts keep their full width in blanks because save_page and
    // load_page copy them by fixed size.
    out.texts.assign(out.fields.size(), std::string(condition_text_size, ' '));
    return out;
}

std::vector<ExtraSelection>& selections()
{
    static std::vector<ExtraSelection> list;
    return list;
}

int32_t position_of(Tag report)
{
    const std::vector<ExtraSelection>& list = selections();
    // Searched from the end, so of two selections added for the same report the later one is
    // found; dropping it uncovers the earlier.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].report == report)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- Compiling the texts

std::optional<FieldDesc> stored_field(Tag archive, Tag field)
{
    // The page's fields are those of a form, while a filter needs type, place and size within the
    // stored record, so the tag is looked up again in the archive's own fields.
    for (const StoredFields& stored : stored_archive_fields())
        if (stored.tag == archive)
            for (const FieldDesc& desc : stored.fields)
                if (desc.tag == field)
                    return desc;
    return std::nullopt;
}

// An amount pair is tested on its euro amount, its second half.
FieldDesc tested_part(FieldDesc desc)
{
    constexpr uint16_t amount_size = 8;
    // Both ways of declaring a pair are recognised, one field of 16 bytes or two of 8. Either one
    // at offset 40 becomes a single amount of 8 bytes at offset 48.
    bool pair = desc.type() == FieldType::decimal && ((desc.size == 2 * amount_size && desc.count == 1) ||
                                                      (desc.size == amount_size && desc.count == 2));
    if (pair) {
        desc.offset = static_cast<uint16_t>(desc.offset + amount_size);
        desc.size = amount_size;
        desc.count = 1;
    }
    return desc;
}

std::string stored_value(std::string_view text, const FieldDesc& field)
{
    // The typed text becomes the field's stored bytes, held in a string that may contain zeros.
    // Text that cannot be converted gives an empty value, and the condition is still added.
    std::vector<uint8_t> key;
    if (failed(business::build_key_from_text(text, key, field)))
        return {};
    return {key.begin(), key.end()};
}

// The result is a view into the argument, so it must not outlive it.
std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Gives at least one piece and keeps the empty ones: "a~~b" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (size_t at = 0;;) {
        size_t next = text.find(separator, at);
        pieces.push_back(
            text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos)
            return pieces;
        at = next + 1;
    }
}

// Each operator is a single character, so the square brackets stand for the two "or equal" tests:
// "[5" is at most 5, "]5" at least 5.
FilterOperator operator_of(char symbol)
{
    switch (symbol) {
    case '<':
        return FilterOperator::less;
    case '[':
        return FilterOperator::less_or_equal;
    case '>':
        return FilterOperator::greater;
    case ']':
        return FilterOperator::greater_or_equal;
    case '=':
        return FilterOperator::equal;
    case '&':
        return FilterOperator::begins_with;
    case '!':
        return FilterOperator::not_equal;
    default:
        return FilterOperator::no_test;
    }
}

bool is_text(const FieldDesc& field)
{
    return field.type() == FieldType::text || field.type() == FieldType::coded_text;
}

// One piece of a text: a symbol and its value, a range "a\b", or a value alone.
FilterCondition piece_condition(std::string_view piece, const FieldDesc& field)
{
    FilterCondition c{FilterOperator::no_test, field.type(), field.offset, field.size, {}, {}, 0, field.tag};
    // The leading symbol is looked at before the range, so in "<a\b" the backslash belongs to the
    // value.
    if (FilterOperator op = piece.empty() ? FilterOperator::no_test : operator_of(piece.front());
        op != FilterOperator::no_test) {
        // ">100" gives greater, with the stored form of "100".
        c.op = op;
        c.first = stored_value(piece.substr(1), field);
        return c;
    }
    // "10\20" gives between, with 10 and 20. Only the first backslash divides the piece.
    if (size_t range = piece.find('\\'); range != std::string_view::npos) {
        c.op = FilterOperator::between;
        c.first = stored_value(piece.substr(0, range), field);
        c.second = stored_value(piece.substr(range + 1), field);
        return c;
    }
    // A bare value searches inside a text field but must equal any other: "ros" finds "Rossi" only
    // if the filter's contains test ignores case, whereas 12 in a number field means exactly 12.
    c.op = is_text(field) ? FilterOperator::contains : FilterOperator::equal;
    c.first = stored_value(piece, field);
    return c;
}

// "a|b|c": one in-list condition, its first member counting them all.
void add_list(std::vector<FilterCondition>& out, std::string_view text, const FieldDesc& field)
{
    // Without this "a|b|" would gain an empty third member.
    if (text.ends_with('|'))
        text.remove_suffix(1);
    std::vector<std::string_view> members = split(text, '|');
    for (size_t i = 0; i < members.size(); ++i) {
        FilterCondition c{FilterOperator::in_list,
                          field.type(),
                          field.offset,
                          field.size,
                          stored_value(members[i], field),
                          {},
                          0,
                          field.tag};
        // "a|b|c" gives three conditions in a row with counts 3, 0 and 0. They must stay together
        // and in this order, since the count is on the first alone.
        c.list_items = i == 0 ? static_cast<int32_t>(members.size()) : 0;
        out.push_back(std::move(c));
    }
}

void add_conditions(std::vector<FilterCondition>& out, std::string_view text, const FieldDesc& field)
{
    // A text made of bars alone gives npos, which min turns into its whole length: nothing is left
    // and no condition is added.
    text.remove_prefix(std::min(text.find_first_not_of('|'), text.size()));
    // A bar makes a list when something follows it. "a|b" is a list, while "a|" is the single
    // value "a". In a list the symbols and "~" are not interpreted but stay part of the members.
    if (text.find('|') != std::string_view::npos && text.find('|') + 1 < text.size()) {
        add_list(out, text, field);
        return;
    }
    if (text.ends_with('|'))
        text.remove_suffix(1);
    // "~" puts several tests on one field: ">10~<20" adds two conditions.
    for (std::string_view piece : split(text, '~'))
        if (!piece.empty())
            out.push_back(piece_condition(piece, field));
}

// ---- The window

struct SelectionWindow
{
    // A copy of the stored selection; the list does not change until confirmed stores it back.
    ExtraSelection working;
    MenuBarState menus{};
};

SelectionWindow& window_state()
{
    static SelectionWindow state;
    return state;
}

// Takes the typed texts out of the grid. Without a grid the archive keeps the texts it had.
void save_page(FormRecord* form, SelectionArchive& archive)
{
    RecordImage image;
    FieldGrid* grid = FMGetItemGrid(form, sitem::fm01);
    if (!grid)
        return;
    GRGetImage(grid, &image);
    // The image holds the fields one after the other at a fixed width, so text 2 starts at twice
    // condition_text_size. The check keeps the copy inside an image shorter than the page's fields
    // would need.
    for (size_t i = 0; i < archive.texts.size(); ++i)
        if (size_t at = i * condition_text_size; image.data && at + condition_text_size <= image.length)
            archive.texts[i].assign(reinterpret_cast<const char*>(image.data) + at, condition_text_size);
}

void load_page(FormRecord* form, const SelectionArchive& archive)
{
    RecordImage image;
    FieldGrid* grid = FMGetItemGrid(form, sitem::fm01);
    if (!grid)
        return;
    GRGetImage(grid, &image);
    for (size_t i = 0; i < archive.texts.size(); ++i)
        if (size_t at = i * condition_text_size; image.data && at + condition_text_size <= image.length)
            std::memcpy(image.data + at, archive.texts[i].data(), condition_text_size);
    // The bytes went straight into the grid's image, so the grid has to be told to show them.
    GRRefreshFields(grid);
}

// The value's bytes are written as they are, so T must have the exact width of the item's field;
// the callers cast for that reason.
template <class T>
void set_item_word(FormRecord* form, Tag item, size_t offset, T value)
{
    (void)FMSetItemData(form, item, data_in_type_data, offset,
                        {reinterpret_cast<const uint8_t*>(&value), sizeof value});
}

void show_archive(WindowId window, FormRecord* form)
{
    // Relies on the selection having at least one archive and on current being a valid index, as
    // add_extra_selection and archive_chosen keep it.
    SelectionArchive& archive =
        window_state().working.archives[static_cast<size_t>(window_state().working.current)];
    (void)FMSendItemMessage(window, form, sitem::fm01, WClose, 0, 0);
    // The page is changed while the item is closed, and opening it builds the new grid. load_page
    // has to come after that, because it writes into the new grid's image.
    set_item_word(form, sitem::fm01, grid_item_data::layout_id, static_cast<int16_t>(archive.page));
    (void)FMSendItemMessage(window, form, sitem::fm01, WOpen, 0, 0);
    load_page(form, archive);
    (void)FMMoveFocus(window, form, sitem::fm01, 1);
}

void show_chooser(WindowId window, FormRecord* form)
{
    const ExtraSelection& s = window_state().working;
    (void)FMSendItemMessage(window, form, sitem::quar, WClose, 0, 0);
    set_item_word(form, sitem::quar, popup_item_data::menu_number, static_cast<uint16_t>(s.menu));
    (void)FMSendItemMessage(window, form, sitem::quar, WOpen, 0, 0);
    // The popup counts its entries from 1, current from 0.
    set_control_value(window, form, sitem::quar, static_cast<uint32_t>(s.current + 1));
    // With one archive there is nothing to choose.
    enable_item(window, form, sitem::quar, s.archives.size() > 1);
}

void window_opened(WindowId window, FormRecord* form)
{
    // Paired with the unlock on the closed event, which restores the menus from the same state
    // whether the window was confirmed or cancelled.
    lock_menus_except_comp(window_state().menus);
    show_chooser(window, form);
    show_archive(window, form);
    restore_arrow_cursor(1);
}

void archive_chosen(WindowId window, FormRecord* form)
{
    ExtraSelection& s = window_state().working;
    int32_t chosen = static_cast<int32_t>(control_value(form, sitem::quar)) - 1;
    // Entry 0 becomes -1 and is refused here with any entry beyond the archives; choosing the
    // archive already shown changes nothing.
    if (chosen < 0 || chosen >= static_cast<int32_t>(s.archives.size()) || chosen == s.current)
        return;
    // Saved before current moves on, or the texts on screen would be lost when the next page
    // replaces them.
    save_page(form, s.archives[static_cast<size_t>(s.current)]);
    s.current = chosen;
    show_archive(window, form);
}

// The symbol goes after the last character written in the field with the caret, when there is room.
void append_symbol(WindowId window, FormRecord* form, int32_t button)
{
    // The order is that of the buttons: button 1 writes "<" and button 8 the backslash of a range.
    // They are the characters piece_condition looks for.
    static constexpr std::string_view symbols = "<[>]=!&\\";
    FieldGrid* grid = FMGetItemGrid(form, sitem::fm01);
    int32_t field = grid ? GRGetCurrentFieldIndex(grid) : -1;
    if (field < 0 || button < 1 || button > static_cast<int32_t>(symbols.size()))
        return;
    (void)FMSendItemMessage(window, form, sitem::fm01, WEndaccept, 0, 0);
    SelectionArchive& archive =
        window_state().working.archives[static_cast<size_t>(window_state().working.current)];
    // The whole page is read back before the change, so that load_page does not put older texts
    // over what was just typed.
    save_page(form, archive);
    if (static_cast<size_t>(field) < archive.texts.size()) {
        std::string& text = archive.texts[static_cast<size_t>(field)];
        // In "100" followed by blanks the symbol goes to position 3. A text without trailing
        // blanks has no room and stays as it is.
        size_t end = trimmed(text).size();
        if (end < text.size())
            text[end] = symbols[static_cast<size_t>(button - 1)];
        load_page(form, archive);
    }
    (void)FMSendItemMessage(window, form, sitem::fm01, WMFORM_MSG_GOTO_FIELD, field + 1, 0);
}

void confirmed()
{
    ExtraSelection& s = window_state().working;
    if (FormRecord* form = member_form(extra_selections_member))
        save_page(form, s.archives[static_cast<size_t>(s.current)]);
    // Compiled before it is stored, because the reports look at the compiled conditions of the
    // stored copy.
    compile_selection_conditions(s);
    (void)store_extra_selection(s);
    (void)close_wcda_window(extra_selections_member);
}

void button_pressed(Param button)
{
    if (button == item::extra_selections::conf_button)
        confirmed();
    else if (button == item::extra_selections::annu_button)
        (void)close_wcda_window(extra_selections_member);
}

int32_t extra_selection_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                             Param p2)
{
    switch (event) {
    case form_event_opened:
        window_opened(window, form);
        return 0;
    case form_event_action:
        if (control == sitem::quar)
            archive_chosen(window, form);
        else if (control == sitem::symb)
            append_symbol(window, form, static_cast<int32_t>(p2));
        else if (control == sitem::buts)
            button_pressed(p2);
        return 0;
    case form_event_closed:
        unlock_menus(window_state().menus);
        return 0;
    default:
        return 0;
    }
}

} // namespace

void init_extra_selections()
{
    selections().clear();
}

void free_extra_selections()
{
    selections().clear();
    // Clearing keeps the list's memory for reuse; this asks for its release as well.
    selections().shrink_to_fit();
}

// Answers the new entry's index, or -1 when the report has no kind. An earlier entry for the same
// report is not replaced but hidden until the new one is dropped.
int32_t add_extra_selection(Tag report, uint32_t variant)
{
    int32_t number = kind_of(report, variant);
    auto kind =
        std::find_if(kinds().begin(), kinds().end(), [&](const Kind& k) { return k.number == number; });
    if (kind == kinds().end())
        return -1;
    ExtraSelection selection{report, 0, kind->menu, {}, {}};
    for (Tag archive : kind->archives)
        selection.archives.push_back(blank_archive(archive));
    selections().push_back(std::move(selection));
    return static_cast<int32_t>(selections().size()) - 1;
}

int32_t find_extra_selection(Tag report, ExtraSelection* out)
{
    int32_t at = position_of(report);
    // A caller that wants just the position passes null; when nothing is found, out is left
    // untouched.
    if (at >= 0 && out)
        *out = selections()[static_cast<size_t>(at)];
    return at;
}

int32_t store_extra_selection(const ExtraSelection& selection)
{
    int32_t at = position_of(selection.report);
    // Replaces an existing entry and does not add one: for an unknown report it answers -1 and
    // stores nothing.
    if (at >= 0)
        selections()[static_cast<size_t>(at)] = selection;
    return at;
}

int32_t drop_extra_selection(Tag report)
{
    int32_t at = position_of(report);
    if (at < 0)
        return -1;
    // The entries behind it move down by one, so indexes answered earlier may no longer hold.
    selections().erase(selections().begin() + at);
    return 0;
}

Result open_extra_selection(Tag report)
{
    // The working copy must be filled before the window opens, since window_opened reads its menu
    // and archives.
    if (find_extra_selection(report, &window_state().working) < 0)
        return GEN_ERR_NOT_FOUND;
    return open_member_window(extra_selections_member, window::extra_selections);
}

bool has_extra_conditions(Tag report)
{
    int32_t at = position_of(report);
    // Texts typed but not yet compiled do not count.
    return at >= 0 && !selections()[static_cast<size_t>(at)].compiled.archives.empty();
}

std::optional<std::vector<uint8_t>> compile_extra_selection(Tag report)
{
    ExtraSelection selection;
    // No entry and an entry without conditions give the same answer, so the caller need not tell
    // them apart.
    if (find_extra_selection(report, &selection) < 0 || selection.compiled.archives.empty())
        return std::nullopt;
    return business::write_selection_filter(selection.compiled);
}

int32_t count_selection_conditions(Tag archive, std::span<const uint8_t> filter)
{
    std::optional<business::SelectionFilter> read = business::read_selection_filter(filter);
    // A filter that cannot be read counts as having no conditions.
    if (!read)
        return 0;
    for (const business::ArchiveConditions& a : read->archives)
        if (a.archive == archive)
            return static_cast<int32_t>(a.conditions.size());
    return 0;
}

void compile_selection_conditions(ExtraSelection& selection)
{
    // Starts from nothing, so compiling the same selection twice does not double its conditions.
    selection.compiled = {};
    for (const SelectionArchive& archive : selection.archives) {
        business::ArchiveConditions compiled{archive.archive, {}};
        for (size_t i = 0; i < archive.fields.size() && i < archive.texts.size(); ++i) {
            std::string_view text = trimmed(archive.texts[i]);
            std::optional<FieldDesc> field = stored_field(archive.archive, archive.fields[i]);
            // Blank texts are skipped, and so are page fields that the stored archive does not
            // have.
            if (!text.empty() && field)
                add_conditions(compiled.conditions, text, tested_part(*field));
        }
        // Archives without conditions are left out, which lets an empty list mean that the
        // selection restricts nothing.
        if (!compiled.conditions.empty())
            selection.compiled.archives.push_back(std::move(compiled));
    }
}

void register_extra_selections()
{
    set_form_proc(proc_slot::extra_selections, extra_selection_proc);
}

} // namespace velto
