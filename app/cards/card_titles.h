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

// The captions of the descriptive rows button of document and order cards, which
// with Ctrl held opens the rows as one free text.
struct CtrlCaptions
{
    std::string plain;     // the button as it is
    std::string with_ctrl; // while Ctrl is held
};
CtrlCaptions load_ctrl_captions();

} // namespace velto
