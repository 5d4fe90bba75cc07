#include "storage/keyed/data_file.h"

namespace velto {

Result update_record_keys(FIKeyedFile& file, int32_t, std::span<const std::byte>, std::span<const std::byte>)
{
    return file.trees.empty() ? 0 : GEN_ERR_UNSUPPORTED;
}

void remove_record_keys(FIKeyedFile&, int32_t, std::span<const std::byte>) {}

} // namespace velto
