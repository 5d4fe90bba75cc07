#pragma once
// The data dictionary's description of an archive's records: their length and
// field descriptors, for the field routines that work on a record's bytes.
//
//     RecordDescription customers;
//     if (failed(load_record_description(Tag("DBCF"), &customers)))
//         return ...;
//     RecordImage image = customers.image(buffer.data());

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/layout/field_desc.h"

#include <vector>

namespace velto {

struct RecordDescription
{
    Tag archive;
    uint16_t length = 0;
    std::vector<FieldDesc> fields;

    RecordImage image(uint8_t* data) const { return {fields, length, data}; }
};

// From the open dictionary; answers the record length, or an error.
[[nodiscard]] Result load_record_description(Tag archive, RecordDescription* out);
// A card's form of an archive's records, by the form's own tag (a journal
// entry's "HGEN" to "RCVE"): the same answer. A form of no fields has length 0.
[[nodiscard]] Result load_form_description(Tag form, RecordDescription* out);

} // namespace velto
