#pragma once
// Shared by the member handle and stream code.

#include "storage/member/member_handle.h"

namespace velto {

// Stores the result as the handle's, the container's and the thread's last member error.
Result keep_member_result(FIMemberHandle& handle, Result result);

} // namespace velto
