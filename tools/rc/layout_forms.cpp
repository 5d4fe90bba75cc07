// Forms, windows, control lists and members: what they name must exist,
// numbers are taken once, and each form's items are stacked top-down with
// the button bar in the bottom-right corner.
#include "layout_forms.h"

#include "archive_cards.h"
#include "platform/core/text.h"

#include <algorithm>

namespace velto::rc {

namespace {

// Counts characters, not bytes, so an accented letter is as wide as any other. The 24 pixels are
// room around the text: 7 characters give 49 + 24 = 73 and fall back to the minimum of 80, while
// 10 give 70 + 24 = 94.
int text_button_width(const ButtonSource& b)
{
    return std::max(button::min_width, static_cast<int>(utf8_length(b.text)) * metrics::char_width + 24);
}

} // namespace

// The index matters only with fit, where it must name an existing button. Otherwise the widest
// text sets one width for the whole group, so changing one text can move every button after the
// first.
int button_width(const ItemSource& item, size_t index)
{
    if (item.fit)
        return text_button_width(item.buttons[index]);
    int width = button::min_width;
    for (const ButtonSource& b : item.buttons)
        width = std::max(width, text_button_width(b));
    return width;
}

// Adds up the buttons to the left and a spacing after each. An index equal to the number of
// buttons is allowed, since only buttons before it are read; buttons_width relies on that.
int button_left(const ItemSource& item, size_t index)
{
    int left = 0;
    for (size_t i = 0; i < index; ++i)
        left += button_width(item, i) + button::spacing;
    return left;
}

// Asks for the left edge of a button one past the last and takes off the spacing that follows the
// real last one: three buttons of 80 give 3 * 88 - 8 = 256. The empty case is apart because it
// would come out as -8.
int buttons_width(const ItemSource& item)
{
    return item.buttons.empty() ? 0 : button_left(item, item.buttons.size()) - button::spacing;
}

namespace {

// A number or a name used twice in one kind of resource.
class Taken
{
public:
    // Keeps a reference to the diagnostics, which must outlive this object. Use one object per
    // kind of resource, so that a form and a window may share a number or a name.
    Taken(std::string kind, Diagnostics& diagnostics) : kind_(std::move(kind)), diagnostics_(diagnostics) {}
    void add(int number, const std::string& name, Where where)
    {
        // emplace leaves an existing entry alone, so a third use of a number is also reported
        // against the first place it was declared.
        if (auto [at, added] = numbers_.emplace(number, where); !added)
            diagnostics_.error(where, kind_ + " " + std::to_string(number) + " is declared twice; first at " +
                                          *at->second.file + ":" + std::to_string(at->second.line));
        // Checked apart from the number, so one declaration can get both errors. An empty name may
        // repeat: it means the resource has none.
        if (auto [at, added] = names_.emplace(name, where); !added && !name.empty())
            diagnostics_.error(where, "the " + kind_ + " name " + name + " is declared twice");
    }

private:
    std::string kind_;
    Diagnostics& diagnostics_;
    std::map<int, Where> numbers_;
    std::map<std::string, Where> names_;
};

int text_width(std::string_view text)
{
    return static_cast<int>(utf8_length(text)) * metrics::char_width;
}

// The prompts of an item share one column, as wide as the longest needs: prompts of 5 and 8
// characters give 8 * 7 + 6 = 62. An empty prompt asks for no label gap either, so an item without
// prompts gets 0.
int prompt_width(const ItemSource& item)
{
    int width = 0;
    for (const EditFieldSource& f : item.fields)
        width = std::max(width, f.prompt.empty() ? 0 : text_width(f.prompt) + metrics::label_gap);
    return width;
}

// What an item takes when nothing pins it: {width, height}; a width of 0
// stretches it to the form's right margin.
std::pair<int, int> natural_size(const ItemSource& item)
{
    using namespace metrics;
    // Widest value among the fields of a text item; the other kinds leave it at 0.
    int n = 0;
    switch (item.kind) {
    case ItemKind::grid:
        // The layout is null when resolve_names found no such grid. That error is already
        // reported, so an empty size lets the rest of the form be checked.
        return item.layout ? std::pair{item.layout->width, item.layout->height} : std::pair{0, 0};
    case ItemKind::text:
        // A text the program writes takes the whole line.
        return {item.bound ? 0 : text_width(item.text) + 8, pitch + 4};
    case ItemKind::edit:
        // A field of 10 characters needs (10 + 1) * 7 - 3 = 74 pixels, and 4 more here. With a
        // prompt column of 62 the item is 140 wide; two such fields make it 48 high.
        for (const EditFieldSource& f : item.fields)
            n = std::max(n, value_width(f.length) + 4);
        return {prompt_width(item) + n, static_cast<int>(item.fields.size()) * edit_pitch};
    case ItemKind::popup:
        return {text_width(item.text) + 160, 20};
    case ItemKind::list:
        // The heads count as one more row, and a list with no row count still gets room for one.
        // With heads, 5 rows of 17 pixels take 17 + 85 + 2 = 104.
        return {0, (item.heads ? item.row_height : 0) + std::max(item.rows, 1) * item.row_height + 2};
    case ItemKind::gauge:
        return {0, 16};
    default:
        return {0, 0};
    }
}

// Writes its results into the items and forms themselves. Grids must have their final width and
// height before lay_out runs, because an unpinned grid item takes its size from them.
class FormLayout
{
public:
    FormLayout(Forms& forms, const MenuSources& menus, Diagnostics& diagnostics)
        : forms_(forms), menus_(menus), diagnostics_(diagnostics)
    {}

