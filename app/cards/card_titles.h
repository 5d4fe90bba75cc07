#pragma once
// The names under which cards speak of their archives ("Banche"), for
// questions and window titles.

#include "platform/core/tag.h"

#include <string>
#include <string_view>

namespace velto {

void register_archive_title(Tag tag, std::string_view title);
// The registered name, else the tag itself.
std::string archive_title(Tag tag);

} // namespace velto

namespace velto {

// The captions that document and order cards show in a menu while Ctrl is held.
struct CtrlCaptions
{
    std::string save_and_duplicate;
    std::string save_and_list;
};
CtrlCaptions load_ctrl_captions();

} // namespace velto
