/*
 * Checks the starter records against each other and against codes known beforehand, and adds what
 * it finds to the data's `problems` with file and line. `Codes` first indexes every coded record
 * by archive and stored code, reporting blank and repeated codes as it goes. The later checks ask
 * that index whether a reference, an upper account level or a proposed account exists. A problem
 * does not stop the run, so one pass reports those of all records. The index points into
 * `data.records`, which must not change while it is in use.
 */
#include "database/starter/starter_checks.h"

#include "platform/core/text.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"

#include <algorithm>
#include <map>

namespace velto::db::starter {

namespace {

bool is_blank(std::string_view bytes)
{
    return std::ranges::all_of(bytes, [](char c) { return c == ' ' || c == '\0'; });
}

std::string shown(std::string_view bytes)
{
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.remove_suffix(1);
    return "\"" + cp1252_to_utf8(bytes) + "\"";
}

const Table* table_of(Tag tag)
{
    auto found = std::ranges::find(tables(), tag, [](const Table& t) { return t.shape.tag; });
    return found == tables().end() ? nullptr : &*found;
}

// The codes of every archive, and the record that holds each.
class Codes
{
public:
    Codes(Data& data, const std::vector<KnownCode>& known) : data_(data)
    {
        // Known codes go in first, with no record. As `emplace` keeps the entry already there, a
        // starter record that repeats a known code is reported as a duplicate, and of two equal
        // records the first stays.
        for (const KnownCode& code : known)
            codes_[code.tag].emplace(code.code, nullptr);
        for (const Record& record : data.records)
            add(record);
    }
    // The table counts even when it has no records yet, so that a reference into it is reported as
    // a missing record and not as a missing archive.
    bool holds(Tag tag) const { return codes_.contains(tag) || table_of(tag); }
    // The record of that code; null for a known code that is no starter record.
    std::optional<const Record*> find(Tag tag, std::string_view code) const
    {
        auto archive = codes_.find(tag);
        if (archive == codes_.end())
            return std::nullopt;
        auto found = archive->second.find(std::string(code));
        if (found == archive->second.end())
            return std::nullopt;
        return found->second;
    }
    void problem(const Record& record, std::string message, std::optional<uint16_t> field = std::nullopt)
    {
        int line = field ? record.line_of(*field) : record.line;
        data_.problems.push_back({record.file, line, std::move(message)});
    }

private:
    void add(const Record& record)
    {
        const Table* table = table_of(record.tag);
        if (!table || !table->code)
            return;
        // The key is the code at its full stored width, padding included, so lookups must pass the
        // stored form as well.
        std::string code(record.bytes_at(table->code->offset, table->code->length));
        if (is_blank(code))
            return problem(record, "the code is blank", table->code->offset);
        if (!codes_[record.tag].emplace(code, &record).second)
            problem(record, "the code " + shown(code) + " is there twice", table->code->offset);
    }

