#pragma once
// Whole records: clear every field, walk every element, copy the fields of one
// layout into the fields of another that carry the same tags.

#include "storage/layout/field_desc.h"

#include <vector>

namespace velto {

// Texts become blanks and numbers zeros (times too, not -1); the first
// repetition of a group is cleared field by field and copied over the others.
void RLClearRecord(const RecordImage& record);
void RLClearFields(std::span<const FieldDesc> fields, uint8_t* data);

// Which source field goes into which destination field: worked out once for a
// pair of layouts, then applied to as many records as needed.
class FieldCopyPlan
{
public:
    FieldCopyPlan(const RecordImage& source, const RecordImage& destination);
    bool describes(const RecordImage& source, const RecordImage& destination) const;
    void copy(const uint8_t* source_data, uint8_t* destination_data) const;

private:
    struct Step
    {
        FieldDesc from;
        FieldDesc to;
        bool as_bytes; // counts differ, sizes agree: the bytes travel untranslated
    };
    std::vector<FieldDesc> source_, destination_;
    uint16_t source_length_, destination_length_;
    std::vector<Step> steps_;
};

// Each source field into the first destination field of its tag, translated
// element by element; a refused translation leaves that field as it was.
// Plans for recent pairs of layouts are kept, so a report row costs no search.
void RLCopyFieldsByTag(const RecordImage& source, const RecordImage& destination);

// Where a walk stands: the element (1-based) of one field, and for a field
// inside a group the cursor of the group's repetition.
struct FieldCursor
{
    uint32_t element = 0;
    const RecordImage* record = nullptr;
    uint8_t* value = nullptr;
    const FieldDesc* desc = nullptr;
    const FieldCursor* group = nullptr;
};

using FieldWalkProc = Result (*)(const FieldCursor& cursor, Param user);

// Calls `proc` for every element of every field in order, repetitions of groups
// in order; a non-zero answer stops the walk and is returned.
Result RLForEachField(const RecordImage& record, FieldWalkProc proc, Param user);

// Copies `length` bytes of the record into its data area; answers the length.
Result RLSetRecordData(const uint8_t* bytes, const RecordImage& record);
uint8_t* RLGetRecordDataPtr(const RecordImage& record);
void RLSetRecordDataPtr(RecordImage& record, uint8_t* data);

} // namespace velto
