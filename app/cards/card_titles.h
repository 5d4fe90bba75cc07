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

// The caption a document or order card's descriptive rows button shows, and
// the one it shows while Ctrl is held, when the button takes the descriptive
// rows below the current one too.
struct CtrlCaptions
{
    std::string usual;
    std::string with_ctrl;
};
CtrlCaptions load_ctrl_captions();

} // namespace velto