    // Tags and flow start afresh for each form. Within an item the order counts: names are
    // resolved before placing, because natural_size reads the grid that resolve_names finds.
    void lay_out(FormSource& form)
    {
        std::set<std::string> tags;
        Flow flow;
        for (ItemSource& item : form.items) {
            check_tags(item, tags);
            resolve_names(item);
            place(item, flow);
            // The mark goes on the grid itself, so it holds for every item that shows the same
            // grid.
            if (item.scrolls && item.layout)
                item.layout->scrolled = true;
            // A right edge of 0 or less is measured from the window's own right side, so it cannot
            // say how wide the form must be.
            flow.right = std::max(flow.right, item.placed[2] > 0 ? item.placed[2] : 0);
            // The next item starts 4 pixels under the lowest bottom so far: a text line at 8 is 21
            // high, ends at 29, and the next begins at 33. Pinned items push the flow down too,
            // but a bottom measured from the window's lower edge does not.
            if (item.placed[3] > 0 && !item.bar)
                flow.y = std::max(flow.y, item.placed[3] + metrics::margin / 2);
            flow.before = &item;
        }
        form.width = std::max(flow.right + metrics::margin, min_form_width);
        // flow.bar is 0 without a button bar and 38 with one, so a form with only that text line
        // is 33 + 4 = 37 high, or 75 with a bar.
        form.height = flow.y + metrics::margin / 2 + flow.bar;
        assign_record(form);
    }

private:
    static constexpr int min_form_width = 200;

    // Items go top-down; the bar takes the bottom of the window.
    struct Flow
    {
        // y is the top of the next flowing item, right the furthest right edge met so far, and bar
        // the height kept free at the bottom.
        int y = metrics::margin, right = 0, bar = 0;
        const ItemSource* before = nullptr;
    };

    // The order of the cases is the rule: a rectangle of its own wins over everything, then come
    // the bar and the scroll bar beside its neighbour. A scroll bar whose neighbour is missing or
    // stretches to the right margin falls through to the error, as there is no fixed edge to stand
    // against.
    void place(ItemSource& item, Flow& flow)
    {
        if (item.rect) {
            item.placed = *item.rect;
            // A pinned grid is always marked as scrolling, whether or not it would fit its
            // rectangle.
            item.scrolls = item.kind == ItemKind::grid;
        } else if (item.kind == ItemKind::buttons && item.bar) {
            place_bar(item, flow);
        } else if (item.kind == ItemKind::scroll && flow.before && flow.before->placed[2] > 0) {
            // Beside the item before it, which it scrolls: against a table's last column, in its margin.
            const auto& b = flow.before->placed;
            // A table's width includes a margin after its last column, and the bar moves into it:
            // a table ending at 308 gets its bar from 302 to 318. A pinned table's right edge is
            // the rectangle's, so the bar starts exactly there.
            bool table = flow.before->layout && flow.before->layout->repeated() && !flow.before->rect;
            int left = table ? b[2] - metrics::margin + 2 : b[2];
            item.placed = {left, b[1], left + metrics::scroll_width, b[3]};
        } else if (item.kind == ItemKind::buttons || item.kind == ItemKind::areas ||
                   item.kind == ItemKind::scroll || item.kind == ItemKind::frame ||
                   item.kind == ItemKind::view) {
            diagnostics_.error(item.where, item.kind == ItemKind::buttons
                                               ? "buttons stand in the bar, or at a rectangle of their own"
                                               : "the item needs its rectangle: at L T R B");
        } else {
            place_below(item, flow);
        }
    }

