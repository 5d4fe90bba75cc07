#pragma once
// Where the numbered exchange files lie and what each carries: the outgoing
// and incoming folders beside the company archive, the one file of each
// archive, the names of an import's reports, and the tab-separated field that
// every text import reads.

#include "platform/core/tag.h"
#include "platform/dates/clock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velto::exchange {

inline constexpr std::string_view change_file_name = "100_auto_export.txt";
inline constexpr std::string_view other_archives_file_name = "exp.txt";
inline constexpr std::string_view groupings_file_name = "Raggruppamenti CEE";
inline constexpr std::string_view outgoing_suffix = "_Out";
inline constexpr std::string_view incoming_suffix = "_In";
inline constexpr std::string_view handshake_partner_file = "in_mix.txt";
inline constexpr std::string_view handshake_transfer_file = "in_tx.txt";

// What a run of the FTP link answers besides the transfer's own errors.
inline constexpr int32_t link_marker_not_made = -7035; // our "in_tx.txt" could not be made
inline constexpr int32_t link_partner_working = -7036; // the partner's "in_mix.txt" is on the area
inline constexpr int32_t link_empty_file = -7037;      // an empty file is not sent

// An archive that has a numbered exchange file, with its bit of the batch
// export set; the order is the one the pending exports run in.
struct NumberedFile
{
    Tag archive;
    std::string_view name;
    uint32_t batch_bit = 0;
    bool imported = true; // the lots' file goes out and is never read back
};
std::span<const NumberedFile> numbered_files();

// The file an archive's records are appended to: its numbered file or "exp.txt".
std::string_view exchange_file_name(Tag archive);
// The archive of an incoming numbered file, by its exact name.
std::optional<Tag> archive_of_exchange_file(std::string_view file_name);

// The archive's file name less the company archives' own extension.
std::string archive_base_name(std::string_view archive_file_name);

// "HHMMSSDDMMYY" + base + extension: the message and error reports of an import.
std::string report_file_name(const CalendarTime& now, std::string_view base, std::string_view extension);
// The name less its last extension.
std::string_view name_without_extension(std::string_view file_name);

// The current field of a line: its first `room` characters, the rest passed
// over. The line moves past the TAB, CR or LF that ended the field; a field
// that ran to the end leaves it empty, so that further fields read as empty.
std::string_view read_tab_field(std::string_view& line, size_t room);

} // namespace velto::exchange
