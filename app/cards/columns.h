#pragma once
// The columns of the list windows: each field of an archive's record, every
// element of an array and every repetition of a repeated group, named by its
// caption in the card descriptions; the columns each archive shows, kept in
// the column settings between runs; and the chooser that edits them.

#include "app/shell/archive_desc.h"
#include "app/shell/import_outcome.h"
#include "resources/cards/columns.h"
#include "storage/keystore/store.h"
#include "ui/forms/form.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velto {

// The key store the card descriptions are read from: the data dictionary's,
// unless one is put here in its place. Null: none can be opened.
SDStore*& card_descriptions_store();
SDStore* card_descriptions_source();

// A field's path: {field}, {field, element}, {group, repetition, field} or
// {group, repetition, field, element}; elements and repetitions from 1.
CardDescPath card_desc_path(Tag field, int32_t element, Tag group, int32_t repetition);

// One described element, its offset the element's or the repetition's.
struct DescribedField
{
    FieldDesc field;
    CardDescPath path;
    uint32_t code = 0; // the description's format word
    std::string caption;
};
using FieldVisitor = std::function<int32_t(const DescribedField&)>;

// Calls the visitor for each element of the layout that has a description:
// the sum of its answers, or the failure to open the descriptions.
[[nodiscard]] Result walk_card_fields(std::span<const FieldDesc> layout, const FieldVisitor& visit);
[[nodiscard]] Result walk_card_fields(std::span<const FieldDesc> layout, const CardDescHandle& descriptions,
                                      const FieldVisitor& visit);
// The walk that offers a list's columns: as the one above, but an amount pair is one field, named without
// its element, that shows the half of the currency amounts are shown in.
[[nodiscard]] Result walk_list_fields(std::span<const FieldDesc> layout, const FieldVisitor& visit);
// One element: the visitor's answer, or 0 without a description.
int32_t describe_field(const FieldDesc& field, int32_t element, Tag group, int32_t repetition,
                       const CardDescHandle& descriptions, const FieldVisitor& visit);
// Appends the element as a list column; counts 1.
int32_t add_field_entry(std::vector<ListColumn>& entries, const DescribedField& described);

// What a column shows of its field: an amount pair kept whole shows the half
// of the currency that amounts are shown in.
FieldDesc shown_column_field(const FieldDesc& field);
// The element of the layout a path names, its offset moved there; a pair named without its element is
// the whole pair.
std::optional<FieldDesc> locate_card_path(std::span<const FieldDesc> layout, const CardDescPath& path);
// The description of a path; none when it has no entry.
std::optional<DescribedField> find_card_description(const CardDescHandle& descriptions,
                                                    const CardDescPath& path);

// The archive's entry in the column settings; -1 when it has none.
int32_t column_settings_index(Tag archive);
// Columns the chooser never takes away.
int32_t fixed_column_count(Tag archive);
// At archive open: the columns from the settings; those whose field is no
// longer described are left out.
void build_list_columns(ArchiveDesc& desc);
// At company close, for every descriptor in turn from slot 0: the columns go
// back to the settings while slots are left.
void save_list_columns(ArchiveDesc& desc, int32_t& next_slot);

// The column chooser's working state: the archive's described fields, the
// columns being chosen and those to go back to on Cancel.
class ColumnChooser
{
public:
    // The buttons of the chooser's bar.
    enum Button
    {
        defaults_button = item::column_chooser::defa_button,
        add_button = item::column_chooser::aggi_button,
        remove_button = item::column_chooser::togl_button,
        options_button = item::column_chooser::opzi_button,
        cancel_button = item::column_chooser::esca_button,
        ok_button = item::column_chooser::ok_button,
    };

    // Walks the archive's fields when it has none yet; a failure leaves the
    // fields empty (the chooser shows none).
    explicit ColumnChooser(ArchiveDesc& desc);
    ~ColumnChooser();
    ColumnChooser(const ColumnChooser&) = delete;
    ColumnChooser& operator=(const ColumnChooser&) = delete;

    const std::vector<ListColumn>& fields() const { return desc_.fields; }
    const std::vector<ListColumn>& columns() const { return desc_.columns; }
    Result walk_result() const { return walked_; }

    void keep_fixed_columns();
    // The field (from 1) becomes the last column.
    void add_field(int32_t field);
    // The column (from 1) goes; answers the column to select next.
    int32_t remove_column(int32_t column);
    // Whether the column (from 1) may be changed or removed.
    bool editable(int32_t column) const;
    void cancel();
    // The buttons enabled while `column` is selected, a bit each from the first.
    uint32_t enabled_buttons(int32_t column) const;

private:
    ArchiveDesc& desc_;
    std::vector<ListColumn> saved_;
    Result walked_ = 0;
};

// The options of one column: its width and, for coded fields, whether the code
// or its text is shown (option 2 sets the coded option of the format word).
bool column_has_coded_option(const ListColumn& column);
int32_t column_option(const ListColumn& column);
// False, and nothing changes, for a width below 1.
bool apply_column_options(ListColumn& column, int32_t width, int32_t option);

// The chooser's window on an archive's list.
[[nodiscard]] Result open_column_chooser(ArchiveDesc& desc);
// A chooser still open on the descriptor closes before the descriptor goes.
void forget_column_chooser(const ArchiveDesc& desc);
int32_t column_chooser_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                            Param p1, Param p2);
// The options dialog on one column (from 1) of the list.
[[nodiscard]] Result open_column_options(ArchiveDesc& desc, int32_t column);
int32_t column_options_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                            Param p1, Param p2);

} // namespace velto
