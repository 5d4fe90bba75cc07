#include "app/cards/card_titles.h"

#include "app/shell/messages.h"

#include <map>

namespace velto {

namespace {

std::map<Tag, std::string>& titles()
{
    static std::map<Tag, std::string> known;
    return known;
}

} // namespace

void register_archive_title(Tag tag, std::string_view title)
{
    set_archive_namer(archive_title);
    titles()[tag] = std::string(title);
}

std::string archive_title(Tag tag)
{
    auto found = titles().find(tag);
    if (found != titles().end())
        return found->second;
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>(tag.value >> (24 - 8 * i));
    return text;
}

} // namespace velto

#include "app/shell/dictionary.h"
#include "resources/shell/texts.h"

namespace velto {

namespace {

std::string caption(TextKey key)
{
    constexpr size_t longest = 32;
    return dictionary_text(key).value_or("").substr(0, longest);
}

} // namespace

CtrlCaptions load_ctrl_captions()
{
    return {caption(text::ctrl_caption), caption(text::ctrl_caption_list)};
}

} // namespace velto
