#pragma once

namespace velto {

// The journal entry window and what it registers with the shell.
void register_journal_area();

} // namespace velto
