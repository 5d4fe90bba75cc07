#include "storage/member/package.h"

#include "platform/files/file_info.h"
#include "storage/container/lock.h"
#include "storage/member/location_ops.h"
#include "storage/member/member_container.h"

namespace velto {

namespace {

// Archive targets and locations are member containers: their files are members.
Result create_member_container(const FileSpec& spec, Tag creator, Tag type)
{
    return FICreateMemberContainer(nullptr, spec, creator, type);
}

} // namespace

int32_t FIInit()
{
    int32_t started = FIInitPackage();
    set_container_creator(create_member_container);
    register_member_streams(true);
    return started;
}

int32_t FIEndPackage()
{
    register_member_streams(false);
    return FIExitPackage();
}

} // namespace velto