    static void place_bar(ItemSource& item, Flow& flow)
    {
        using metrics::margin;
        int width = buttons_width(item);
        // All four edges are negative, counted from the right and bottom of the window, so the bar
        // stays in its corner whatever the window's size. Buttons 256 wide give -264, -30, -8, -8.
        item.placed = {-width - margin, -button::height - margin, -margin, -margin};
        flow.bar = button::height + 2 * margin;
        // The bar's own right edge is negative and ignored by lay_out, so its width has to be
        // entered here or a long bar could stick out of a narrow form.
        flow.right = std::max(flow.right, width + margin); // a margin on its left too
    }

    // A grid taller than a screen's room scrolls inside its item.
    static void place_below(ItemSource& item, const Flow& flow)
    {
        using metrics::margin;
        auto [width, height] = natural_size(item);
        // The cap keeps the form within the window limit: a lone grid of 420 from y 8 ends at 428,
        // and with the bar the form is 428 + 4 + 4 + 38 = 474 high, under 510. The width grows by
        // 20 for the scroll bar, so that it does not cover the fields.
        if (item.kind == ItemKind::grid && height > metrics::max_grid_height) {
            height = metrics::max_grid_height;
            width += metrics::scroll_width + margin / 2;
            item.scrolls = true;
        }
        item.placed = {margin, flow.y, width ? margin + width : -margin, flow.y + height};
    }

    // Items, buttons and text fields share one set of tags per form. A button may carry the tag of
    // its own item, but not that of any other item, button or field.
    void check_tags(const ItemSource& item, std::set<std::string>& tags)
    {
        if (!tags.insert(item.tag).second)
            diagnostics_.error(item.where, "the tag " + item.tag + " is given to two items of the form");
        for (const ButtonSource& b : item.buttons)
            if (b.tag != item.tag && !tags.insert(b.tag).second)
                diagnostics_.error(b.where, "the tag " + b.tag + " is given to two items of the form");
        for (const EditFieldSource& f : item.fields)
            if (!tags.insert(f.tag).second)
                diagnostics_.error(f.where, "the tag " + f.tag + " is given to two items of the form");
    }

    void resolve_menu(ItemSource& item)
    {
        for (const MenuSource& menu : menus_.menus)
            if (!menu.is_list && menu.name == item.menu_name)
                item.menu = menu.number;
        // A number of 0 after the search counts as not found. Menus marked as lists are passed
        // over, so naming one ends here as well.
        if (item.menu == 0)
            diagnostics_.error(item.where, "unknown menu '" + item.menu_name + "'");
    }

    void resolve_names(ItemSource& item)
    {
        if (!item.menu_name.empty())
            resolve_menu(item);
        // Stores plain pointers into the grids and control lists of forms_, which must stay where
        // they are for as long as the items are used.
        if (item.kind == ItemKind::grid) {
            for (const auto& grid : forms_.grids)
                if (grid->name == item.grid)
                    item.layout = grid.get();
            if (!item.layout)
                diagnostics_.error(item.where, "unknown grid '" + item.grid + "'");
        }
        if (item.controls.empty())
            return;
        for (const ControlListSource& list : forms_.lists)
            if (list.name == item.controls)
                item.control_list = &list;
        if (!item.control_list)
            diagnostics_.error(item.where, "unknown control list '" + item.controls + "'");
        if (item.kind != ItemKind::buttons && item.kind != ItemKind::popup)
            diagnostics_.error(item.where, "only buttons and popups apply a control list");
    }

