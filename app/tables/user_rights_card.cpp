#include "app/tables/user_rights_card.h"

#include "app/cards/card_handler.h"
#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/cards/columns.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/menus.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "app/tables/table_card.h"
#include "app/tables/user_rights.h"
#include "database/db.h"
#include "platform/files/buffer.h"
#include "records/common_data.h"
#include "records/fixed_codes.h"
#include "resources/tables/users.h"
#include "ui/controls/list.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace velto {

namespace {

namespace control {
inline constexpr Tag rights_list{"ACTL"}, archive_rights{"AOPT"}, command_right{"BOPT"}, fields_list{"FIEL"};
inline constexpr Tag field_kind{"FOPT"}, password{"xbut"}, enable_all{"xbu1"}, disable_all{"xbu2"};
inline constexpr Tag archive_frame{"DBAC"};
} // namespace control

using Page = UserRightsPageBuffer;

// ---- The rows

// "&Banche\tCtrl+B" is shown as "Banche".
std::string plain_label(std::string label)
{
    label = label.substr(0, label.find('\t'));
    std::erase(label, '&');
    return label;
}

std::vector<RightsRow> rights_rows()
{
    std::vector<RightsRow> rows;
    for (const ArchiveWindows& windows : archive_windows())
        rows.push_back({std::string(windows.title), windows.archive, all_rights, true});
    // The fixed codes have a window of their own, and their menu item asks the table's right.
    rows.push_back({std::string(FixedCodes::caption), FixedCodes::tag, all_rights, true});
    for (Tag command : menu_command_tags()) {
        if (!command_needs_right(command))
            continue;
        // An empty menu keeps a placeholder item without a label: no command.
        std::string label = plain_label(menu_item_label(command));
        if (!label.empty())
            rows.push_back({label + " (" + command.text() + ")", command});
    }
    return rows;
}

std::vector<FieldRightRow> archive_fields(Tag archive)
{
    std::vector<FieldRightRow> fields;
    const ArchiveDesc* desc = get_archive_desc(archive);
    if (!desc)
        return fields;
    (void)walk_card_fields(desc->master_layout[0], [&](const DescribedField& described) {
        if (described.path.length == 1 && described.field.tag != Tag())
            fields.push_back({described.caption, described.field.tag, field_standard});
        return 1;
    });
    return fields;
}

// ---- The card's state: one card of users exists at a time

struct RightsCard
{
    std::unique_ptr<RightsEditor> editor;
    std::vector<FieldOption> entries; // of the notes, as they will be saved
    std::array<char, 16> password{};  // as stored, or as newly set
    bool starred = false;             // only the password may be changed
    int32_t company = 0;
};

RightsCard& rights_card()
{
    static RightsCard card;
    return card;
}

struct CardForm
{
    WindowId window = no_window;
    FormRecord* form = nullptr;
    explicit operator bool() const { return form != nullptr; }
};

CardForm card_form(const ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    return view ? CardForm{view->window_id(), view->window_form()} : CardForm{};
}

int32_t rights_row_text(Param, int32_t row, Param out, const Rect*, ListHandle)
{
    const RightsEditor* editor = rights_card().editor.get();
    if (!editor || row < 1 || row > static_cast<int32_t>(editor->rows().size()))
        return list_no_text;
    return put_list_text(out, " " + editor->rows()[static_cast<size_t>(row - 1)].caption);
}

int32_t field_row_text(Param, int32_t row, Param out, const Rect*, ListHandle)
{
    const RightsEditor* editor = rights_card().editor.get();
    if (!editor || row < 1 || row > static_cast<int32_t>(editor->fields().size()))
        return list_no_text;
    return put_list_text(out, " " + editor->fields()[static_cast<size_t>(row - 1)].caption);
}

int32_t selected_row(const CardForm& card, Tag list)
{
    return selected_list_row(card.window, card.form, list);
}

void send(const CardForm& card, Tag item, int32_t message, Param p1, Param p2)
{
    (void)FMSendItemMessage(card.window, card.form, item, message, p1, p2);
}

// The radio buttons answer 1, 2 and 4, as the field values are.
void show_field_value(const CardForm& card)
{
    const RightsEditor& editor = *rights_card().editor;
    int row = selected_row(card, control::fields_list);
    int32_t value = row >= 1 && row <= static_cast<int>(editor.fields().size())
                        ? editor.fields()[static_cast<size_t>(row - 1)].value
                        : field_standard;
    set_control_value(card.window, card.form, control::field_kind, static_cast<uint32_t>(value));
}

void show_fields(const CardForm& card)
{
    const RightsEditor& editor = *rights_card().editor;
    send(card, control::fields_list, WSet, 0, static_cast<Param>(editor.fields().size()));
    send(card, control::fields_list, WSelect, 0, editor.fields().empty() ? 0 : 1);
    show_field_value(card);
}

// An archive shows its four rights and its fields; a command its one switch.
void show_selected(const CardForm& card)
{
    const RightsEditor& editor = *rights_card().editor;
    int row = editor.selected_row();
    if (row < 1)
        return;
    const RightsRow& chosen = editor.rows()[static_cast<size_t>(row - 1)];
    send(card, control::archive_rights, chosen.archive ? WShow : WHide, 0, 0);
    send(card, control::archive_frame, chosen.archive ? WShow : WHide, 0, 0);
    send(card, control::command_right, chosen.archive ? WHide : WShow, 0, 0);
    Tag shown = chosen.archive ? control::archive_rights : control::command_right;
    set_control_value(card.window, card.form, shown, static_cast<uint32_t>(chosen.rights & all_rights));
    if (chosen.archive)
        show_fields(card);
}

void select_row(ArchiveDesc& desc, int row)
{
    RightsCard& state = rights_card();
    state.editor->select(row, state.entries, archive_fields);
    if (CardForm card = card_form(desc))
        show_selected(card);
}

void show_rows(ArchiveDesc& desc)
{
    CardForm card = card_form(desc);
    if (!card)
        return;
    send(card, control::rights_list, WSet, 0, static_cast<Param>(rights_card().editor->rows().size()));
    send(card, control::rights_list, WSelect, 0, 1);
}

void enable_controls(ArchiveDesc& desc, bool rights, bool password)
{
    CardForm card = card_form(desc);
    if (!card)
        return;
    constexpr uint32_t every_button = 0xF;
    for (Tag item : {control::archive_rights, control::command_right, control::field_kind,
                     control::enable_all, control::disable_all})
        enable_buttons(card.window, card.form, item, rights ? every_button : 0);
    enable_buttons(card.window, card.form, control::password, password ? every_button : 0);
}

// ---- The handler

class RightsCardHandler : public CardHandler
{
public:
    CardDescription description() const override
    {
        const ArchiveWindows* windows = archive_windows_of(User::tag);
        return {.list_member = windows ? windows->list_member : 0,
                .card_member = windows ? windows->card_member : 0,
                .card_window_id = window::tbpu_card,
                .sort_menu_id = 4570,
                .flags = ADF_PAGE1 | ADF_TABLE};
    }

