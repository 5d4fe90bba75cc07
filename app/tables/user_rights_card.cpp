#include "app/cards/archive_card.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_registry.h"
#include "app/cards/columns.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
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
#include <utility>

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
    std::vector<FieldOption> entries;    // of the notes, as they will be saved
    decltype(User::password) password{}; // as stored, or as newly set
    bool starred = false;                // only the password may be changed
    int32_t company = 0;
};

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

// The lists' rows come from the card's editor, which the lists carry as their user value.
const RightsEditor* editor_of(Param user)
{
    return user ? reinterpret_cast<const RightsCard*>(user)->editor.get() : nullptr;
}

int32_t rights_row_text(Param user, int32_t row, Param out, const Rect*, ListHandle)
{
    const RightsEditor* editor = editor_of(user);
    if (!editor || row < 1 || row > static_cast<int32_t>(editor->rows().size()))
        return list_no_text;
    return put_list_text(out, " " + editor->rows()[static_cast<size_t>(row - 1)].caption);
}

int32_t field_row_text(Param user, int32_t row, Param out, const Rect*, ListHandle)
{
    const RightsEditor* editor = editor_of(user);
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
void show_field_value(const RightsEditor& editor, const CardForm& card)
{
    int row = selected_row(card, control::fields_list);
    int32_t value = row >= 1 && row <= static_cast<int>(editor.fields().size())
                        ? editor.fields()[static_cast<size_t>(row - 1)].value
                        : field_standard;
    set_control_value(card.window, card.form, control::field_kind, static_cast<uint32_t>(value));
}

void show_fields(const RightsEditor& editor, const CardForm& card)
{
    send(card, control::fields_list, WSet, 0, static_cast<Param>(editor.fields().size()));
    send(card, control::fields_list, WSelect, 0, editor.fields().empty() ? 0 : 1);
    show_field_value(editor, card);
}

// An archive shows its four rights and its fields; a command its one switch.
void show_selected(const RightsEditor& editor, const CardForm& card)
{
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
        show_fields(editor, card);
}

void select_row(RightsCard& state, ArchiveDesc& desc, int row)
{
    state.editor->select(row, state.entries, archive_fields);
    if (CardForm card = card_form(desc))
        show_selected(*state.editor, card);
}

void show_rows(const RightsCard& state, ArchiveDesc& desc)
{
    CardForm card = card_form(desc);
    if (!card)
        return;
    send(card, control::rights_list, WSet, 0, static_cast<Param>(state.editor->rows().size()));
    send(card, control::rights_list, WSelect, 0, 1);
}

void enable_controls(ArchiveDesc& desc, bool rights, bool password)
{
    CardForm card = card_form(desc);
    if (!card)
        return;
    namespace form_item = item::tbpu_card;
    const std::pair<Tag, uint32_t> right_groups[] = {{control::archive_rights, form_item::aopt_all},
                                                     {control::command_right, form_item::bopt_all},
                                                     {control::field_kind, form_item::fopt_all},
                                                     {control::enable_all, form_item::xbu1_all},
                                                     {control::disable_all, form_item::xbu2_all}};
    for (auto [group, every_button] : right_groups)
        enable_buttons(card.window, card.form, group, rights ? every_button : 0);
    enable_buttons(card.window, card.form, control::password, password ? form_item::xbut_all : 0);
}

// ---- The handler

class RightsCardHandler : public ArchiveCard<User, Page>
{
public:
    CardDescription description() const override { return card_of_archive(User::tag); }

    void created(ArchiveDesc& desc, Param) override
    {
        state_ = RightsCard{};
        state_.editor = std::make_unique<RightsEditor>(rights_rows());
        if (CardForm card = card_form(desc)) {
            auto user = param_of(&state_);
            (void)set_list_item_rows(card.form, control::rights_list, rights_row_text, user);
            (void)set_list_item_rows(card.form, control::fields_list, field_row_text, user);
        }
    }

    void cleared(ArchiveDesc& desc) override
    {
        RightsCard& state = state_;
        state.editor->set_all(all_rights);
        state.editor->forget_selection();
        state.entries.clear();
        state.password = {};
        state.starred = false;
        show_rows(state, desc);
        enable_controls(desc, false, false);
    }

    void new_record(ArchiveDesc& desc, Param) override
    {
        state_.company = 0;
        enable_controls(desc, true, true);
        select_row(state_, desc, 1);
    }

    void record_shown(ArchiveDesc& desc) override
    {
        RightsCard& state = state_;
        User user = master(desc);
        state.password = user.password;
        state.starred = user.name.view().starts_with('*');
        state.editor->apply_user(user);
        Result entries_read = read_field_options(desc.record_id, state.entries);
        state.company = user_company_entry(state.entries);
        state.editor->forget_selection();
        select_row(state_, desc, 1);
        show_page_values(desc);
        // Saved without the restrictions it could not read, the user would lose them.
        if (failed(entries_read)) {
            report_read_failure(entries_read, User::tag);
            if (CardView* view = card_view_of(desc))
                set_card_lock_message(desc, *view, msg::card_part_not_read);
        }
    }

    void locked(ArchiveDesc& desc) override { enable_controls(desc, !state_.starred, true); }

    void command(ArchiveDesc& desc, Tag control, int32_t value) override;

    void before_save(ArchiveDesc& desc) override
    {
        RightsCard& state = state_;
        state.editor->store_field_rights(state.entries);
        put_option_entry(state.entries, {user_company_tag, user_page_tag, user_company_tag, state.company});
        desc.notes = field_options_notes(state.entries);
        desc.set(ADF_NOTES_CHANGED);
    }

    void form_collected(ArchiveDesc& desc) override
    {
        RightsCard& state = state_;
        User user = master(desc);
        state.editor->store_in(user);
        user.password = state.password;
        set_master(desc, user);
    }

    void closing_window(ArchiveDesc&) override { state_ = RightsCard{}; }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        std::optional<Page> typed = page == 1 ? read_page<Page>(record) : std::nullopt;
        if (!typed)
            return 0;
        if (field == UserRightsPage::tags::company)
            state_.company = typed->company;
        else if (field == UserRightsPage::tags::copy_from && typed->copy_from >= 1)
            copy_rights_of(desc, typed->copy_from);
        return 0;
    }

    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != 1)
            return;
        (void)edit_page<Page>(record, [&](Page& typed) {
            // A new user is proposed the number after the last one given, as the server has it now.
            if (desc.record_id == 0)
                if (std::optional<CommonData> common = shown_record_by_id<CommonData>(1))
                    typed.number = common->last_user_number + 1;
            typed.company = static_cast<int16_t>(state_.company);
            return Result{0};
        });
        // The first user's name is the administrator's. A user's number is its record's id, known
        // before the page shows the record's values.
        lock_card_field(desc, UserRightsPage::tags::name, desc.record_id == 1);
    }

