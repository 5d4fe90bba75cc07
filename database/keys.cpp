// What a client may learn of an archive's keys.
#include "database/server_detail.h"

#include <algorithm>

namespace velto::db {

namespace {

// A key without segments still gets its entry, with length 0 and the not_kept flag, so the place
// in the answer remains the key's number less one.
KeyInfo info_of(const KeyDesc& key)
{
    KeyInfo info;
    for (const KeySegment& segment : key.segments)
        info.length = static_cast<int16_t>(info.length + segment.length);
    info.segments = static_cast<int16_t>(key.segments.size());
    info.flags = static_cast<uint16_t>((key.unique ? KeyInfo::unique : 0) |
                                       (key.omit_empty ? KeyInfo::omits_empty : 0) |
                                       (key.other_listings.empty() ? 0 : KeyInfo::listed_again) |
                                       (key.segments.empty() ? KeyInfo::not_kept : 0));
    return info;
}

} // namespace

Result Server::key_info(Tag tag, Buffer out, int32_t* length)
{
    ReadCall call(*this);
    Context ctx;
    TRY(enter(call, tag, 0, ctx));
    const auto& keys = ctx.desc->keys;
    std::vector<KeyInfo> infos;
    std::transform(keys.begin(), keys.end(), std::back_inserter(infos), info_of);
    auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(infos.data()), infos.size() * sizeof(KeyInfo));
    // A buffer too short for the whole answer takes the bytes that fit, which may end in the
    // middle of a KeyInfo. The size given in `length` and the count returned are those of the full
    // list, so a caller can see that it was cut.
    std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
    if (length)
        *length = static_cast<int32_t>(bytes.size());
    return static_cast<Result>(keys.size());
}

} // namespace velto::db