    void created(ArchiveDesc& desc, Param) override
    {
        rights_card() = RightsCard{};
        rights_card().editor = std::make_unique<RightsEditor>(rights_rows());
        if (CardForm card = card_form(desc)) {
            (void)set_list_item_rows(card.form, control::rights_list, rights_row_text, 0);
            (void)set_list_item_rows(card.form, control::fields_list, field_row_text, 0);
        }
    }

    void cleared(ArchiveDesc& desc) override
    {
        RightsCard& state = rights_card();
        state.editor->set_all(all_rights);
        state.editor->forget_selection();
        state.entries.clear();
        state.password = {};
        state.starred = false;
        show_rows(desc);
        enable_controls(desc, false, false);
    }

    void new_record(ArchiveDesc& desc, Param) override
    {
        rights_card().company = 0;
        enable_controls(desc, true, true);
        select_row(desc, 1);
    }

    void record_shown(ArchiveDesc& desc) override
    {
        RightsCard& state = rights_card();
        User user = Card<User>(desc).master();
        std::memcpy(state.password.data(), &user.password, state.password.size());
        state.starred = user.name.view().starts_with('*');
        state.editor->apply_user(user);
        state.entries = read_entries(desc.record_id);
        state.company = user_company_entry(state.entries);
        state.editor->forget_selection();
        select_row(desc, 1);
        show_page_values(desc);
    }

    void locked(ArchiveDesc& desc) override { enable_controls(desc, !rights_card().starred, true); }

    void command(ArchiveDesc& desc, Tag control, int32_t value) override;

    void before_save(ArchiveDesc& desc) override
    {
        RightsCard& state = rights_card();
        state.editor->store_field_rights(state.entries);
        put_option_entry(state.entries, {user_company_tag, user_page_tag, user_company_tag, state.company});
        desc.notes = field_options_notes(state.entries);
        desc.set(ADF_NOTES_CHANGED);
    }

    void form_collected(ArchiveDesc& desc) override
    {
        RightsCard& state = rights_card();
        Card<User> card(desc);
        User user = card.master();
        state.editor->store_in(user);
        std::memcpy(static_cast<void*>(&user.password), state.password.data(), state.password.size());
        card.set_master(user);
    }

