#pragma once
// "Selezioni aggiuntive": free conditions on the fields of the archives a
// report reads. Each print dialog registers the selection of its report tag
// when it opens; the user writes the conditions in one page of fields per
// archive; on confirm they are compiled into a record filter that the report
// tests each record against (business/record_filter.h).
//
//     (void)add_extra_selection(Tag("STMG"));        // the dialog opens
//     open_extra_selection(Tag("STMG"));             // its button
//     std::optional<std::vector<uint8_t>> filter = compile_extra_selection(Tag("STMG"));
//     drop_extra_selection(Tag("STMG"));             // the dialog closes

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "ui/forms/form.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto {

inline constexpr int32_t extra_selections_member = 183;
inline constexpr size_t condition_text_size = 50;

// The conditions written for one archive: a text of 50 characters per field of its page.
struct SelectionArchive
{
    Tag archive;
    int32_t page = 0;               // the grid of its fields
    std::vector<Tag> fields;        // in the order of the page
    std::vector<std::string> texts; // blank-filled, one a field
};

struct ExtraSelection
{
    Tag report;
    int32_t current = 0; // the archive shown, from 0
    int32_t menu = 0;    // the chooser's archives
    std::vector<SelectionArchive> archives;
    business::SelectionFilter compiled; // the archives that hold conditions
};

void init_extra_selections();
void free_extra_selections();
// The selection of the report's kind with no conditions, appended: its
// position, or -1 when the tag gives no kind. The variant is a number for
// `VARC`, `ARMG` and `ARCO`, an archive tag's value for `FIND` and `IEXP`.
int32_t add_extra_selection(Tag report, uint32_t variant = 0);
// A copy of the report's selection (the last one, when two have its tag) and its position; -1 for none.
int32_t find_extra_selection(Tag report, ExtraSelection* out);
int32_t store_extra_selection(const ExtraSelection& selection);
// 0, or -1 when the report has none.
int32_t drop_extra_selection(Tag report);
// "Selezioni aggiuntive" on a working copy of the report's selection.
[[nodiscard]] Result open_extra_selection(Tag report);
// Whether the report's selection holds conditions: its dialog shows so.
bool has_extra_conditions(Tag report);
// The stored filter of the report's selection; none while it holds no condition.
std::optional<std::vector<uint8_t>> compile_extra_selection(Tag report);
// How many conditions the filter holds for the archive.
int32_t count_selection_conditions(Tag archive, std::span<const uint8_t> filter);

// The conditions of the texts, archive after archive, each field in page order.
void compile_selection_conditions(ExtraSelection& selection);

void register_extra_selections();

} // namespace velto
