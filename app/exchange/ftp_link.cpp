#include "app/exchange/ftp_link.h"

#include "app/exchange/auto_export.h"
#include "app/exchange/exchange_folders.h"
#include "app/shell/company.h"
#include "app/shell/idle.h"
#include "app/shell/report_files.h"
#include "app/shell/settings.h"
#include "business/exchange/exchange_files.h"
#include "database/vdx.h"
#include "platform/dates/clock.h"
#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "platform/host/file.h"
#include "platform/net/internet.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velto {

namespace {

constexpr Tag upload_tag("UPLD"), download_tag("DWNL"), file_info_tag("FGTI");
constexpr int32_t start_step = 0, first_file_step = 2, marker_removed_step = 99, end_step = 100;
constexpr std::string_view marker_word = "Remola";

// Lines of the link's settings.
constexpr int server_line = 26, user_line = 27, password_line = 28, base_line = 29, receive_set_line = 37;

struct LinkSettings
{
    std::string server, user, password;
    std::string base; // put unchanged in front of every remote name
    uint32_t receive_set = 0;
};

LinkSettings link_settings()
{
    const XoplConfig& config = xopl_config();
    std::string set = xopl_line(config, receive_set_line);
    return {xopl_line(config, server_line), xopl_line(config, user_line), xopl_line(config, password_line),
            xopl_line(config, base_line),
            set.empty() ? 0u : static_cast<uint32_t>(static_cast<unsigned char>(set[0]) - '0') & 0x7F};
}

// What a receive fetches, each by its bit of the receive set, in this order.
struct ReceivedFile
{
    std::string_view name;
    uint32_t bit;
};
constexpr ReceivedFile received_files[] = {
    {exchange::change_file_name, 0x20}, {"200_carscarico.txt", 0x01}, {"300_docfiscali.txt", 0x02},
    {"400_ordclienti.txt", 0x04},       {"500_ordfornito.txt", 0x08}, {"600_primanota.txt", 0x10},
    {"700_scontrini.txt", 0x40},
};

// What a send puts, in this order: the change file, then every numbered file.
std::vector<std::string_view> sent_file_names()
{
    std::vector<std::string_view> names{exchange::change_file_name};
    for (const exchange::NumberedFile& file : exchange::numbered_files())
        names.push_back(file.name);
    return names;
}

void journal(Tag tag, int32_t step, Result result, const std::string& text = {})
{
    (void)VDXAdd2Journal(tag, static_cast<int32_t>(tag.value), step, result, 0,
                         text.empty() ? nullptr : text.c_str());
}

bool is_file(const FileSpec& spec)
{
    return FAGetFileKind(&spec) == file_kind_file;
}

// The internet handle and the connection of one run, closed in the reverse order.
class FtpLink
{
public:
    FtpLink() = default;
    ~FtpLink()
    {
        if (connection_.connected) {
            INDisconnectFtp(&connection_);
            INCloseInternet(&connection_);
        }
        if (session_.open)
            INCloseInternet(&session_);
    }
    FtpLink(const FtpLink&) = delete;
    FtpLink& operator=(const FtpLink&) = delete;

    [[nodiscard]] Result open() { return INOpenInternet(&session_, nullptr, nullptr); }
    [[nodiscard]] Result connect(const LinkSettings& settings)
    {
        return INConnectFtp(&session_, &connection_, settings.server, settings.user, settings.password);
    }
    FtpConnection* connection() { return &connection_; }

private:
    InternetSession session_;
    FtpConnection connection_;
};

// The partner's marker fetched into `folder`: there, the partner is working on the area.
bool partner_is_working(FtpLink& link, const LinkSettings& settings, const FileSpec& folder)
{
    std::string_view name = exchange::handshake_partner_file;
    return succeeded(INFtpGetFileInto(link.connection(), settings.base + std::string(name), &folder, name,
                                      ftp_transfer_binary, in_replace_existing));
}

// Our marker, made in the program's folder, put on the area.
Result place_transfer_marker(FtpLink& link, const LinkSettings& settings)
{
    FileSpec folder, marker;
    if (failed(program_folder(folder)) ||
        failed(file_in(folder, exchange::handshake_transfer_file, marker)) ||
        failed(make_handshake_file(marker)))
        return exchange::link_marker_not_made;
    return INFtpPutFile(link.connection(), &marker,
                        settings.base + std::string(exchange::handshake_transfer_file), ftp_transfer_binary);
}

Result remove_transfer_marker(FtpLink& link, const LinkSettings& settings)
{
    return INFtpDeleteFile(link.connection(), settings.base + std::string(exchange::handshake_transfer_file),
                           nullptr);
}

// The marker and the area's own checks that open a transfer: 0 when it may start.
Result begin_transfer(FtpLink& link, const LinkSettings& settings, const FileSpec& probe_folder)
{
    if (partner_is_working(link, settings, probe_folder))
        return exchange::link_partner_working;
    return place_transfer_marker(link, settings);
}

// "out/DDMMYYHHMMSS-name": what was sent when.
std::string dated_remote_name(const LinkSettings& settings, std::string_view name)
{
    CalendarTime now = read_local_clock();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.day % 100, now.month % 100,
                  now.year % 100, now.hour % 100, now.minute % 100, now.second % 100);
    return settings.base + "out/" + stamp + "-" + std::string(name);
}

