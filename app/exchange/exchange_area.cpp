/*
 * Connects the exchange work to the opening and closing of an archive and to the idle jobs, and
 * supplies the writer of the server's change file. Registration only fills the hooks; the work
 * runs when the shell calls them. Change recording sets a new writer with its path when turned on
 * and removes it when turned off. The writer loads an archive's map at the first record that needs
 * it and then keeps it.
 */
#include "app/exchange/exchange_area.h"

#include "app/exchange/auto_export.h"
#include "app/exchange/distributor_query.h"
#include "app/exchange/exchange_folders.h"
#include "app/exchange/exchange_window.h"
#include "app/exchange/ftp_link.h"
#include "app/exchange/in_folder.h"
#include "app/shell/company.h"
#include "app/shell/idle.h"
#include "business/exchange/exchange_files.h"
#include "business/exchange/exchange_maps.h"
#include "database/server.h"
#include "platform/files/file_spec.h"
#include "records/article.h"
#include "storage/exchange/exchange_text.h"

#include <map>
#include <string>

namespace velto {

namespace {

// The record's line in its archive's default list, as the change file carries it.
class ChangeLines
{
public:
    std::string operator()(Tag tag, db::ConstBuffer record)
    {
        const ExchangeMap* map = map_of(tag);
        std::span<const FieldDesc> fields = exchange::exchange_form_fields(tag, 0);
        // An archive whose map cannot be loaded gives an empty text.
        if (!map)
            return {};
        // The image points into this copy, which must live until the line's text has been made.
        std::vector<uint8_t> bytes(record.begin(), record.end());
        RecordImage image{fields, static_cast<uint16_t>(bytes.size()), bytes.data()};
        int32_t description = tag == Article::tag ? 1 : exchange_default_list;
        std::string line;
        if (failed(RLExchangeRecordText(*map, image, nullptr, description, exchange_line_goes_on, 0, line)))
            return {};
        // The server writes the article's description number itself.
        return tag == Article::tag ? line.substr(line.find('\t') + 1) : line;
    }

private:
    const ExchangeMap* map_of(Tag tag)
    {
        auto found = maps_.find(tag.value);
        if (found != maps_.end())
            return found->second.get();
        auto map = std::make_shared<ExchangeMap>();
        if (failed(exchange::load_archive_exchange_map(tag, *map)))
            map.reset();
        // A failed load is remembered as a null map, so it is not tried again for every later
        // record.
        return (maps_[tag.value] = map).get();
    }

    // Shared pointers let the writer be copied, and a copy shares the maps already loaded.
    std::map<uint32_t, std::shared_ptr<ExchangeMap>> maps_;
};

void record_changes(bool open)
{
    db::Server& server = db::Server::instance();
    if (!open) {
        server.set_change_writer(nullptr, "");
        return;
    }
    // The server makes the folder with its first line: an archive that records nothing gets none.
    FileSpec folder = get_archive_spec();
    std::string path;
    // If the name or the path cannot be made, no new writer is set.
    if (failed(folder.set_name(exchange::archive_base_name(folder.name_text()) +
                               std::string(exchange::outgoing_suffix))) ||
        failed(system_path(folder, path)))
        return;
    // Each opening starts with an empty map cache, so maps loaded for an earlier archive are not
    // used for this one.
    server.set_change_writer(ChangeLines{}, path);
}

} // namespace

void register_exchange_area()
{
    ArchiveOpenSteps& steps = archive_open_steps();
    // The results of the automatic export and import are dropped here, so a failure does not reach
    // the step's caller.
    steps.automatic_export = [](Tag archive) { (void)export_pending_records(archive); };
    steps.automatic_import = [](const FileSpec& place) { (void)import_in_folder(place, {}, false); };
    steps.change_recording = record_changes;
    IdleJobs& jobs = idle_jobs();
    jobs.upload = ftp_send_exchange_files;
    jobs.download = ftp_receive_exchange_files;
    // The archive's place is read at each run, not at registration, so the job follows whichever
    // archive is open then.
    jobs.import_folder = [] { return import_in_folder(get_archive_spec(), {}, true); };
    install_distributor_query();
    register_exchange_windows();
}

} // namespace velto
