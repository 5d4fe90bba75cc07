/*
 * Picks archives by the mask, finds from their field tables where each record holds a pair, and
 * reads the records of each company that keeps a year in lire. Changed records are gathered as
 * copies in memory, and a second pass writes them back, so no scan runs over an archive while it
 * is being changed. Both passes switch the server's current company and warehouse, and
 * `recalc_euro` sets the caller's back at the end. The decision on a single pair lies in
 * `recalculated_pair`, which touches no archive.
 */
#include "database/euro_recalc.h"

#include "business/amounts.h"
#include "database/db.h"
#include "database/server.h"
#include "records/archive_catalog.h"
#include "records/company.h"
#include "records/system_status.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace velto::db {

namespace {

// Where a record holds a pair, and what kind of pair it is.
struct PairSlot
{
    // Counted from the start of the record, with the shift of the enclosing group's repetition
    // already added.
    uint32_t offset = 0;
    PairKind kind = PairKind::amount;
};

// A pair is declared as two 8-byte amounts, the only field of that shape.
bool is_pair(const FieldDesc& desc)
{
    return !desc.is_group() && desc.type() == FieldType::decimal && desc.size == 8 && desc.count == 2;
}

// The figures that the server keeps, per warehouse or per company, follow the
// writes of what they total: they are no pairs of the recalculation's.
bool derived(const ArchiveLayout& layout, uint32_t offset)
{
    // An offset of zero switches this test off; otherwise everything from the warehouse part to
    // the record's end counts as derived.
    if (layout.warehouse_offset && offset >= layout.warehouse_offset)
        return true;
    // The range is half open: a part at 100 with length 16 covers offsets 100 to 115, and a pair
    // at 116 is outside it.
    return std::ranges::any_of(layout.company_parts(), [&](const RecordPart& part) {
        return offset >= part.offset && offset < uint32_t{part.offset} + part.length;
    });
}

// Walks a flat field table in which a group's descriptor is followed directly by those of its
// members, nested groups included.
class PairFinder
{
public:
    PairFinder(const StoredFields& table, const ArchiveLayout& layout) : table_(table), layout_(layout) {}

    // Moves the slots out, so a finder serves for one call.
    std::vector<PairSlot> find()
    {
        level(0, table_.fields.size(), 0);
        // `unique` drops only neighbours, so equal offsets must first be brought together.
        std::ranges::sort(slots_, {}, &PairSlot::offset);
        auto same = std::ranges::unique(slots_, {}, &PairSlot::offset); // the same bytes under another tag
        slots_.erase(same.begin(), same.end());
        return std::move(slots_);
    }

private:
    // The index of the next field at the same level: a group at 5 with 3 inner fields is followed
    // by 9.
    size_t after(size_t i) const { return i + 1 + table_.fields[i].inner_count(); }

    void level(size_t begin, size_t end, uint32_t shift)
    {
        for (size_t i = begin; i < end; i = after(i)) {
            const FieldDesc& desc = table_.fields[i];
            if (desc.is_group()) {
                // Inner offsets already point into the first repetition, so the shift starts at 0.
                // In a group of 3 elements of 40 bytes, a pair declared at offset 10 gives slots
                // at 10, 50 and 90.
                for (uint32_t n = 0; n < desc.count; ++n)
                    level(i + 1, after(i), shift + n * desc.size);
            } else if (is_pair(desc) && !derived(layout_, desc.offset + shift)) {
                slots_.push_back({desc.offset + shift, pair_kind(table_.info[i].name)});
            }
        }
    }

    const StoredFields& table_;
    const ArchiveLayout& layout_;
    std::vector<PairSlot> slots_;
};

struct Archive
{
    Tag tag;
    uint16_t size = 0;
    std::vector<PairSlot> pairs;
};

const ArchiveLayout* layout_of(Tag tag)
{
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == tag)
            return layout;
    return nullptr;
}

std::vector<Archive> archives_of(const std::vector<Tag>& tags)
{
    std::vector<Archive> archives;
    // A tag without a layout, without a field table or without a pair left to recalculate drops
    // out here, so that its records are never scanned.
    for (Tag tag : tags) {
        const ArchiveLayout* layout = layout_of(tag);
        auto fields = std::ranges::find(stored_archive_fields(), tag, &StoredFields::tag);
        if (!layout || fields == stored_archive_fields().end())
            continue;
        Archive archive{tag, layout->record_size, PairFinder(*fields, *layout).find()};
        if (!archive.pairs.empty())
            archives.push_back(std::move(archive));
    }
    return archives;
}