    void closing_window(ArchiveDesc&) override { rights_card() = RightsCard{}; }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        if (page != 1)
            return 0;
        Page typed{};
        std::memcpy(static_cast<void*>(&typed), record.data, std::min(sizeof typed, size_t{record.length}));
        if (field == UserRightsPage::tags::company)
            rights_card().company = typed.company;
        else if (field == UserRightsPage::tags::copy_from && typed.copy_from >= 1)
            copy_rights_of(desc, typed.copy_from);
        return 0;
    }

    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != 1)
            return;
        Page typed{};
        std::memcpy(static_cast<void*>(&typed), record.data, std::min(sizeof typed, size_t{record.length}));
        // A new user is proposed the number after the last one given, as the server has it now.
        if (desc.record_id == 0)
            if (db::Found<CommonData> common = db::find_by_id<CommonData>(1))
                typed.number = common->last_user_number + 1;
        typed.company = static_cast<int16_t>(rights_card().company);
        std::memcpy(record.data, &typed, std::min(sizeof typed, size_t{record.length}));
        // The first user's name is the administrator's. A user's number is its record's id, known
        // before the page shows the record's values.
        lock_table_field(desc, UserRightsPage::tags::name, desc.record_id == 1);
    }

private:
    static std::vector<FieldOption> read_entries(int32_t record_id);
    static void copy_rights_of(ArchiveDesc& desc, int32_t number);
    static void show_page_values(ArchiveDesc& desc) { redisplay_table_page(desc); }
    void set_password(ArchiveDesc& desc);
};

std::vector<FieldOption> RightsCardHandler::read_entries(int32_t record_id)
{
    if (record_id <= 0)
        return {};
    std::string key = std::to_string(record_id);
    DDSBuffer notes{};
    (void)DDSInit(&notes);
    std::string bytes;
    if (succeeded(VDXRead_Notes2(User::tag, key.data(), static_cast<int32_t>(key.size()), &notes))) {
        bytes.resize(static_cast<size_t>(std::max<int32_t>(DDSGetDataLen(&notes), 0)));
        (void)DDSReadData(&notes, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    DDSFree(&notes);
    return parse_field_options(bytes);
}

// Another user's rights and field values replace those shown; a number that is no user changes nothing.
void RightsCardHandler::copy_rights_of(ArchiveDesc& desc, int32_t number)
{
    Result id = VDXKey2RecID(User::tag, 1, &number, sizeof number);
    db::Found<User> other = id > 0 ? db::find_by_id<User>(id) : db::Found<User>{};
    if (!other)
        return;
    RightsCard& state = rights_card();
    state.editor->apply_user(*other);
    std::vector<FieldOption> copied = read_entries(id);
    std::erase_if(copied, [](const FieldOption& e) { return e.archive == user_company_tag; });
    put_option_entry(copied, {user_company_tag, user_page_tag, user_company_tag, state.company});
    state.entries = std::move(copied);
    int row = std::max(state.editor->selected_row(), 1);
    state.editor->forget_selection();
    select_row(desc, row);
    desc.set(ADF_CHANGED);
}

void RightsCardHandler::set_password(ArchiveDesc& desc)
{
    std::string typed;
    if (ask_new_password(typed) != 0)
        return;
    User user = Card<User>(desc).master();
    set_user_password(user, typed);
    RightsCard& state = rights_card();
    std::memcpy(state.password.data(), &user.password, state.password.size());
    // The header says whether the stored password is a derived key.
    desc.header.flags = user.header.flags;
    desc.set(ADF_CHANGED);
}

void RightsCardHandler::command(ArchiveDesc& desc, Tag control, int32_t value)
{
    RightsCard& state = rights_card();
    CardForm card = card_form(desc);
    if (!card || !state.editor)
        return;
    if (control == control::rights_list) {
        select_row(desc, selected_row(card, control::rights_list));
        return;
    }
    if (control == control::fields_list) {
        show_field_value(card);
        return;
    }
    if (control == control::password) {
        set_password(desc);
        return;
    }
    if (control == control::archive_rights || control == control::command_right)
        state.editor->set_rights(value);
    else if (control == control::field_kind)
        state.editor->set_field_value(selected_row(card, control::fields_list), value);
    else if (control == control::enable_all || control == control::disable_all) {
        state.editor->set_all(control == control::enable_all ? all_rights : 0);
        show_selected(card);
    } else
        return;
    desc.set(ADF_NOTES_CHANGED);
}

} // namespace

void register_user_rights_card()
{
    static RightsCardHandler handler;
    register_card_handler(User::tag, handler, User::caption);
}

} // namespace velto
