// A keyed file's records seen through the field list of its dictionary entry.
#include "storage/keyed/keyed_file.h"
#include "storage/layout/record_flip.h"

namespace velto {

Result FIGetRecordImage(const FIKeyedFile& file, RecordImage& image, std::span<std::byte> data)
{
    // The record size bounds every walk over the data, whatever the list claims.
    image = {file.entry.fields, static_cast<uint16_t>(file.record_size()),
             reinterpret_cast<uint8_t*>(data.data())};
    return 0;
}

Result FIGetRecordField(const FIKeyedFile& file, uint32_t key, FieldDesc* desc)
{
    RecordImage image{file.entry.fields, static_cast<uint16_t>(file.record_size()), nullptr};
    return RLFindField(image, key, desc);
}

Result FIFlipRecord(const FIKeyedFile& file, std::span<std::byte> record, int32_t mode)
{
    if (record.size() < static_cast<size_t>(file.record_size()))
        return GEN_ERR_BAD_PARAM;
    RecordImage image;
    static_cast<void>(FIGetRecordImage(file, image, record));
    return FlipFieldList(image, image.data, mode);
}

} // namespace velto
