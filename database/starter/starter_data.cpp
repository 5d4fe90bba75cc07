/*
 * Turns the starter text files into binary records, driven by a fixed list that ties each file
 * name to a record type. Loading walks that list, not the files it is handed, so records come out
 * grouped by table in list order. Each file is parsed into rows, and each row is laid over a blank
 * record holding the type's defaults. An error does not stop the load: problems gather beside the
 * records.
 */
#include "database/starter/starter_data.h"

#include "database/starter/starter_checks.h"
#include "records/accounting_causal.h"
#include "records/common_data.h"
#include "records/company.h"
#include "records/customer_supplier.h"
#include "records/deposit_title.h"
#include "records/document_type.h"
#include "records/fixed_codes.h"
#include "records/ledger_account.h"
#include "records/payment_terms.h"
#include "records/system_status.h"
#include "records/user.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "records/warehouse_causal.h"

#include <algorithm>
#include <set>

namespace velto::db::starter {

namespace {

// Shape, blank maker, code segment and layout all come from the one type R, so an entry cannot mix
// two record types.
template <class R>
Table table(std::string_view file, Scope scope)
{
    return {file, shape_of<R>(), scope, &blank_record<R>, code_of_record<R>(), R::archive};
}

// The company's code is given when the archive is made; the record is found by its id.
Table found_by_id(Table table)
{
    table.code.reset();
    return table;
}

const std::vector<Table>& table_list()
{
    // Built on the first call and kept until the program ends, so the span from tables() stays
    // valid.
    static const std::vector<Table> list = {
        table<CommonData>("common_data.txt", Scope::shared),
        table<User>("users.txt", Scope::shared),
        found_by_id(table<Company>("company.txt", Scope::each_company)),
        table<SystemStatus>("system_status.txt", Scope::each_company),
        table<FixedCodes>("fixed_codes.txt", Scope::each_company),
        table<LedgerAccount>("accounts.txt", Scope::shared),
        table<VatCode>("vat_codes.txt", Scope::shared),
        table<VatRegister>("vat_registers.txt", Scope::each_company),
        table<AccountingCausal>("accounting_causals.txt", Scope::shared),
        table<PaymentTerms>("payment_terms.txt", Scope::shared),
        table<DepositTitle>("deposit_titles.txt", Scope::shared),
        table<WarehouseCausal>("warehouse_causals.txt", Scope::shared),
        table<DocumentType>("document_types.txt", Scope::each_company),
        table<CustomerSupplier>("customers.txt", Scope::shared),
    };
    return list;
}

// The match is exact, the first of two equal names wins, and the pointer is into the caller's
// span.
const SourceFile* file_named(std::span<const SourceFile> files, std::string_view name)
{
    auto found = std::ranges::find(files, name, &SourceFile::name);
    return found == files.end() ? nullptr : &*found;
}

// A column that names no field is told once, where it is named.
using UnknownColumns = std::set<std::pair<int, std::string>>;

Record read_row(const Table& table, const Row& row, std::vector<Problem>& problems, UnknownColumns& unknown)
{
    Record record{table.shape.tag, table.blank(), std::string(table.file), row.line};
    for (const Cell& cell : row.cells) {
        std::optional<FieldAt> field = find_field(table.shape, cell.column);
        if (!field) {
            // The set takes a column line and name once: a misspelt column over forty rows gives
            // one problem, not forty.
            if (unknown.emplace(cell.column_line, cell.column).second)
                problems.push_back(
                    {record.file, cell.column_line, table.shape.tag.text() + " has no field " + cell.column});
            continue;
        }
        // Noted before the value is tried, so line_of finds the line even of a refused value.
        record.value_lines.emplace_back(field->offset, cell.line);
        if (auto refused = set_field(table.shape, *field, cell.value, record.bytes.data()))
            problems.push_back({record.file, cell.line, cell.column + ": " + *refused});
    }
    return record;
}

void read_table(const Table& table, std::span<const SourceFile> files, Data& data)
{
    const SourceFile* file = file_named(files, table.file);
    if (!file) {
        data.problems.push_back({std::string(table.file), 0, "the file is missing"});
        return;
    }
    Parsed parsed = parse_table_text(file->name, file->text);
    data.problems.insert(data.problems.end(), parsed.problems.begin(), parsed.problems.end());
    // One set for each file, as its keys hold a line but no file name.
    UnknownColumns unknown;
    for (const Row& row : parsed.rows)
        data.records.push_back(read_row(table, row, data.problems, unknown));
}

} // namespace

std::span<const Table> tables()
{
    return table_list();
}

// The pointers are into records and hold only while that vector is unchanged.
std::vector<const Record*> Data::of(Tag tag) const
{
    std::vector<const Record*> out;
    for (const Record& record : records)
        if (record.tag == tag)
            out.push_back(&record);
    return out;
}

Data load(std::span<const SourceFile> files, const std::vector<KnownCode>& known)
{
    Data data;
    for (const Table& table : tables())
        read_table(table, files, data);
    // A file called vat_code.txt gives two problems: vat_codes.txt is missing, and no table reads
    // vat_code.txt.
    for (const SourceFile& file : files)
        if (std::ranges::none_of(tables(), [&](const Table& t) { return t.file == file.name; }))
            data.problems.push_back({std::string(file.name), 0, "no table is read from this file"});
    // Runs after every table is read, because a record may name a code from a table further down
    // the list.
    check(data, known);
    return data;
}

} // namespace velto::db::starter
