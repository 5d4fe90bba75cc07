#pragma once
// What the access-rights card edits of a user: a word of rights for each
// archive and command, kept in the user's record, and an access value for
// each field of each archive with the company the user is bound to, kept as
// entries in the notes of the record (the login reads them from there).

#include "app/shell/archive_desc.h"
#include "records/user.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velto {

inline constexpr int32_t all_rights = 15;
inline constexpr int32_t field_standard = 1;
inline constexpr Tag user_company_tag{"AZIE"};
inline constexpr Tag user_page_tag{"FM01"};

// A row of the list of archives and commands.
struct RightsRow
{
    std::string caption;
    Tag tag;
    int32_t rights = all_rights;
    bool archive = false;
};

// A row of the list of the selected archive's fields.
struct FieldRightRow
{
    std::string caption;
    Tag field;
    int32_t value = field_standard;
};

// The fields of an archive, each with its caption; empty when it has none.
using FieldLister = std::function<std::vector<FieldRightRow>(Tag archive)>;

class RightsEditor
{
public:
    explicit RightsEditor(std::vector<RightsRow> rows) : rows_(std::move(rows)) {}

    const std::vector<RightsRow>& rows() const { return rows_; }
    const std::vector<FieldRightRow>& fields() const { return fields_; }
    Tag selected() const { return selected_; }
    int selected_row() const { return selected_row_; }

    void set_all(int32_t rights);
    void set_rights(int32_t rights);
    void set_field_value(int row, int32_t value);
    // The user's listed tags give their rows their words; the others keep theirs.
    void apply_user(const User& user);
    // The rows into the user's lists: at most 256, the first free tag zero.
    void store_in(User& user) const;
    // Another row chosen: the fields of the archive chosen so far go into the
    // entries first; an archive's fields are then listed with their values. A
    // command keeps the fields shown, and they are not stored for it.
    void select(int row, std::vector<FieldOption>& entries, const FieldLister& lister);
    void show_fields(const std::vector<FieldOption>& entries, const FieldLister& lister);
    // The entries of the selected archive replaced by its fields that are not standard.
    void store_field_rights(std::vector<FieldOption>& entries) const;
    // Nothing selected: the next selection stores nothing.
    void forget_selection();

private:
    bool selected_is_archive() const;

    std::vector<RightsRow> rows_;
    std::vector<FieldRightRow> fields_;
    Tag selected_;
    int selected_row_ = 0;
};

// An entry with the same archive, page and field is replaced; else it is added.
void put_option_entry(std::vector<FieldOption>& entries, const FieldOption& entry);
// The company of the user's entry {AZIE, ..., AZIE}; 0 when none.
int32_t user_company_entry(std::span<const FieldOption> entries);
// The value of the field's entry for the archive, standard when none.
int32_t field_right(std::span<const FieldOption> entries, Tag archive, Tag field);

} // namespace velto
