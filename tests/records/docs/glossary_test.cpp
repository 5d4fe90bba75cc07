// The glossary's table of tags lists every archive that a record declares under
// a caption, with that caption and record, and no archive that none declares.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace velto::test {
namespace {

namespace fs = std::filesystem;

struct Archive
{
    std::string caption;
    std::string record;
    friend bool operator==(const Archive&, const Archive&) = default;
};

// "record Bank DBBA "Banche" shared size 220": a variant is another form of its archive, not one of its own.
std::map<std::string, Archive> declared_archives()
{
    static const std::regex line(R"(^record\s+(\w+)\s+(\w{4})\s+"([^"]*)\"(.*)$)");
    static const std::regex variant(R"(\bvariant\s+\d)");
    std::map<std::string, Archive> archives;
    for (const fs::directory_entry& file : fs::directory_iterator(fs::path(VELTO_SOURCE_DIR) / "records")) {
        if (file.path().extension() != ".vr")
            continue;
        std::ifstream in(file.path());
        std::smatch match;
        for (std::string text; std::getline(in, text);)
            if (std::regex_match(text, match, line) && !std::regex_search(match[4].str(), variant))
                archives[match[2]] = {match[3], match[1]};
    }
    return archives;
}

// "| DBBA | Banche | `Bank` | ... |" under the heading "## Tags".
std::map<std::string, Archive> glossary_tags()
{
    static const std::regex row(R"(^\|\s*(\w{4})\s*\|\s*([^|]*?)\s*\|\s*`(\w+)`\s*\|.*$)");
    std::ifstream in(fs::path(VELTO_SOURCE_DIR) / "docs" / "glossary.md");
    std::map<std::string, Archive> tags;
    bool in_tags = false;
    std::smatch match;
    for (std::string text; std::getline(in, text);) {
        if (text.starts_with("## "))
            in_tags = text == "## Tags";
        else if (in_tags && std::regex_match(text, match, row))
            tags[match[1]] = {match[2], match[3]};
    }
    return tags;
}

TEST(Glossary, ItsTagsAreTheDeclaredArchives)
{
    std::map<std::string, Archive> declared = declared_archives();
    std::map<std::string, Archive> glossed = glossary_tags();
    ASSERT_GT(declared.size(), 50u) << "the record declarations were not read";
    for (const auto& [tag, archive] : declared) {
        auto found = glossed.find(tag);
        if (found == glossed.end())
            ADD_FAILURE() << "docs/glossary.md lacks " << tag << " \"" << archive.caption << "\" ("
                          << archive.record << ")";
        else
            EXPECT_EQ(found->second, archive) << tag << ": the glossary says \"" << found->second.caption
                                              << "\" (" << found->second.record << ")";
    }
    for (const auto& [tag, archive] : glossed)
        EXPECT_TRUE(declared.contains(tag))
            << "docs/glossary.md lists " << tag << ", which no record declares";
}

} // namespace
} // namespace velto::test
