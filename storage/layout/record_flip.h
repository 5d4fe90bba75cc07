#pragma once
// Byte-order flips of whole records and of the descriptions stored with them:
// every number of a record described by field descriptors is reversed, texts
// may change between the Macintosh and the Windows character sets, and key
// descriptions and key bytes are turned the same way. Each flip of numbers is
// its own inverse; a null record or list is an internal fault and ends the program.

#include "storage/layout/field_desc.h"

#include <span>

namespace velto {

enum FlipMode : int32_t
{
    flip_numbers = 0,
    flip_numbers_mac_to_win = 2,
    flip_numbers_win_to_mac = 4,
    flip_mac_to_win = 32, // numbers unchanged
    flip_win_to_mac = 64,
};

// `data` null flips the record's own data. Answers 0.
Result FlipFieldList(const RecordImage& record, uint8_t* data, int32_t mode);

// A stored field list: count and record length (16 bits each), two pointer
// words, then 12-byte descriptors. The count is read before the flip when
// going to the file, after it otherwise. Answers the descriptors flipped.
Result FlipFieldDescList(std::span<uint8_t> list, bool to_file);

// One segment of a key: where its bytes lie in the record and the field type.
struct KeySegment
{
    uint16_t offset = 0;
    uint16_t length = 0;
    uint16_t type_word = 0;
};

// A stored key description: a 16-bit count of entries and a reserved word, then
// entries of {segment count, tree flags, key type, tag, key length} and their
// 6-byte segments. Counts are read as FlipFieldDescList reads them. Answers the entries flipped.
Result FlipKeys(std::span<uint8_t> description, bool to_file);
// Key bytes, the segments one after the other: numbers turned so that they
// compare most significant byte first, texts as they are.
void FlipKeyData(uint8_t* key, std::span<const KeySegment> segments);

} // namespace velto
