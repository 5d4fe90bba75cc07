#pragma once
// The records of an archive, or of several archives in turn, found by one of
// their keys: the chosen record's code goes into the field that asked for it,
// or the record is shown in its card.

#include "app/shell/archive_desc.h"
#include "ui/forms/form.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct ArchiveElementsRequest
{
    std::vector<Tag> archives;                            // ">>" goes from one to the next
    std::function<void(std::string_view code)> take_code; // empty: a card asked, the record is shown
    size_t code_width = 0;                                // of the field that takes the code; 0: any
    // Not empty: the list shows this customer's or supplier's open items, to choose one
    // whose year and number the field takes; there is nothing to search.
    std::string open_items_of;
};

// The open items of a customer or supplier, listed to choose one for the field.
[[nodiscard]] Result open_open_item_list(std::string_view party, std::function<void(std::string_view)> take,
                                         size_t width);

[[nodiscard]] Result open_archive_element_list(ArchiveElementsRequest request);

// The code a record gives a field that looks it up: the value of its first
// key as the list shows it, else its first column, at most `width` characters.
std::string element_code(ArchiveDesc& list, int32_t row, size_t width);

int32_t archive_elements_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                              Param p1, Param p2);

} // namespace velto
