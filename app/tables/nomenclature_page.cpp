/*
 * Turns the typed parts of a nomenclature code into one stored code and back, and shows
 * descriptions found under the shorter codes above it. As parts are typed, part_typed refreshes
 * the description concerned and recomposes page.code. When the record is written, collected fills
 * in code and level; when it is read, shown splits the code again. These paths go through level_of
 * and code_of, so the level decides how many parts count.
 */
#include "app/tables/nomenclature_page.h"

#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"

#include <array>
#include <string>

namespace velto {

namespace {

using Page = CombinedNomenclaturePageBuffer;
using Tags = CombinedNomenclaturePage::tags;
using Edit = PageEdit<Page>;

inline constexpr size_t part_length = 2, parts = 4;
inline constexpr int detail_level = 4;

// A level outside 1 to 4 is pulled to the nearest end, so 0 counts as 1. Callers use the result as
// a count of parts and depend on that range.
int level_of(const Page& page)
{
    return std::clamp(static_cast<int>(page.level), 1, detail_level);
}

std::array<std::string, parts> parts_of(const Page& page)
{
    return {page.chapter.str(), page.heading.str(), page.subheading.str(), page.detail.str()};
}

// The code of the first `count` parts, blank-filled.
std::string code_of(const std::array<std::string, parts>& given, size_t count)
{
    // With parts 84, 71 and 30 and a count of 2, the result is 8471 and four blanks: parts past
    // the count are dropped even when typed.
    std::string code;
    for (size_t i = 0; i < parts; ++i)
        code += i < count ? key_text(given[i], part_length) : std::string(part_length, ' ');
    return code;
}

// The record of the level above, by the parts up to it.
db::Found<CombinedNomenclature> find_parent(const std::array<std::string, parts>& given, size_t count)
{
    return find_by_code(CombinedNomenclature::by_code, trimmed_field(code_of(given, count)));
}

// Level 4 has no field of its own here. Callers ask only for numbers smaller than level_of, so
// they can use the pointer unchecked.
FixedText<80>* description_of_level(Page& page, size_t level)
{
    switch (level) {
    case 1:
        return &page.chapter_description;
    case 2:
        return &page.heading_description;
    case 3:
        return &page.subheading_description;
    default:
        return nullptr;
    }
}

void compose_code(Page& page)
{
    page.code.assign_cut(code_of(parts_of(page), static_cast<size_t>(level_of(page))));
}

// Part `number` (from 1) was typed: the record's own last part, or a level above.
Result part_typed(const Edit& edit, size_t number)
{
    Page& page = edit.page;
    auto given = parts_of(page);
    auto level = static_cast<size_t>(level_of(page));
    if (number == level && trimmed_field(given[number - 1]).empty())
        page.description.assign_cut("");
    // Only a part above the record's own level names another record. At level 3, typing part 2
    // looks up parts 1 and 2 together; a failed lookup returns before the code is recomposed.
    if (number < level) {
        FixedText<80>* shown = description_of_level(page, number);
        if (trimmed_field(given[number - 1]).empty()) {
            shown->assign_cut("");
        } else {
            db::Found<CombinedNomenclature> parent = find_parent(given, number);
            if (!parent)
                return parent.error != 0 ? parent.error : msg::code_not_found;
            shown->assign_cut(parent->description.view());
        }
    }
    compose_code(page);
    return 0;
}

template <size_t Number>
Result part_check(const Edit& edit)
{
    return part_typed(edit, Number);
}

constexpr PageCheck<Page> checks[] = {
    {Tags::chapter, part_check<1>},
    {Tags::heading, part_check<2>},
    {Tags::subheading, part_check<3>},
    {Tags::detail, part_check<4>},
};

// A code already on file is refused, but not the record being changed.
Result final_check(ArchiveDesc& desc, const Page& page)
{
    if (level_of(page) != detail_level) {
        // The page is const, so the code is composed on a copy. A match counts as the record
        // itself only when the card is already stored and the ids agree.
        Page composed = page;
        compose_code(composed);
        db::Found<CombinedNomenclature> same =
            find_by_code(CombinedNomenclature::by_code, composed.code.view());
        if (same.error != 0)
            return same.error;
        bool itself = same && get_card_state(desc) == card_state_stored && same->header.id == desc.record_id;
        if (same && !itself)
            return msg::code_in_table;
    }
    return check_card_record(desc.tag);
}

void collected(const Page& page, CombinedNomenclature& record)
{
    Page composed = page;
    compose_code(composed);
    record.code = composed.code;
    record.level = static_cast<CombinedNomenclature::Level>(level_of(page));
}

// The parts come from the stored code, the descriptions above from their records.
void shown(const CombinedNomenclature& record, Page& page)
{
    // The full length matters: substr throws when its start lies past the end, which a bare
    // two-character code would cause at the third part.
    std::string code = key_text(record.code.view(), parts * part_length);
    FixedText<2>* fields[] = {&page.chapter, &page.heading, &page.subheading, &page.detail};
    for (size_t i = 0; i < parts; ++i)
        fields[i]->assign_cut(code.substr(i * part_length, part_length));
    auto given = parts_of(page);
    auto level = static_cast<size_t>(level_of(page));
    // A parent that isn't found is passed over and its description stays as it was.
    for (size_t above = 1; above < level; ++above)
        if (std::optional<CombinedNomenclature> parent =
                shown_record(CombinedNomenclature::by_code, trimmed_field(code_of(given, above))))
            description_of_level(page, above)->assign_cut(parent->description.view());
}

void defaults(const Edit& edit)
{
    edit.page.level = NomenclatureLevel::chapter;
}

} // namespace

TableRules<CombinedNomenclature, CombinedNomenclaturePageBuffer> nomenclature_rules()
{
    return {.checks = checks,
            .defaults = defaults,
            .final_check = final_check,
            .collected = collected,
            .shown = shown};
}

} // namespace velto