private:
    void copy_rights_of(ArchiveDesc& desc, int32_t number);
    static void show_page_values(ArchiveDesc& desc) { redisplay_card_page(desc); }
    void set_password(ArchiveDesc& desc);

    RightsCard state_;
};

// Another user's rights and field values replace those shown; a number that is no user changes nothing,
// nor one whose record or field values cannot be read (which is told).
void RightsCardHandler::copy_rights_of(ArchiveDesc& desc, int32_t number)
{
    Result id = VDXKey2RecID(User::tag, 1, &number, sizeof number);
    db::Found<User> other = id > 0 ? db::find_by_id<User>(id) : db::Found<User>{};
    std::vector<FieldOption> copied;
    Result read = failed(id) ? id : other.error;
    if (other && succeeded(read))
        read = read_field_options(id, copied);
    if (failed(read))
        return report_read_failure(read, User::tag);
    if (!other)
        return;
    RightsCard& state = state_;
    state.editor->apply_user(*other);
    std::erase_if(copied, [](const FieldOption& e) { return e.archive == user_company_tag; });
    put_option_entry(copied, {user_company_tag, user_page_tag, user_company_tag, state.company});
    state.entries = std::move(copied);
    int row = std::max(state.editor->selected_row(), 1);
    state.editor->forget_selection();
    select_row(state_, desc, row);
    desc.set(ADF_CHANGED);
}

void RightsCardHandler::set_password(ArchiveDesc& desc)
{
    std::string typed;
    if (ask_new_password(typed) != 0)
        return;
    User user = card_master<User>(desc);
    set_user_password(user, typed);
    state_.password = user.password;
    // The header says whether the stored password is a derived key.
    desc.header.flags = user.header.flags;
    desc.set(ADF_CHANGED);
}

void RightsCardHandler::command(ArchiveDesc& desc, Tag control, int32_t value)
{
    RightsCard& state = state_;
    CardForm card = card_form(desc);
    if (!card || !state.editor)
        return;
    if (control == control::rights_list) {
        select_row(state_, desc, selected_row(card, control::rights_list));
        return;
    }
    if (control == control::fields_list) {
        show_field_value(*state.editor, card);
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
        show_selected(*state.editor, card);
    } else
        return;
    desc.set(ADF_NOTES_CHANGED);
}

} // namespace

const CardMaker declared_card::tbpu_card = made_card<RightsCardHandler>;

} // namespace velto
