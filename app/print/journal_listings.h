#pragma once
// The archive's two journals printed: the activity journal (what users and
// procedures did, one line each in the order written) and the internal error
// log of the store and its checks.

#include "platform/core/error.h"

namespace velto {

// 0 when printed, -9955 when stopped, else why not.
Result show_activity_journal();
Result show_admin_journal();

void register_journal_listings();

} // namespace velto
