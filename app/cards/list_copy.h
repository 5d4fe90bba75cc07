#pragma once
// The copy of an archive's list: a window beside it that keeps the records
// the list showed when the copy opened (its selection, else the whole
// archive), so that two places of one archive can be seen at once.

#include "app/shell/archive_desc.h"
#include "ui/forms/form.h"

#include <functional>
#include <vector>

namespace velto {

// Archives of more records than this are read under a box that can stop them.
inline constexpr int32_t copy_quietly_up_to = 100;

// The rows of a copy: the list's selection as it stands, else every record in
// the order of the list key. `step` hears each record read (from 1) and
// answers false to stop there.
std::vector<SelectionEntry> list_copy_rows(const ArchiveDesc& list, const std::function<bool(int32_t)>& step);

[[nodiscard]] Result open_list_copy(ArchiveDesc& list);

int32_t list_copy_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                       Param p2);

} // namespace velto