    // Bytes of the record buffer a data-bound item keeps its values in.
    static int bound_size(const ItemSource& item)
    {
        // Must agree with what assign_record hands out: for text fields the total here equals the
        // sum of the offsets' steps. A size of 0 means that the item cannot be bound.
        int size = 0;
        switch (item.kind) {
        case ItemKind::edit:
            for (const EditFieldSource& f : item.fields)
                size += f.length;
            return size;
        case ItemKind::popup:
            return 10; // chosen entry, disabled, enabled entries, chosen entries
        case ItemKind::buttons:
            return item.style.empty() ? 0 : 8; // the buttons set, the buttons enabled
        case ItemKind::list:
            return 8; // rows, selected row
        case ItemKind::scroll:
            return 6; // value, enabled
        case ItemKind::text:
            return 256; // a line the program writes, such as the help of the field being typed
        default:
            return 0;
        }
    }

    // Each grid keeps its grid's pointer in the record buffer, 8 bytes of its
    // own; data-bound items keep their values after them.
    void assign_record(FormSource& form)
    {
        // Slots taken so far with their items, kept so that an overlap can name the other item.
        std::vector<std::pair<int, const ItemSource*>> used;
        int next = 0;
        for (ItemSource& item : form.items) {
            if (item.kind != ItemKind::grid)
                continue;
            // Without a slot of its own, a grid goes after the highest one used so far: a slot
            // pinned at 16 sends the next grid to 24.
            if (!item.slot)
                item.slot = next;
            // Two 8-byte ranges overlap when each starts before the other ends: 0 and 4 clash, 0
            // and 8 only touch. Automatic slots are compared too, since a later pinned slot can
            // land on one.
            for (const auto& [at, other] : used)
                if (*item.slot < at + 8 && at < *item.slot + 8)
                    diagnostics_.error(item.where, "the slot at " + std::to_string(*item.slot) +
                                                       " overlaps " + other->tag + "'s at " +
                                                       std::to_string(at));
            used.emplace_back(*item.slot, &item);
            next = std::max(next, *item.slot + 8);
        }
        // A second pass, because next is past every grid's slot only once all grids have been
        // seen.
        for (ItemSource& item : form.items) {
            if (!item.bound)
                continue;
            if (bound_size(item) == 0) {
                diagnostics_.error(item.where,
                                   "only texts, text fields, popups, check or radio buttons, lists "
                                   "and scroll bars keep their values in the record");
                continue;
            }
            item.record_offset = next;
            // Each text field gets its own place inside the item's share: lengths 10 and 5 from
            // offset 16 stand at 16 and 26, and the next item starts at 31.
            for (EditFieldSource& field : item.fields) {
                field.offset = next;
                next += field.length;
            }
            next = item.record_offset + bound_size(item);
        }
        // A declared size wins and may leave spare room at the end; without one the buffer ends
        // right after the last value.
        form.record = form.record_size.value_or(next);
        if (form.record < next)
            diagnostics_.error(form.where,
                               "the record buffer of " + std::to_string(form.record) +
                                   " bytes has no room for what its items keep there, which ends at " +
                                   std::to_string(next));
    }

