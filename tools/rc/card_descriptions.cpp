// The walk follows the one the list windows make over a record description:
// a repeated group's fields are named by group, repetition and field, an
// array's by element, so that each path found here is a path the program asks for.
#include "card_descriptions.h"

#include "emit_support.h"
#include "layout_forms.h"
#include "platform/core/text.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list.h"
#include "storage/keystore/store_file.h"
#include "storage/layout/field_desc.h"
#include "storage/layout/field_text.h"

#include <algorithm>
#include <set>

namespace velto::rc {
namespace {

// Gives every captioned field of the stored records a path, a list format word and a caption, and
// saves them as one key list in a key store inside an open resource file. A single Walk takes the
// fields of all records in their stored order and remembers the open group between calls, so the
// order in which fields are fed to it decides their paths. A path met again is dropped, and the
// first description stays. Each description is then packed into bytes and added under its path;
// the first failure ends the adding, but the store is still closed.
constexpr uint32_t align_right = 0x100;
constexpr int32_t info_directory_id = 2;
constexpr int32_t card_desc_list_id = 3;
constexpr int32_t root_index = 0;

uint32_t decimal_format(uint32_t width, uint32_t scale)
{
    // The scale sits above the low 16 bits: width 12 with scale 3 adds 0x30000 to the flags.
    // Walk::add puts the field's rule into the same upper half.
    return width | align_right | format_separators | scale << 16;
}

size_t longest_choice(const std::vector<Entry>* choices)
{
    // Six is the least width, also for a field without choices.
    size_t longest = 6;
    if (choices)
        for (const Entry& entry : *choices)
            longest = std::max(longest, utf8_length(entry.text));
    return longest;
}

// A list column as wide as what the field shows, figures to the right.
uint32_t list_format(const StoredField& field)
{
    switch (field_type_of(field.type_word)) {
    case FieldType::integer:
        // The widths fit the longest signed values: -32768 takes 6 characters and -2147483648
        // takes 11.
        return field.size <= 2 ? 6 | align_right : 11 | align_right;
    case FieldType::date:
        return 8 | format_separators;
    case FieldType::time:
        return 5 | format_separators;
    case FieldType::decimal:
        return field.size >= 8   ? decimal_format(14, 2)
               : field.size >= 6 ? decimal_format(12, 3)
                                 : decimal_format(6, 2);
    case FieldType::coded_number:
        return static_cast<uint32_t>(std::min<size_t>(longest_choice(field.choices), 40));
    default:
        // Limiting the size, instead of masking it, gives a long text the widest column and keeps
        // its size out of the flag bits.
        return std::min<uint32_t>(field.size, format_width_bits);
    }
}

std::string indexed(const std::string& path, int index)
{
    return path + "[" + std::to_string(index) + "]";
}

class Walk
{
public:
    Walk(const Build& build, std::vector<CardDescription>& out) : build_(build), out_(out) {}

    void field(const StoredField& field)
    {
        if (field.type_word & field_group_mark) {
            open_group(field);
            return;
        }
        // Counts down the members of the open group; the first field after the last of them closes
        // it. This must come before the return below, since a member without a tag or caption
        // still uses up its place.
        if (members_left_ > 0)
            --members_left_;
        else
            group_.clear();
        if (field.tag.empty() || field.caption.empty())
            return;
        // A group that occurs once lends no prefix. With RATE repeated 3 times, its member RTDT
        // gives RATE[1].RTDT to RATE[3].RTDT.
        bool repeated = !group_.empty() && repetitions_ >= 2;
        for (int r = 1; r <= (repeated ? repetitions_ : 1); ++r)
            elements(field, repeated ? indexed(group_, r) + "." + field.tag : field.tag);
    }

private:
    void open_group(const StoredField& head)
    {
        group_ = head.tag;
        // In a group's head the type bits hold the number of member fields that follow, not a
        // type.
        members_left_ = head.type_word & field_type_bits;
        repetitions_ = head.count;
    }
    void elements(const StoredField& field, const std::string& path)
    {
        // A count of 0 or 1 gives the plain path; from 2 on each element gets its index, counted
        // from 1.
        if (field.count < 2) {
            add(field, path);
            return;
        }
        for (int i = 1; i <= field.count; ++i)
            add(field, indexed(path, i));
    }
    void add(const StoredField& field, const std::string& path)
    {
        if (seen_.insert(path).second)
            out_.push_back({path, list_format(field) | rule_of(field) << 16, utf8_to_cp1252(field.caption)});
    }

    uint32_t rule_of(const StoredField& field) const
    {
        // A stored field without a source field has no rule, and neither has one missing from the
        // build's list; both give 0.
        auto found = field.field ? build_.list_rules.find(field.field) : build_.list_rules.end();
        return found == build_.list_rules.end() ? 0 : static_cast<uint32_t>(found->second);
    }

    const Build& build_;
    std::vector<CardDescription>& out_;
    std::set<std::string> seen_;
    std::string group_;
    int members_left_ = 0;
    int repetitions_ = 0;
};

// The value as the program reads it: the format word, high byte first, then the caption and its NUL.
std::string entry_value(const CardDescription& description)
{
    std::string value;
    // Shifting byte by byte gives the same order on any host: 0x0001010C becomes 00 01 01 0C.
    for (int shift = 24; shift >= 0; shift -= 8)
        value += static_cast<char>((description.format >> shift) & 0xFF);
    return value + description.caption + '\0';
}

} // namespace

std::vector<CardDescription> card_descriptions(const Build& build)
{
    std::vector<CardDescription> out;
    Walk walk(build, out);
    // Groups, records without a tag and variants are left out, so that just the stored form of
    // each archive is described.
    for (const auto& record : build.records)
        if (!record->is_group && !record->tag.empty() && record->variant == 0)
            for (const StoredField& field : stored_fields(build, *record))
                walk.field(field);
    return out;
}

Result write_card_descriptions(const Build& build, RFFile& file)
{
    SDStore store;
    TRY(SDInitStore(store, 0, 0));
    // A successful result is also the new node's number: the directory's becomes the key list's
    // parent, and the list's is kept apart in its own variable because each added key overwrites
    // the result.
    Result result = SDCreateDirectory(store, info_directory_id, root_index, "Info", 0);
    Result list = failed(result) ? result
                                 : SDCreateKeyList(store, card_desc_list_id, result, "CardDesc", 0,
                                                   value_format::text, value_format::prefix16, 0, 0);
    result = list;
    for (const CardDescription& description : card_descriptions(build)) {
        if (failed(result))
            break;
        std::string value = entry_value(description);
        result = SDAddKeyValue(store, list, description.path.c_str(), 0, value.data(),
                               static_cast<int32_t>(value.size()));
    }
    // Nothing is written after a failure, and no step past the store's opening returns early, so
    // that the close below is reached either way.
    if (succeeded(result))
        result = SDWriteStore(store, file, sd_write_compact);
    SDCloseStore(store);
    return result;
}

} // namespace velto::rc
