/*
 * Converts between a 16-bit category code in a field and its text, through two callbacks that look
 * it up in one shared table. Loading fills the table before registering them; freeing withdraws
 * them first, since both read it.
 */
#include "sample/categories.h"

#include "storage/layout/field_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto::sample {
namespace {

IdTableRef table;

std::string text_of(int32_t position)
{
    char buffer[64] = {};
    int32_t length = 0;
    // Positions below 1 are refused before the cast, which would turn a negative code into a huge
    // position.
    if (position < 1 || SDReadIdTableEntry(table, static_cast<uint32_t>(position), &length, buffer, 63) < 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

Result code_to_text(uint16_t, const uint8_t* field, size_t, char* text, size_t width, uint16_t, uint8_t)
{
    int16_t code = 0;
    std::memcpy(&code, field, sizeof code);
    std::string shown = text_of(code);
    // With width 8, "Merce" is followed by three blanks and the result is 5.
    std::memset(text, ' ', width);
    std::memcpy(text, shown.data(), std::min(width, shown.size()));
    return static_cast<Result>(shown.size());
}

// The text must be one of the list's, blanks after it aside.
Result text_to_code(uint16_t, uint8_t* field, size_t, char* text, size_t length, uint16_t, uint8_t)
{
    std::string typed(text, length);
    // For all blanks the search gives npos, and npos + 1 wraps to 0, emptying the string.
    typed.erase(typed.find_last_not_of(' ') + 1);
    for (int16_t code = 1; code <= SDCountIdTableEntries(table); ++code)
        if (text_of(code) == typed) {
            std::memcpy(field, &code, sizeof code);
            return 0;
        }
    // Blank text is accepted and leaves the field's bytes unchanged.
    return typed.empty() ? 0 : -2300;
}

} // namespace

bool load_categories()
{
    SDFreeIdTable(table);
    if (SDNewIdTable(table, id_table_movable, 0, 32, 8) < 0)
        return false;
    uint32_t id = id_table_first_id + 1;
    // Codes are positions, so reordering these texts changes what stored codes mean.
    for (const char* text : {"Merce", "Servizi", "Spese"})
        if (SDInsertIdTableEntry(table, id++, 0, text, static_cast<int32_t>(std::strlen(text))) < 0)
            return false;
    RLSetCodedFieldTranslations({code_to_text, text_to_code});
    return true;
}

void free_categories()
{
    RLSetCodedFieldTranslations({});
    SDFreeIdTable(table);
}

IdTableRef* categories()
{
    return &table;
}

} // namespace velto::sample
