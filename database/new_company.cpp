#include "database/new_company.h"

#include "database/results.h"
#include "database/server_detail.h"
#include "database/starter/starter_data.h"
#include "platform/dates/dates.h"
#include "records/company.h"

namespace velto::db {

bool comes_with_company(const starter::Table& table)
{
    return table.scope == starter::Scope::each_company && table.shape.tag != Company::tag;
}

namespace {

std::string two_digits(int number)
{
    return {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

template <class R>
Bytes bytes_of_record(const R& record)
{
    return Bytes(reinterpret_cast<const char*>(&record), sizeof record);
}

} // namespace

SystemStatus new_company_status(SystemStatus status, DayNumber year_start)
{
    DayNumber start = year_start.is_null() ? DTGetToday() : year_start;
    status.vat_year = static_cast<int16_t>(start.date().year);
    // The inventory figures' ten years start with the company's first.
    if (status.first_inventory_year == 0)
        status.first_inventory_year = status.vat_year;
    return status;
}

Warehouse new_warehouse(int number)
{
    Warehouse record{};
    record.apply_defaults();
    record.code.assign_cut(two_digits(number));
    record.description.assign_cut(number == 1 ? "Magazzino principale" : "Magazzino " + two_digits(number));
    return record;
}

// The records are the server's own work for the company, so none reaches the change file.
Result Server::add_company_records(const Context& context, int32_t company, const Bytes& company_record)
{
    starter::Data data = starter::load(starter::built_in_files(), {{Warehouse::tag, two_digits(1)}});
    if (!data.problems.empty())
        return bad_starter_data;
    Company owner;
    std::memcpy(&owner, company_record.data(), std::min(sizeof owner, company_record.size()));
    ++deriving_;
    Result made = 0;
    for (const starter::Table& table : starter::tables())
        if (succeeded(made) && comes_with_company(table))
            made = add_company_table(context, company, table, data.of(table.shape.tag),
                                     owner.current_year_start);
    if (succeeded(made))
        made = add_first_warehouse(context, company);
    --deriving_;
    return made;
}

// A table the company has not got yet: the starter records as a new company stores them.
Result Server::add_company_table(const Context& context, int32_t company, const starter::Table& table,
                                 const std::vector<const starter::Record*>& records, DayNumber year_start)
{
    auto found = archives_.find(table.shape.tag);
    if (found == archives_.end())
        return 0; // an archive this server does not keep
    Context ctx{&found->second, company_of(found->second, company), company, 0, context.client};
    for (const starter::Record* record : records) {
        Bytes bytes = record->tag == SystemStatus::tag
                          ? bytes_of_record(new_company_status(record->as<SystemStatus>(), year_start))
                          : Bytes(record->bytes.begin(), record->bytes.end());
        bytes.resize(found->second.record_size, '\0');
        Result added =
            table.code ? add_unless_kept(ctx, bytes) : add_numbered_by_company(ctx, company, bytes);
        if (failed(added))
            return added;
    }
    return 0;
}

// A record found by its id, which is the company's number; one already there is kept.
Result Server::add_numbered_by_company(const Context& context, int32_t company, Bytes& record)
{
    Bytes stored;
    if (succeeded(load_record(context, company, stored)))
        return 0;
    Result id = add_record(context, record);
    if (failed(id))
        return id;
    // Numbers taken out of step would give the company another's status.
    return id == company ? Result{0} : storage_failure;
}

// A record found by its code; the company's own of the same code is kept.
Result Server::add_unless_kept(const Context& context, Bytes& record)
{
    Result id = add_record(context, record);
    return id == msg::duplicate_code || id == msg::code_in_table ? Result{0} : id;
}

Result Server::add_first_warehouse(const Context& context, int32_t company)
{
    auto found = archives_.find(warehouse_tag);
    if (found == archives_.end())
        return 0;
    Context ctx{&found->second, company_of(found->second, company), company, 0, context.client};
    std::optional<Entry> existing;
    if (Result looked = first_entry(ctx, 1, {}, std::nullopt, existing); failed(looked) || existing)
        return looked; // a failure, or the company already has its warehouses
    Bytes record = bytes_of_record(new_warehouse(1));
    record.resize(found->second.record_size, '\0');
    Result id = add_record(ctx, record);
    first_warehouses_.erase(company);
    return failed(id) ? id : Result{0};
}

} // namespace velto::db
