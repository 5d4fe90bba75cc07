#pragma once
// The exchange files through a partner's FTP area. A send puts what waits in
// the outgoing folder into the area's "out/" folder under a dated name; a
// receive takes what waits in its "in/" folder into the incoming folder. Two
// marker files keep the sides apart: the partner's "in_mix.txt" while it
// works, and ours, "in_tx.txt", while we transfer. Every step is journalled.

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <functional>

namespace velto {

// The runs, by the link's settings as last saved: 0, a numbered message such
// as the partner's marker found, or the transfer's error.
[[nodiscard]] Result ftp_send_exchange_files();
[[nodiscard]] Result ftp_receive_exchange_files();

// Our marker file made when missing: 0 when it is there afterwards.
[[nodiscard]] Result make_handshake_file(const FileSpec& spec);

// The second the link waits between transfers; tests wait none.
std::function<void()>& ftp_link_pause();

} // namespace velto
