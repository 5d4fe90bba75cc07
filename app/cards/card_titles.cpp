#include "app/cards/card_titles.h"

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
