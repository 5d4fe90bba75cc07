#include "database/new_company.h"

#include "database/results.h"
#include "database/server_detail.h"
#include "database/starter/starter_data.h"
#include "platform/dates/dates.h"
#include "records/company.h"
#include "records/fixed_codes.h"

namespace velto::db {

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
    std::vector<const starter::Record*> status = data.of(SystemStatus::tag);
    std::vector<const starter::Record*> fixed = data.of(FixedCodes::tag);
    if (!data.problems.empty() || status.size() != 1 || fixed.size() != 1)
        return bad_starter_data;
    Company owner;
    std::memcpy(&owner, company_record.data(), std::min(sizeof owner, company_record.size()));
    ++deriving_;
    Result made = add_numbered_by_company(
        context, status_tag, company,
        bytes_of_record(new_company_status(status[0]->as<SystemStatus>(), owner.current_year_start)));
    if (succeeded(made))
        made = add_numbered_by_company(context, FixedCodes::tag, company,
                                       Bytes(fixed[0]->bytes.begin(), fixed[0]->bytes.end()));
    if (succeeded(made))
        made = add_first_warehouse(context, company);
    --deriving_;
    return made;
}

// A status record whose id is the company's number; one already there is kept.
Result Server::add_numbered_by_company(const Context& context, Tag tag, int32_t company, Bytes record)
{
    auto found = archives_.find(tag);
    if (found == archives_.end())
        return 0; // an archive this server does not keep
    Context ctx{&found->second, company_of(found->second, company), company, 0, context.client};
    Bytes stored;
    if (succeeded(load_record(ctx, company, stored)))
        return 0;
    record.resize(found->second.record_size, '\0');
    Result id = add_record(ctx, record);
    if (failed(id))
        return id;
    // Numbers taken out of step would give the company another's status.
    return id == company ? 0 : storage_failure;
}

Result Server::add_first_warehouse(const Context& context, int32_t company)
{
    auto found = archives_.find(warehouse_tag);
    if (found == archives_.end())
        return 0;
    Context ctx{&found->second, company_of(found->second, company), company, 0, context.client};
    if (first_entry(ctx, 1, {}, std::nullopt))
        return 0; // the company already has its warehouses
    Bytes record = bytes_of_record(new_warehouse(1));
    record.resize(found->second.record_size, '\0');
    Result id = add_record(ctx, record);
    first_warehouses_.erase(company);
    return failed(id) ? id : 0;
}

} // namespace velto::db
