#pragma once
// "Recupera Backup...": an archive brought back from one of its backup copies.

#include "platform/core/error.h"

#include <string>

namespace velto {

// What the user is told of a copy: "del 10/03/2026 alle 18:30".
std::string backup_moment_text(uint16_t day, uint32_t milliseconds);

// Asks for the copy ("Espandi:") and puts it in place of the open archive, or,
// with none open, where the user says; then opens what it restored. The copy
// is expanded and checked beside the archive while the archive stays in use,
// so a copy that is damaged or not ours leaves the archive as it was.
[[nodiscard]] Result restore_backup_command();

} // namespace velto