    Data& data_;
    std::map<Tag, std::map<std::string, const Record*>> codes_;
};

bool is_sub_account(const Record* record)
{
    // A known code has no record whose level could be read, so it is accepted.
    return !record || record->as<LedgerAccount>().level == LedgerAccount::Level::sub_account;
}

void check_reference(Codes& codes, const Record& record, const FieldAt& field)
{
    std::string_view value = record.bytes_at(field.offset, field.size);
    if (is_blank(value))
        return;
    std::string what = field.name + ": " + shown(value);
    // The index has one code per record, which can answer only references by key 1.
    if (!codes.holds(field.lookup) || field.lookup_key != 1)
        return codes.problem(record,
                             what + " names a record of " + field.lookup.text() +
                                 ", which a new archive does not hold",
                             field.offset);
    std::optional<const Record*> found = codes.find(field.lookup, value);
    if (!found)
        return codes.problem(record, what + " names no record of " + field.lookup.text(), field.offset);
    if (field.lookup == LedgerAccount::tag && !is_sub_account(*found))
        codes.problem(record, what + " is not a sub-account, the only level posted to", field.offset);
}

// A master "01", an account "01.05", a sub-account "01.05.003".
bool has_form_of_level(std::string_view code, LedgerAccount::Level level)
{
    // The level's number is its count of parts: "01.05.003" has two dots, so three parts. The
    // other tests refuse empty parts, as in "01..003", which would also count as three.
    auto parts = std::ranges::count(code, '.') + 1;
    return parts == static_cast<int>(level) && !code.starts_with('.') && !code.ends_with('.') &&
           code.find("..") == std::string_view::npos;
}

// The levels above an account must exist; only a master has a master type.
void check_account(Codes& codes, const Record& record)
{
    auto account = record.as<LedgerAccount>();
    std::string_view code = account.code.view();
    if (!has_form_of_level(code, account.level))
        return codes.problem(record, "the code " + shown(code) + " does not have the form of its level");
    // Each dot ends one upper level: "01.05.003" looks for "01", then "01.05", and a master has no
    // dot and looks for none. FixedText brings the cut code to the stored form the index uses.
    for (size_t dot = code.find('.'); dot != std::string_view::npos; dot = code.find('.', dot + 1)) {
        FixedText<10> parent;
        parent.assign_cut(code.substr(0, dot));
        if (!codes.find(LedgerAccount::tag, parent.stored()))
            codes.problem(record, "the code " + shown(code) + " has no upper level " + shown(parent.view()));
    }
    // Comparing the two conditions catches both a master without a type and a lower account with
    // one.
    if ((account.level == LedgerAccount::Level::master) != (static_cast<int>(account.master_type) != 0))
        codes.problem(record, "a master account, and only a master account, has a master_type");
}

// A proposed account is blank, a placeholder beginning with "#", a sub-account, or a customer or supplier.
bool may_be_proposed(const Codes& codes, std::string_view stored)
{
    FixedText<10> account;
    account.assign_cut(stored);
    std::string_view code = account.view();
    if (code.empty() || code.starts_with('#'))
        return true;
    FixedText<6> party;
    party.assign_cut(code);
    // The size test comes before the cut code is trusted: "01.05.003" cut to six characters is
    // "01.05.", which must not pass for a party's code.
    if (code.size() <= party.capacity && codes.find(CustomerSupplier::tag, party.stored()))
        return true;
    std::optional<const Record*> found = codes.find(LedgerAccount::tag, account.stored());
    return found && is_sub_account(*found);
}

void check_proposed_accounts(Codes& codes, const Record& record)
{
    const RecordShape& shape = table_of(record.tag)->shape;
    for (size_t row = 0; row < AccountingCausal{}.proposed_accounts.size(); ++row)
        for (const char* side : {".debit_account", ".credit_account"}) {
            // The shape must name both sides of every row, as the field found is used without a
            // test.
            std::optional<FieldAt> field =
                find_field(shape, "proposed_accounts[" + std::to_string(row) + "]" + side);
            std::string_view value = record.bytes_at(field->offset, field->size);
            if (!may_be_proposed(codes, value))
                codes.problem(record,
                              field->name + ": " + shown(value) + " is no sub-account, customer or supplier",
                              field->offset);
        }
}

// A record without a code of its own is found by its id: the file holds exactly one.
void check_single_records(Codes& codes, const Data& data)
{
    for (const Table& table : tables()) {
        if (table.code)
            continue;
        std::vector<const Record*> records = data.of(table.shape.tag);
        for (size_t i = 1; i < records.size(); ++i)
            codes.problem(*records[i],
                          "the archive " + table.shape.tag.text() + " keeps one record of this kind");
        if (records.empty())
            codes.problem({table.shape.tag, {}, std::string(table.file), 0}, "the file holds no record");
    }
}

} // namespace

void check(Data& data, const std::vector<KnownCode>& known)
{
    // All codes are indexed before any reference is checked, so a record may name one that comes
    // after it.
    Codes codes(data, known);
    check_single_records(codes, data);
    for (const Record& record : data.records) {
        // Each record's tag must have an entry in `tables()`, as the table is used without a null
        // test.
        for (const FieldAt& field : lookup_fields(table_of(record.tag)->shape))
            check_reference(codes, record, field);
        if (record.tag == LedgerAccount::tag)
            check_account(codes, record);
        if (record.tag == AccountingCausal::tag)
            check_proposed_accounts(codes, record);
    }
}

} // namespace velto::db::starter
