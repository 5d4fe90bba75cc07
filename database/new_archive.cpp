#include "database/new_archive.h"

#include "database/archive_desc.h"
#include "database/new_company.h"
#include "database/results.h"
#include "database/server.h"
#include "database/starter/starter_data.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/dates/day_number.h"
#include "records/company.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "records/warehouse.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

namespace velto::db {

namespace {

namespace fs = std::filesystem;
using starter::Scope;

constexpr int most_companies = 99;
constexpr int most_warehouses = 99;

std::string two_digits(int number)
{
    return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

bool valid_vat_number(std::string_view vat)
{
    return vat.empty() ||
           (vat.size() == 11 && std::ranges::all_of(vat, [](char c) { return c >= '0' && c <= '9'; }));
}

bool valid(const ArchiveSettings& s)
{
    return !s.company_name.empty() && s.company_name.size() <= Company{}.name.capacity &&
           valid_vat_number(s.vat_number) && DayNumber::from_date(1, 1, s.fiscal_year) &&
           DayNumber::from_date(31, 12, s.fiscal_year) && s.companies >= 1 && s.companies <= most_companies &&
           s.warehouses >= 1 && s.warehouses <= most_warehouses;
}

std::vector<starter::KnownCode> warehouse_codes(int count)
{
    std::vector<starter::KnownCode> codes;
    for (int number = 1; number <= count; ++number)
        codes.push_back({Warehouse::tag, two_digits(number)});
    return codes;
}

template <class R>
std::vector<unsigned char> bytes_of(const R& record)
{
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

Company company_record(Company data, const ArchiveSettings& settings, int company)
{
    data.code.assign_cut(two_digits(company));
    data.name.assign_cut(company == 1 ? settings.company_name : "Azienda " + std::to_string(company));
    data.vat_number.assign_cut(company == 1 ? settings.vat_number : "");
    data.current_year_start = *DayNumber::from_date(1, 1, settings.fiscal_year);
    data.current_year_end = *DayNumber::from_date(31, 12, settings.fiscal_year);
    return data;
}

// A party made with the archive was created, and last changed, today.
CustomerSupplier party_record(CustomerSupplier party)
{
    party.created_date = party.modified_date = DTGetToday();
    return party;
}

// A starter record as this company stores it.
std::vector<unsigned char> for_company(const starter::Record& record, const ArchiveSettings& settings,
                                       int company)
{
    if (record.tag == Company::tag)
        return bytes_of(company_record(record.as<Company>(), settings, company));
    if (record.tag == CustomerSupplier::tag)
        return bytes_of(party_record(record.as<CustomerSupplier>()));
    return record.bytes;
}

// Writes on a server of its own, so that an archive open in this process is not disturbed.
class Writer
{
public:
    Writer(const ArchiveSettings& settings, const starter::Data& data) : settings_(settings), data_(data) {}

    Result write(const std::string& path)
    {
        TRY(Server::create_archive(path));
        TRY(server_.load(path));
        Result written = describe();
        if (succeeded(written))
            written = write_logged_in();
        server_.unload();
        return written;
    }

private:
    Result describe()
    {
        for (const starter::Table& table : starter::tables())
            TRY(server_.describe(archive_desc(table.layout)));
        return server_.describe(archive_desc(Warehouse::archive));
    }
    Result write_logged_in()
    {
        TRY(server_.login());
        Result written = write_all();
        (void)server_.logout(); // rolls back what was not committed
        return written;
    }
    Result write_all()
    {
        TRY(server_.begin());
        Result written = 0;
        for (int company = 1; company <= settings_.companies && succeeded(written); ++company)
            written = write_company(company);
        if (failed(written)) {
            (void)server_.rollback();
            return written;
        }
        return server_.commit();
    }
    // The first company also writes the records that every company shares; the
    // company's own tables and first warehouse come with its record.
    Result write_company(int company)
    {
        TRY(server_.set_company(company));
        for (const starter::Table& table : starter::tables())
            if ((table.scope == Scope::each_company || company == 1) && !comes_with_company(table))
                TRY(write_table(table, company));
        for (int number = 2; number <= settings_.warehouses; ++number)
            TRY(put(Warehouse::tag, bytes_of(new_warehouse(number))));
        return 0;
    }
    Result write_table(const starter::Table& table, int company)
    {
        for (const starter::Record* record : data_.of(table.shape.tag)) {
            Result id = put(record->tag, for_company(*record, settings_, company));
            if (failed(id))
                return id;
            // Those found by their id: the company's is its number, the archive's own is 1.
            if (!table.code && id != (table.scope == Scope::each_company ? company : 1))
                return storage_failure;
        }
        return 0;
    }
    Result put(Tag tag, std::vector<unsigned char> bytes) { return server_.put(tag, 0, 0, bytes); }

    const ArchiveSettings& settings_;
    const starter::Data& data_;
    Server server_;
};

void remove_files(const std::string& path)
{
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-owner", "-owner-journal"})
        fs::remove(path + suffix, ignored);
}

// Nothing, not even a dangling link, has the name.
Result name_is_free(const std::string& path)
{
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found)
        return 0;
    return error ? storage_failure : archive_exists;
}

// A name beside the final one that nobody else uses.
std::string work_name(const std::string& path)
{
    std::random_device random;
    std::string name;
    do
        name = path + ".new-" + std::to_string(random());
    while (name_is_free(name) == archive_exists);
    return name;
}

// Puts the finished file under its name, unless something has taken the name meanwhile.
Result publish(const std::string& work, const std::string& path)
{
    std::error_code error;
    fs::create_hard_link(work, path, error);
    if (!error)
        return 0;
    TRY(name_is_free(path));
    // A file system without links: the name was free a moment ago.
    fs::rename(work, path, error);
    return error ? storage_failure : Result{0};
}

void report_problems(const starter::Data& data)
{
    for (const starter::Problem& problem : data.problems)
        (void)report_error(bad_starter_data, Tag("NEWA"), problem.text(), 0);
}

} // namespace

Result create_archive(const std::string& path, const ArchiveSettings& settings)
{
    if (!valid(settings) || path.empty())
        return bad_archive_settings;
    TRY(name_is_free(path));
    starter::Data data = starter::load(starter::built_in_files(), warehouse_codes(settings.warehouses));
    if (!data.problems.empty()) {
        report_problems(data);
        return bad_starter_data;
    }
    std::string work = work_name(path);
    Result result = 0;
    // Clients are known per thread: a thread of its own keeps this one's client.
    try {
        std::thread([&] { result = Writer(settings, data).write(work); }).join();
    } catch (const std::system_error&) {
        result = no_memory;
    }
    if (succeeded(result))
        result = publish(work, path);
    remove_files(work);
    return result;
}

} // namespace velto::db
