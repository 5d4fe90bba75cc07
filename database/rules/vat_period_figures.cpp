// The VAT figures of the open period that the status record shows: deferred
// VAT registered and fallen due, and the takings still to be ventilated. Each
// counts the dates after the last settlement up to its register's last final
// print, which is the period the next final settlement takes.
#include "database/rules/vat_period_figures.h"

#include "business/amounts.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"

#include <map>

namespace velto::db {

namespace {

struct PeriodFigures
{
    AmountPair sales_registered, purchases_registered, sales_due, purchases_due, takings;
};

// Answers for one run of the figures whether a date is in a register's open period. The lower
// bound is shared by the whole company, the upper one belongs to each register and is looked up
// once per code, then kept in `printed_`. It holds the store by reference, so it must not outlive
// it.
class Period
{
public:
    Period(RuleStore& store, const SystemStatus& status)
        : store_(store), after_(status.last_vat_settlement_date)
    {}

    // Whether the register's open period holds the date.
    [[nodiscard]] Result holds(const FixedText<2>& register_code, DayNumber date, bool& inside)
    {
        DayNumber printed;
        TRY(printed_to(register_code, printed));
        // Open below, closed above: with the settlement at day 100 and the register printed to day
        // 130, day 100 is out while 101 and 130 are in. A register not printed past the settlement
        // holds no date at all.
        inside = date.count() > after_.count() && date.count() <= printed.count();
        return 0;
    }

private:
    [[nodiscard]] Result printed_to(const FixedText<2>& code, DayNumber& printed)
    {
        if (auto known = printed_.find(code.str()); known != printed_.end()) {
            printed = known->second;
            return 0;
        }
        VatRegister book{};
        Result found = find_by_code(store_, code, book);
        // A code that no register has is not an error here: the date is taken from `book` all the
        // same and kept under that code, so the next record with it costs no second search. Any
        // other failure is returned and not kept.
        if (failed(found) && found != no_record)
            return found;
        printed = book.last_printed_date;
        printed_.emplace(code.str(), printed);
        return 0;
    }

    RuleStore& store_;
    DayNumber after_;
    std::map<std::string, DayNumber> printed_;
};

void add_pair(AmountPair& total, const AmountPair& amount)
{
    total.lire += amount.lire;
    total.euro += amount.euro;
}

// Any kind other than purchases counts as sales.
bool is_sales_kind(DeferredVat::VatRegisterKind kind)
{
    return kind != DeferredVat::VatRegisterKind::purchases;
}

[[nodiscard]] Result add_deferred(RuleStore& store, Period& period, PeriodFigures& figures)
{
    std::vector<int32_t> ids;
    TRY(store.list(DeferredVat::tag, 1, {}, ids));
    for (int32_t id : ids) {
        DeferredVat deferred{};
        bool inside = false;
        TRY(read_record(store, id, deferred));
        TRY(period.holds(deferred.vat_register_code, deferred.vat_date, inside));
        if (inside)
            add_pair(is_sales_kind(deferred.vat_register_kind) ? figures.sales_registered
                                                               : figures.purchases_registered,
                     deferred.vat);
    }
    return 0;
}

// A row is tested by its own payable date but takes register and kind from its master. VAT
// registered before the last settlement can therefore fall due in this period, and count here
// without counting as registered.
[[nodiscard]] Result add_fallen_due(RuleStore& store, Period& period, PeriodFigures& figures)
{
    std::vector<int32_t> ids;
    TRY(store.list(DeferredVatRow::tag, 1, {}, ids));
    std::map<int32_t, DeferredVat> masters;
    for (int32_t id : ids) {
        DeferredVatRow row{};
        bool inside = false;
        TRY(read_record(store, id, row));
        // Rows of one master share a single read. When the master is gone its entry stays zeroed
        // and is not read again, so its rows are tested with an empty register code.
        auto [master, fresh] = masters.try_emplace(row.master_id);
        if (fresh)
            if (Result read = read_record(store, row.master_id, master->second);
                failed(read) && read != no_record)
                return read;
        TRY(period.holds(master->second.vat_register_code, row.payable_date, inside));
        if (inside)
            add_pair(is_sales_kind(master->second.vat_register_kind) ? figures.sales_due
                                                                     : figures.purchases_due,
                     row.vat);
    }
    return 0;
}

[[nodiscard]] Result add_takings(RuleStore& store, const CompanyBasis& basis, Period& period,
                                 PeriodFigures& figures)
{
    std::vector<int32_t> ids;
    // A named variable because `key_bytes` only points at it: it has to live until the list is
    // done.
    auto kind = EntryKind::daily_takings;
    auto key = key_bytes(kind);
    TRY(store.list(JournalEntry::tag, JournalEntry::by_kind.number, key, ids));
    for (int32_t id : ids) {
        JournalEntry entry{};
        JournalRow row{};
        bool inside = false;
        TRY(read_record(store, id, entry));
        TRY(period.holds(entry.vat_register_code, entry.registration_date, inside));
        std::vector<int32_t> rows;
        auto master = key_bytes(id);
        if (!inside)
            continue;
        TRY(store.list(JournalRow::tag, 1, master, rows));
        if (rows.empty())
            continue;
        // Only the first row listed gives the entry's takings, by its debit amount; an entry
        // without rows adds nothing.
        TRY(read_record(store, rows[0], row));
        bool previous = entry.flags.has(JournalEntry::Flags::previous_year);
        add_pair(figures.takings, previous
                                      ? business::set_amount_pair_prev_year(basis.settings, row.debit_amount)
                                      : business::set_amount_pair(basis.settings, row.debit_amount));
    }
    return 0;
}

// An archive this file does not keep, or a company without its records, adds nothing.
Result unless_absent(Result result)
{
    return result == no_archive || result == no_record ? Result{0} : result;
}

} // namespace

Result fill_vat_period_figures(RuleStore& store, Bytes& record)
{
    CompanyBasis basis;
    PeriodFigures figures;
    if (Result loaded = load_company_basis(store, basis); failed(loaded))
        return unless_absent(loaded);
    // The status comes from the record passed in, not from the one loaded with the basis, so the
    // period starts at the settlement date that record carries.
    basis.status = record_of<SystemStatus>(record);
    Period period(store, basis.status);
    // Each pass is excused separately: an archive missing for one still lets the others run. Any
    // other failure returns before `record` is touched.
    TRY(unless_absent(add_deferred(store, period, figures)));
    TRY(unless_absent(add_fallen_due(store, period, figures)));
    TRY(unless_absent(add_takings(store, basis, period, figures)));
    SystemStatus& status = basis.status;
    status.sales_deferred_vat_registered = figures.sales_registered;
    status.purchase_deferred_vat_registered = figures.purchases_registered;
    status.sales_deferred_vat_due = figures.sales_due;
    status.purchase_deferred_vat_due = figures.purchases_due;
    status.takings_to_ventilate = figures.takings;
    // Overwrites in place and keeps the record's length: if it holds 100 bytes and the structure
    // 120, the first 100 are replaced and the rest dropped; bytes past the structure stay as they
    // were.
    Bytes filled = bytes_of_record(status);
    record.replace(0, std::min(record.size(), filled.size()), filled, 0,
                   std::min(record.size(), filled.size()));
    return 0;
}

} // namespace velto::db
