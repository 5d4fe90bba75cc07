#include "ui/forms/form_filters.h"

#include <algorithm>
#include <vector>

namespace velto {
namespace {

std::vector<FormFilter>& filters()
{
    static std::vector<FormFilter> list;
    return list;
}

} // namespace

Result FMAddFormFilter(FormFilter filter)
{
    filters().push_back(filter);
    return 0;
}

Result FMRemoveFormFilter(FormFilter filter)
{
    auto& list = filters();
    auto it = std::find(list.begin(), list.end(), filter);
    if (it == list.end())
        return GEN_ERR_NOT_FOUND;
    list.erase(it);
    return 0;
}

void run_form_filters(WindowId window, const WindowInfo& info, int32_t event, Param* p1, Param* p2)
{
    // A filter may remove itself: walk a copy.
    std::vector<FormFilter> list = filters();
    for (FormFilter filter : list)
        if (filter(window, info, event, p1, p2) < 0)
            return;
}

void clear_form_filters()
{
    filters().clear();
}

} // namespace velto
