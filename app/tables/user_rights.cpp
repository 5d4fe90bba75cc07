/*
 * Edits a user's rights in two lists, one row per right and, for a selected archive, one row per
 * field. apply_user loads the rights rows from the user and store_in writes them back. Field
 * values pass through the caller's list of option entries: select first stores the fields of the
 * row being left, then reads those of the new one. Row numbers count from 1, and 0 stands for no
 * selection.
 */
#include "app/tables/user_rights.h"

#include "records/record_support.h"

#include <algorithm>

namespace velto {

namespace {

constexpr size_t listed_rights = 256;

} // namespace

void RightsEditor::set_all(int32_t rights)
{
    for (RightsRow& row : rows_)
        row.rights = rights;
}

void RightsEditor::set_rights(int32_t rights)
{
    if (selected_row_ >= 1 && selected_row_ <= static_cast<int>(rows_.size()))
        rows_[static_cast<size_t>(selected_row_ - 1)].rights = rights;
}

void RightsEditor::set_field_value(int row, int32_t value)
{
    if (row >= 1 && row <= static_cast<int>(fields_.size()))
        fields_[static_cast<size_t>(row - 1)].value = value;
}

void RightsEditor::apply_user(const User& user)
{
    const auto tags = user.right_tags;
    const auto rights = user.rights;
    // A zero tag ends the list. A tag with no row is skipped, and a row that the user's list does
    // not name keeps the rights it had.
    for (size_t i = 0; i < tags.size() && tags[i] != 0; ++i) {
        auto row = std::find_if(rows_.begin(), rows_.end(), [&](const RightsRow& r) {
            return r.tag.value == static_cast<uint32_t>(tags[i]);
        });
        if (row != rows_.end())
            row->rights = static_cast<int16_t>(rights[i]);
    }
}

void RightsEditor::store_in(User& user) const
{
    auto tags = user.right_tags;
    auto rights = user.rights;
    size_t count = std::min(rows_.size(), listed_rights);
    for (size_t i = 0; i < count; ++i) {
        tags[i] = static_cast<int32_t>(rows_[i].tag.value);
        rights[i] = static_cast<uint16_t>(rows_[i].rights);
    }
    // The closing zero keeps apply_user from reading older entries left beyond it; a count of 256
    // gets none.
    if (count < listed_rights)
        tags[count] = 0;
    user.right_tags = tags;
    user.rights = rights;
}

bool RightsEditor::selected_is_archive() const
{
    auto row =
        std::find_if(rows_.begin(), rows_.end(), [&](const RightsRow& r) { return r.tag == selected_; });
    return row != rows_.end() && row->archive;
}

void RightsEditor::store_field_rights(std::vector<FieldOption>& entries) const
{
    if (selected_ == Tag() || !selected_is_archive())
        return;
    // The archive's entries all go first, so a field set back to standard ends up with no entry,
    // which field_right reads as standard again.
    std::erase_if(entries, [&](const FieldOption& entry) { return entry.archive == selected_; });
    for (const FieldRightRow& row : fields_)
        if (row.value != field_standard)
            entries.push_back({selected_, user_page_tag, row.field, row.value});
}

void RightsEditor::select(int row, std::vector<FieldOption>& entries, const FieldLister& lister)
{
    if (row < 1 || row > static_cast<int>(rows_.size()))
        return;
    // This works from selected_ and fields_, so it has to run before either moves to the new row.
    store_field_rights(entries);
    selected_row_ = row;
    selected_ = rows_[static_cast<size_t>(row - 1)].tag;
    if (rows_[static_cast<size_t>(row - 1)].archive)
        show_fields(entries, lister);
}

void RightsEditor::show_fields(const std::vector<FieldOption>& entries, const FieldLister& lister)
{
    fields_ = lister ? lister(selected_) : std::vector<FieldRightRow>{};
    for (FieldRightRow& field : fields_)
        field.value = field_right(entries, selected_, field.field);
}

void RightsEditor::forget_selection()
{
    // With no archive selected store_field_rights does nothing, so field edits still held are not
    // stored by the next select.
    selected_ = Tag();
    selected_row_ = 0;
}

void put_option_entry(std::vector<FieldOption>& entries, const FieldOption& entry)
{
    auto same = std::find_if(entries.begin(), entries.end(), [&](const FieldOption& e) {
        return e.archive == entry.archive && e.page == entry.page && e.field == entry.field;
    });
    if (same != entries.end())
        *same = entry;
    else
        entries.push_back(entry);
}

int32_t user_company_entry(std::span<const FieldOption> entries)
{
    for (const FieldOption& entry : entries)
        if (entry.archive == user_company_tag && entry.field == user_company_tag)
            return entry.value;
    return 0;
}

int32_t field_right(std::span<const FieldOption> entries, Tag archive, Tag field)
{
    // The page is not compared, and the first match wins.
    for (const FieldOption& entry : entries)
        if (entry.archive == archive && entry.field == field)
            return entry.value;
    return field_standard;
}

} // namespace velto
