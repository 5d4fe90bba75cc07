#pragma once
// The dictionary's rules for coded fields ("pool"): a code looked up in an
// archive, a code of a code list, or an amount pair shown in one currency.
// Once the pool is loaded every grid, list and report turns such fields into
// text and back through these rules; the rule is found by the offset that the
// field's format word carries.
//
//     if (Result loaded = load_common_pool(); failed(loaded))
//         ...;                 // coded fields cannot be shown
//     free_common_pool();      // at the end of the program

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto {

// One archive a kind-1 rule looks the code up in, by a key, and the field it shows.
struct CodedLookup
{
    Tag archive;
    int32_t key_number = 0;
    Tag field;
    friend bool operator==(const CodedLookup&, const CodedLookup&) = default;
};

// From the open dictionary; installs the conversions of coded fields.
[[nodiscard]] Result load_common_pool();
// The same from the pool's bytes.
[[nodiscard]] Result load_common_pool_from(std::vector<uint8_t> bytes);
void free_common_pool();

// The archive look-ups of a kind-1 rule, at most `max`; none for the other kinds.
std::vector<CodedLookup> get_coded_field_lookups(uint16_t rule, size_t max);

enum CodedFlags : uint8_t
{
    coded_alignment_bits = 0x3, // 0 left, else right
    coded_show_description = 0x4,
};

// The field as `width` columns of text: its length, 0 without a rule, or the
// rule's code when a description cannot be found.
Result commonpool_to_text(uint16_t type_word, const uint8_t* field, size_t size, char* text, size_t width,
                          uint16_t rule, uint8_t flags);
// The `length` columns typed into the field, rewritten as the field now shows:
// 0, or the rule's code when what was typed names nothing.
Result commonpool_from_text(uint16_t type_word, uint8_t* field, size_t size, char* text, size_t length,
                            uint16_t rule, uint8_t flags);

// Amount pairs are shown and typed in the working year's currency, or in the one
// that the active card's currency control chose.
void set_shown_currency_euro(bool euro);
void follow_working_currency();
bool shown_currency_euro();

} // namespace velto