business::CompanySettings settings_of(const SystemStatus& status, const Amount& rate)
{
    // A word other than the euro's code counts as lire, so a company with such a word passes
    // `keeps_lire` and is recalculated.
    auto currency = [](uint16_t word) {
        return word == static_cast<uint16_t>(business::Currency::euro) ? business::Currency::euro
                                                                       : business::Currency::lire;
    };
    business::CompanySettings settings;
    settings.decimals = {status.quantity_decimals, status.lire_price_decimals, status.lire_amount_decimals,
                         status.euro_price_decimals, status.euro_amount_decimals};
    settings.current_year = currency(status.current_year_currency);
    settings.previous_year = currency(status.previous_year_currency);
    settings.euro_rate = rate;
    return settings;
}

bool keeps_lire(const business::CompanySettings& settings)
{
    return settings.current_year == business::Currency::lire ||
           settings.previous_year == business::Currency::lire;
}

// 1 when a pair of the record changed.
bool recalculate(const business::CompanySettings& company, const Archive& archive, Bytes& record)
{
    bool changed = false;
    for (const PairSlot& slot : archive.pairs) {
        // Copied out and in with `memcpy`, since a slot's offset need not be aligned for an
        // amount.
        AmountPair pair;
        std::memcpy(&pair, record.data() + slot.offset, sizeof pair);
        AmountPair done = recalculated_pair(company, pair, slot.kind);
        // `recalculated_pair` also returns pairs it leaves alone, so the comparison of bytes
        // decides whether the record has to be written.
        if (std::memcmp(&done, &pair, sizeof pair) != 0) {
            std::memcpy(record.data() + slot.offset, &done, sizeof done);
            changed = true;
        }
    }
    return changed;
}

// Holds the whole record, since the write comes after the scan has closed, and the company, which
// must be current again before the record is put back.
struct Rewrite
{
    int32_t company = 0;
    Tag tag;
    int32_t id = 0;
    Bytes record;
};

// The changed records of one archive, all read before anything is written.
Result gather(const business::CompanySettings& company, int32_t number, const Archive& archive,
              std::vector<Rewrite>& out)
{
    // On success the result is the scan's handle, which the calls below need.
    Result scan = VDXScanOpen(archive.tag, 1);
    TRY(scan);
    Bytes record(archive.size, '\0');
    KeyPosition position;
    Result read = VDXScanLocateKey(archive.tag, scan, nullptr, 0, record.data(), archive.size, &position);
    for (; succeeded(read);
         read = VDXScanArchNextKey(archive.tag, scan, record.data(), archive.size, &position))
        if (recalculate(company, archive, record))
            out.push_back({number, archive.tag, position.id, record});
    (void)VDXScanClose(scan);
    // Running off the end is how a good scan stops, so it becomes 0; another failure is returned,
    // after the scan has been closed.
    return read == end_of_scan ? Result{0} : read;
}

// Another company's stock is read and written back at its first warehouse.
Result enter_company(int32_t number)
{
    TRY(VDXClientSetCurrentAzienda(number));
    return VDXClientSetREF(0);
}

Result company_numbers(int32_t company, std::vector<int32_t>& numbers)
{
    // Zero and negative numbers all stand for every company, not -1 alone.
    if (company > 0) {
        numbers.push_back(company);
        return 0;
    }
    Scan<Company> scan(1);
    for (const Company& each : scan.records())
        numbers.push_back(each.header.id);
    // A loop cut short by a failed read looks like a finished one, so the scan's error decides.
    return scan.error();
}

Result gather_all(uint32_t mask, const std::vector<int32_t>& numbers, const Amount& rate,
                  std::vector<Rewrite>& rewrites, EuroRecalcOutcome& outcome)
{
    // Worked out once, since the slots depend on the archive's layout and not on the company.
    std::vector<Archive> archives = archives_of(euro_recalc_selection(mask));
    for (int32_t number : numbers) {
        TRY(enter_company(number));
        // The status record's id is the company's number. A company without one ends the run with
        // `no_record`, before anything is written.
        Found<SystemStatus> status = find_by_id<SystemStatus>(number);
        if (!status)
            return failed(status.error) ? status.error : no_record;
        business::CompanySettings settings = settings_of(*status, rate);
        if (!keeps_lire(settings)) {
            ++outcome.euro_companies;
            continue;
        }
        ++outcome.companies;
        for (const Archive& archive : archives)
            TRY(gather(settings, number, archive, rewrites));
    }
    return 0;
}

