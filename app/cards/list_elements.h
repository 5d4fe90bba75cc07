#pragma once
// The elements of a configuration table in a list of their own: a field
// takes the chosen element's code, a card shows the chosen element.

#include "app/shell/archive_desc.h"
#include "ui/forms/form.h"

#include <functional>
#include <memory>
#include <string_view>

namespace velto {

// Who asked: a card (the element is shown in it) or a field (it takes the code).
struct ElementListCaller
{
    std::function<void(std::string_view code)> take_code; // empty: a card asked
};

// What a list of its own needs of an archive's descriptor: its columns and
// layouts, a read cache of its own, no windows and no selection.
std::unique_ptr<ArchiveDesc> list_copy_of(const ArchiveDesc& archive);

[[nodiscard]] Result open_table_element_list(Tag table, ElementListCaller caller);
int32_t table_elements_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                            Param p1, Param p2);

} // namespace velto