    Forms& forms_;
    const MenuSources& menus_;
    Diagnostics& diagnostics_;
};

// Returns a pointer into forms.forms, or null when no form has the name; windows and control lists
// report that themselves.
const FormSource* form_named(const Forms& forms, const std::string& name)
{
    for (const FormSource& form : forms.forms)
        if (form.name == name)
            return &form;
    return nullptr;
}

// Only items hear messages: a button or a text field is reached through its item.
bool form_has_item(const FormSource& form, const std::string& tag)
{
    return std::any_of(form.items.begin(), form.items.end(),
                       [&](const ItemSource& item) { return item.tag == tag; });
}

// Without its form there is nothing to compare the tags with, so an unknown form ends the check
// with a single error.
void check_control_list(const Forms& forms, const ControlListSource& list, Diagnostics& diagnostics)
{
    const FormSource* form = form_named(forms, list.form);
    if (!form)
        return diagnostics.error(list.where, "unknown form '" + list.form + "'");
    for (const auto& group : list.groups)
        for (const ControlRecordSource& record : group)
            for (const std::string& tag : record.items)
                if (!form_has_item(*form, tag))
                    diagnostics.error(record.where, "the form " + form->name + " has no item " + tag);
}

// Parents follow from indentation; numbers are pinned and must not repeat.
void resolve_members(MemberTableSource& table, Diagnostics& diagnostics)
{
    // The chain of members from the root down to the last one read. Cutting it to the new member's
    // depth leaves its parent at the end: members 1, 2, 3 at depths 0, 1, 1 give 2 and 3 the
    // parent 1. A member at depth 0 gets parent 0.
    std::vector<int> open;
    std::set<int> numbers;
    for (MemberSource& member : table.members) {
        open.resize(static_cast<size_t>(member.depth));
        member.parent = open.empty() ? 0 : open.back();
        open.push_back(member.number);
        if (!numbers.insert(member.number).second)
            diagnostics.error(member.where, "member " + std::to_string(member.number) + " is declared twice");
    }
    if (!table.members.empty() && table.members.front().number != 1)
        diagnostics.error(table.members.front().where, "the root of the member table is member 1");
}

// A size given by the window wins over its form's. Without one, resolved must not be null and the
// form must already be laid out.
std::pair<int, int> window_size(const WindowSource& window)
{
    return window.size ? std::pair{window.size->x, window.size->y}
                       : std::pair{window.resolved->width, window.resolved->height};
}

// Every window opens whole on the desktop of the smallest screen, its far buttons within reach.
void check_window_fits(const WindowSource& window, Diagnostics& diagnostics)
{
    auto [width, height] = window_size(window);
    auto past = [&](int size, const char* across, int most, const char* screen) {
        diagnostics.error(window.where, "window " + std::to_string(window.number) + " is " +
                                            std::to_string(size) + " pixels " + across + ", past the " +
                                            std::to_string(most) + " that the desktop of " + screen +
                                            " gives it");
    };
    // The limits themselves are allowed: 788 wide passes, 789 does not. Width and height are
    // checked apart, so a window can get both errors.
    if (width > metrics::max_window_width)
        past(width, "wide", metrics::max_window_width, "an 800-pixel screen");
    if (height > metrics::max_window_height)
        past(height, "high", metrics::max_window_height, "an 800 by 600 screen");
}

// A grid's fields or columns must fit the place that the window gives it, though the margin after the last
// one may go. A page taller than its place scrolls, and its bar takes room too. A rows grid that scrolls
// sideways may be wider, but its rows and the bar under them must fit the item's height, so that it never
// scrolls both ways.
void check_grids_fit(const WindowSource& window, Diagnostics& diagnostics)
{
    auto [width, height] = window_size(window);
    // Turns a rectangle's edge into a distance from the left or top: in a window 400 wide, -8
    // becomes 392, while 0 stays 0.
    auto edge = [](int x, int whole) { return x < 0 ? whole + x : x; };
    for (const ItemSource& item : window.resolved->items) {
        if (item.kind != ItemKind::grid || !item.layout)
            continue;
        const Grid& grid = *item.layout;
        if (grid.sideways && !item.rect) {
            diagnostics.error(item.where, "the grid " + item.tag +
                                              " scrolls sideways: it needs its rectangle, at L T R B");
            continue;
        }
        if (!item.rect)
            continue;
        const auto& rect = *item.rect;
        if (grid.sideways) {
            // With T 8 and B -38 in a window 400 high the place is 362 - 8 = 354. Rows of 340 need
            // 340 + 16 = 356 with the bar and are refused.
            int tall = edge(rect[3], height) - edge(rect[1], height);
            if (grid.height + metrics::scroll_width > tall)
                diagnostics.error(item.where, "the rows of " + item.tag + " and the bar under them are " +
                                                  std::to_string(grid.height + metrics::scroll_width) +
                                                  " pixels high, past the " + std::to_string(tall) +
                                                  " that window " + std::to_string(window.number) +
                                                  " gives them");
            continue;
        }
        int place = edge(rect[2], width) - edge(rect[0], width);
        // A page too high for its place loses 16 pixels of width to the vertical bar. In a place
        // of 384, a page 380 wide needs 372 and fits, but once it scrolls only 368 are left and it
        // is refused.
        if (!grid.repeated() && grid.height > edge(rect[3], height) - edge(rect[1], height))
            place -= metrics::scroll_width;
        int needed = grid.width - metrics::margin;
        if (needed > place)
            diagnostics.error(item.where,
                              std::string(grid.repeated() ? "the columns of " : "the fields of ") + item.tag +
                                  " are " + std::to_string(needed) + " pixels wide, past the " +
                                  std::to_string(place) + " that window " + std::to_string(window.number) +
                                  " gives them");
    }
}

} // namespace

// Forms are laid out before windows are looked at, because the window checks read the forms' sizes
// and the grids found for their items.
void compile_templates(Build& build, Diagnostics& diagnostics)
{
    Forms& forms = forms_of(build);
    Taken form_numbers("form", diagnostics), window_numbers("window", diagnostics),
        list_numbers("control list", diagnostics);
    FormLayout layout(forms, build.menus, diagnostics);
    for (FormSource& form : forms.forms) {
        form_numbers.add(form.number, form.name, form.where);
        layout.lay_out(form);
    }
    for (WindowSource& window : forms.windows) {
        window_numbers.add(window.number, window.name, window.where);
        window.resolved = form_named(forms, window.form);
        // The reader takes 64 bytes of title, its NUL among them.
        if (utf8_to_cp1252(window.title).size() > 63)
            diagnostics.error(window.where, "the title has " + std::to_string(utf8_length(window.title)) +
                                                " characters; a window's title holds 63");
        // The comma keeps both checks under the else; each follows window.resolved and needs it
        // set.
        if (!window.resolved)
            diagnostics.error(window.where, "unknown form '" + window.form + "'");
        else
            check_grids_fit(window, diagnostics), check_window_fits(window, diagnostics);
    }
    for (const ControlListSource& list : forms.lists) {
        list_numbers.add(list.number, list.name, list.where);
        check_control_list(forms, list, diagnostics);
    }
    for (MemberTableSource& table : forms.members)
        resolve_members(table, diagnostics);
}

// Errors are gathered through all the steps up to the templates, and only then decide whether
// anything is written, so one run reports as much as it can.
void compile_forms(Build& build, Diagnostics& diagnostics)
{
    if (!build.forms)
        return;
    Forms& forms = *build.forms;
    expand_archive_cards(build, diagnostics);
    resolve_procedure_slots(forms, diagnostics);
    PoolWriter& pool = pool_of(build);
    GridResolver grids(build, diagnostics, pool);
    Taken grid_numbers("grid", diagnostics);
    // Grids come before forms, which size their items by them. Once there is an error, resolve
    // leaves further grids unplaced, so sizes after that may not be final.
    for (auto& grid : forms.grids) {
        grid_numbers.add(grid->number, grid->name, grid->where);
        grids.resolve(*grid);
    }
    compile_templates(build, diagnostics);
    // Any error stops here, before the first blob is added, so the writers below work on names
    // that were found.
    if (diagnostics.errors())
        return;
    // May add rules to the pool, so it has to run before the pool's bytes are copied below.
    grids.resolve_list_columns();
    // A new pool already holds one empty word of 2 bytes, so more than 2 means that a rule was
    // written. With a grid the pool is kept even if it holds no rule.
    if (!forms.grids.empty() || (!forms.forms.empty() && pool.bytes().size() > 2))
        forms.pool = pool.bytes();
    // Each blob is named by its number after a "#", such as "#12". Grids go out under "FORM",
    // while the forms that hold them go under "WMDE".
    auto blob = [&](Where where, const char* type, int number, std::string bytes) {
        build.blobs.push_back({where, type, "#" + std::to_string(number), std::move(bytes)});
    };
    for (const auto& grid : forms.grids)
        blob(grid->where, "FORM", grid->number, grid_bytes(*grid));
    for (const FormSource& form : forms.forms)
        blob(form.where, "WMDE", form.number, form_bytes(form, forms));
    for (const WindowSource& window : forms.windows)
        blob(window.where, "WCDA", window.number, window_bytes(window));
    for (const ControlListSource& list : forms.lists)
        blob(list.where, "WMCL", list.number, control_list_bytes(list));
    for (const MemberTableSource& table : forms.members)
        blob(table.where, "MEMB", table.number, member_table_bytes(table));
    // The pool has no place in the sources, so it borrows that of the first grid, or of the first
    // form when there are no grids; the condition under which it was copied ensures that one of
    // them exists.
    if (!forms.pool.empty())
        blob(forms.grids.empty() ? forms.forms.front().where : forms.grids.front()->where, "pool", 0,
             forms.pool);
}

} // namespace velto::rc