Result write_all(const std::vector<Rewrite>& rewrites)
{
    // A failure below returns before the commit.
    Transaction transaction;
    TRY(transaction.status());
    int32_t company = 0;
    for (const Rewrite& rewrite : rewrites) {
        // `gather_all` goes company by company, so rewrites of one company lie together and the
        // switch is made once for each.
        if (rewrite.company != company)
            TRY(enter_company(company = rewrite.company));
        Bytes record = rewrite.record;
        TRY(VDXPutRecordFromRecID(rewrite.tag, rewrite.id, record.data(),
                                  static_cast<int32_t>(record.size())));
    }
    return transaction.commit();
}

} // namespace

std::vector<Tag> euro_recalc_selection(uint32_t mask)
{
    // Bit 0 is the first entry: a mask of 5 (binary 101) takes DBCF and DBPA. Bits past the last
    // entry are ignored. The order must stay that of the window's buttons.
    static constexpr Tag buttons[] = {Tag("DBCF"), Tag("DBPN"), Tag("DBPA"), Tag("DBCE"), Tag("DBPE"),
                                      Tag("DBMG"), Tag("DBMV"), Tag("DBIN"), Tag("DBLI"), Tag("DBDF"),
                                      Tag("DBAG"), Tag("DBBZ"), Tag("DBEF"), Tag("DBPR"), Tag("DBOR"),
                                      Tag("DBAQ"), Tag("DBSN"), Tag("DBFD"), Tag("DBAC")};
    std::vector<Tag> tags;
    for (size_t k = 0; k < std::size(buttons); ++k)
        if (mask & (1u << k))
            tags.push_back(buttons[k]);
    // The row archives of the chosen ones are added behind them, so that pairs held in rows are
    // recalculated too.
    for (Tag rows : Server::instance().rows_of_archives(tags))
        tags.push_back(rows);
    return tags;
}

PairKind pair_kind(std::string_view field_name)
{
    // Without a dot `rfind` gives `npos`, and adding 1 wraps to 0, which keeps the whole name.
    // "rows.unit_price" becomes "unit_price", a unit price.
    std::string_view name = field_name.substr(field_name.rfind('.') + 1);
    if (name == "exchange_rate")
        return PairKind::rates;
    bool per_unit = name.find("price") != std::string_view::npos ||
                    name.find("unit") != std::string_view::npos || name == "reference_cost" ||
                    name == "average_cost" || name == "last_cost" || name == "previous_cost";
    return per_unit ? PairKind::unit_price : PairKind::amount;
}

AmountPair recalculated_pair(const business::CompanySettings& company, const AmountPair& pair, PairKind kind)
{
    // Equal halves are no amounts in two currencies: a marker such as -1 for "none given".
    if (kind == PairKind::rates || pair.lire.is_zero() || pair.lire == pair.euro)
        return pair;
    // Both directions must round at the same kind of decimals, or a pair that agrees would look
    // wrong.
    bool price = kind == PairKind::unit_price;
    Amount back = price ? business::convert_price_to_lire(company, pair.euro)
                        : business::convert_amount_to_lire(company, pair.euro);
    if (back == pair.lire)
        return pair; // the halves agree, whichever was typed
    // At 1936.27 with no lire decimals and two euro decimals, 193627 lire beside 90.00 euro
    // converts back to 174264, so the euro half becomes 100.00. A pair of 1000 and 0.52 converts
    // back to 1007 and is worked out again, but to the same 0.52, so `recalculate` sees no change.
    return {pair.lire, price ? business::convert_price_to_euro(company, pair.lire)
                             : business::convert_amount_to_euro(company, pair.lire)};
}

Result recalc_euro(uint32_t mask, int32_t company, const Amount& rate, uint16_t warehouse,
                   EuroRecalcOutcome& outcome)
{
    // Read before anything switches the company; a success is the company's number, kept for the
    // end.
    Result current = Server::instance().current_company();
    TRY(current);
    outcome = {};
    std::vector<int32_t> numbers;
    TRY(company_numbers(company, numbers));
    std::vector<Rewrite> rewrites;
    // From here the current company may have moved, so errors are held in `done` instead of
    // returned at once: the caller's company and warehouse are set back on failure too.
    Result done = gather_all(mask, numbers, rate, rewrites, outcome);
    if (succeeded(done) && !rewrites.empty())
        done = write_all(rewrites);
    (void)VDXClientSetCurrentAzienda(current);
    (void)VDXClientSetREF(warehouse);
    // After a failure `records` stays 0, while the company counts may show how far the reading
    // got.
    if (succeeded(done))
        outcome.records = static_cast<int64_t>(rewrites.size());
    return done;
}

} // namespace velto::db