Result put_to_out_folder(FtpLink& link, const LinkSettings& settings, const FileSpec& file)
{
    TRY(INFtpPutFile(link.connection(), &file, dated_remote_name(settings, file.name_text()),
                     ftp_transfer_binary));
    return move_file_to_old_folder(file);
}

// One file of the outgoing folder, when it is there; an empty one stays and waits.
void send_exchange_file(FtpLink& link, const LinkSettings& settings, const FileSpec& file, int32_t step)
{
    if (!is_file(file))
        return;
    FileInfo info;
    Result result = FAGetFileInfo(&file, &info);
    if (failed(result))
        journal(file_info_tag, step, result);
    else if (info.size_low == 0)
        result = exchange::link_empty_file;
    else
        result = put_to_out_folder(link, settings, file);
    journal(upload_tag, step, result);
}

Result send_through(FtpLink& link, const LinkSettings& settings, const FileSpec& outgoing)
{
    TRY(link.connect(settings));
    TRY(begin_transfer(link, settings, outgoing));
    ftp_link_pause()();
    int32_t step = first_file_step;
    for (std::string_view name : sent_file_names()) {
        FileSpec file;
        if (succeeded(file_in(outgoing, name, file)))
            send_exchange_file(link, settings, file, step);
        ++step;
        ftp_link_pause()();
    }
    return remove_transfer_marker(link, settings);
}

// One file of the area's "in/" folder into `folder`, its remote copy removed
// when asked. A file that came empty is not kept.
Result get_from_in_folder(FtpLink& link, const LinkSettings& settings, const FileSpec& folder,
                          std::string_view name, bool remove_remote)
{
    FileSpec local;
    TRY(file_in(folder, name, local));
    // The copy fetched before still waits for its import; its remote copy is
    // gone, so fetching over it would lose its records.
    if (is_file(local))
        return host::sys_file_exists;
    std::string remote = settings.base + "in/" + std::string(name);
    Result result = INFtpGetFile(link.connection(), remote, &local, ftp_transfer_binary, 0);
    if (succeeded(result) && remove_remote)
        result = INFtpDeleteFile(link.connection(), remote, nullptr);
    FileInfo info;
    if (is_file(local) && succeeded(FAGetFileInfo(&local, &info)) && info.size_low == 0)
        (void)FADeleteFile(&local);
    return result;
}

Result receive_through(FtpLink& link, const LinkSettings& settings, const FileSpec& incoming)
{
    TRY(link.connect(settings));
    TRY(begin_transfer(link, settings, incoming));
    int32_t step = first_file_step;
    for (const ReceivedFile& file : received_files) {
        if (settings.receive_set & file.bit)
            journal(download_tag, step, get_from_in_folder(link, settings, incoming, file.name, true),
                    std::string(file.name));
        ++step;
    }
    Result removed = remove_transfer_marker(link, settings);
    journal(download_tag, marker_removed_step, removed);
    return removed;
}

// The server holds its change file still while it is sent.
class ChangeFileHeld
{
public:
    ChangeFileHeld() { (void)VDXServerCloseAutoExport(); }
    ~ChangeFileHeld() { (void)VDXServerOpenAutoExport(); }
    ChangeFileHeld(const ChangeFileHeld&) = delete;
    ChangeFileHeld& operator=(const ChangeFileHeld&) = delete;
};

// What the batch export sends, in the order of their files.
void export_pending_batches()
{
    uint32_t batches = company_state().status.batch_export_archives;
    for (const exchange::NumberedFile& file : exchange::numbered_files())
        if (batches & file.batch_bit)
            (void)export_pending_records(file.archive);
}

} // namespace

std::function<void()>& ftp_link_pause()
{
    static std::function<void()> pause = [] { wait_ticks(60); };
    return pause;
}

Result make_handshake_file(const FileSpec& spec)
{
    if (is_file(spec))
        return 0;
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag("VLTO"), Tag("TEXT"), fa_write | fa_open_after_create);
    if (file && file != fa_created_not_opened) {
        Result written = FAWriteExact(file, marker_word.data(), static_cast<int32_t>(marker_word.size()),
                                      fa_from_position, 0);
        if (failed(FACloseFile(file)) || failed(written))
            (void)FADeleteFile(&spec);
    }
    return is_file(spec) ? 0 : -1;
}

Result ftp_send_exchange_files()
{
    journal(upload_tag, start_step, 0, "start");
    export_pending_batches();
    Result result = 0;
    {
        ChangeFileHeld held;
        FtpLink link;
        result = link.open();
        // No outgoing folder, nothing to send: the area is not even reached.
        std::optional<FileSpec> outgoing = succeeded(result) ? outgoing_folder(false) : std::nullopt;
        if (outgoing)
            result = send_through(link, link_settings(), *outgoing);
    }
    journal(upload_tag, end_step, result, "end");
    return result;
}

Result ftp_receive_exchange_files()
{
    journal(download_tag, 1, 0, "start");
    Result result = 0;
    {
        FtpLink link;
        result = link.open();
        if (succeeded(result)) {
            std::optional<FileSpec> incoming =
                exchange_folder(get_archive_spec(), {}, exchange::incoming_suffix, true);
            if (incoming)
                result = receive_through(link, link_settings(), *incoming);
        }
    }
    journal(download_tag, end_step, result, "end");
    return result;
}

} // namespace velto
