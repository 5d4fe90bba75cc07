// The program itself, as velto-drive drives it: its own event hook, its
// archives and the desk it draws.

#include "app/areas.h"
#include "app/cashreg/simulated_register.h"
#include "app/print/destination.h"
#include "app/print/preview_window.h"
#include "app/print/print_state.h"
#include "app/shell/app_hook.h"
#include "app/shell/desk.h"
#include "app/shell/menus.h"
#include "app/shell/message_boxes.h"
#include "app/shell/settings.h"
#include "database/cards.h"
#include "database/new_archive.h"
#include "database/vdx.h"
#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/numbers/decimal.h"
#include "print_answers.h"
#include "records/archive_catalog.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_sales.h"
#include "tools/drive/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace velto::drive {
namespace {

// Only the desk window has lines to give. The result is empty for another window, and also for
// no_window, which is tested first so that it cannot match a desk_window() that is itself
// no_window.
std::vector<std::string> desk_lines(WindowId window)
{
    if (window == no_window || window != desk_window())
        return {};
    std::vector<std::string> lines{desk_archive_line(), desk_year_line()};
    // The company line goes in front when there is one, so the result has three lines with a
    // company and two without. The archive line is then not always the first.
    if (std::string firm = desk_company_line(); !firm.empty())
        lines.insert(lines.begin(), firm);
    return lines;
}

Result make_archive(const std::string& path, const std::string& company, int year)
{
    // Only the company and the year are set; the other settings keep the defaults that
    // ArchiveSettings gives them.
    db::ArchiveSettings settings;
    settings.company_name = company;
    settings.fiscal_year = year;
    return db::create_archive(path, settings);
}

// The demo's firm, then its year posted through the program, sales by its documents.
Result make_demo(const std::string& path, DayNumber until)
{
    // The archive must exist before anything can be posted in it, so a failure here returns at
    // once and the posting is not tried. The fiscal year is the year of the last day wanted.
    TRY(demo::make_demo_archive(path, until.date().year, until));
    return demo::post_in_demo_archive(path, until);
}

Result open_archive(const std::string& path)
{
    FileSpec spec;
    TRY(FAPathToFileSpec(&spec, path, true));
    return open_company_archive(&spec);
}

// Every print goes to a text file there, so that the driver reads what was printed.
void print_into(const std::string& path)
{
    FileSpec spec;
    // There is no result to return: a path that cannot be turned into a FileSpec registers no
    // answer for the destination.
    if (failed(FAPathToFileSpec(&spec, path, true)))
        return;
    answer_destination_with_text_file(spec);
}

// The coordinates are written only when the text is found in the preview; on false they keep what
// the caller had there.
bool printed_text_at(WindowId window, const std::string& text, int32_t* x, int32_t* y)
{
    std::optional<Point> spot = preview_text_spot(window, text);
    if (spot) {
        *x = spot->x;
        *y = spot->y;
    }
    return spot.has_value();
}

// A print whose destination dialog waits for its start is the scenario's to answer.
bool is_printing()
{
    // Busy alone is not enough: while the destination dialog is open and the run is still waiting,
    // this answers false even though the engine is busy. Once the run leaves the waiting state, a
    // busy engine counts as printing again.
    const PrintEngineState& engine = print_engine();
    bool asking = engine.job.dialog != no_window && engine.job.run == PrintRunState::waiting;
    return static_cast<bool>(engine.busy) && !asking;
}

// A new company keeps the general accounts; the reminder of a first backup is let go.
std::vector<FirstOpenAnswer> first_open_answers()
{
    using namespace literals;
    return {{"Azienda nuova", std::string("Sì"_w)}, {"copia di sicurezza", "Continua"}};
}

// A record in memory with its place in the archive. An id of 0 means that no stored record stands
// behind the bytes, which is how stored_text and record_stored tell a blank record from a read
// one.
struct StoredRecord
{
    Tag tag;
    int32_t id = 0;
    std::string bytes;
};

// Finds the archive by its tag, then fills out in one of two ways: "new" gives a zeroed record
// with id 0, a number reads that record from the archive. An unknown tag and a malformed number
// return different errors.
Result read_stored(const std::string& tag, const std::string& record, StoredRecord& out)
{
    out.tag = Tag::from_text(tag);
    auto layout = std::ranges::find(stored_archives(), out.tag, &ArchiveLayout::tag);
    if (tag.size() != 4 || layout == stored_archives().end())
        return GEN_ERR_NOT_FOUND;
    // The buffer takes the archive's full record size before the read, because the read writes
    // straight into it and field offsets are later counted from its start.
    out.bytes.assign((*layout)->record_size, '\0');
    if (record == "new")
        return 0;
    // Digits alone are accepted, so "-3", "12a" and an empty text are refused before the
    // conversion.
    if (record.empty() || !std::ranges::all_of(record, [](char c) { return c >= '0' && c <= '9'; }))
        return GEN_ERR_BAD_PARAM;
    out.id = std::atoi(record.c_str());
    return VDXGetRecordFromRecID(out.tag, out.id, out.bytes.data(), static_cast<int32_t>(out.bytes.size()));
}

// A text field of the archive by its tag, or null.
const FieldDesc* text_field(Tag archive, const std::string& tag)
{
    // A tag must have exactly four characters; the length is tested together with the search,
    // before the table is used. Groups are passed over in the loop below, and the first match
    // wins.
    auto table = std::ranges::find(stored_archive_fields(), archive, &StoredFields::tag);
    if (tag.size() != 4 || table == stored_archive_fields().end())
        return nullptr;
    for (const FieldDesc& desc : table->fields)
        if (desc.tag == Tag::from_text(tag) && !desc.is_group() &&
            (desc.type() == FieldType::text || desc.type() == FieldType::coded_text))
            return &desc;
    return nullptr;
}

// A decimal field of the archive by its tag, or null.
const FieldDesc* decimal_field(Tag archive, const std::string& tag)
{
    // Null is not an error for the callers: they try this lookup first and fall back to
    // text_field.
    auto table = std::ranges::find(stored_archive_fields(), archive, &StoredFields::tag);
    if (tag.size() != 4 || table == stored_archive_fields().end())
        return nullptr;
    for (const FieldDesc& desc : table->fields)
        if (desc.tag == Tag::from_text(tag) && !desc.is_group() && desc.type() == FieldType::decimal)
            return &desc;
    return nullptr;
}

// Reads the whole record, changes the named fields in memory and writes it back once. A bad field
// returns before that write, so the earlier fields of the same call are not stored either. For
// "new" the write gets id 0 and a record zeroed outside the named fields.
Result plain_write(const std::string& tag, const std::string& record,
                   const std::vector<std::pair<std::string, std::string>>& fields)
{
    StoredRecord stored;
    TRY(read_stored(tag, record, stored));
    for (const auto& [name, value] : fields) {
        // A figure, such as a lot's stock, is written as typed: "9,000"; a pair as its euro half.
        if (const FieldDesc* figure = decimal_field(stored.tag, name)) {
            // The last element starts (count - 1) * size bytes after the field: with offset 40,
            // size 8 and count 2 that is byte 48, and with count 1 it is the offset itself.
            DNTextToDecimal(static_cast<int>(figure->size), -1, Rounding::half_up, value,
                            reinterpret_cast<uint8_t*>(stored.bytes.data() + figure->offset +
                                                       (figure->count - 1) * figure->size));
            continue;
        }
        const FieldDesc* desc = text_field(stored.tag, name);
        // A text longer than its field is refused rather than cut. The length is counted in bytes.
        if (!desc || value.size() > desc->size)
            return GEN_ERR_BAD_PARAM;
        // Padding to the full width wipes out a longer old text: "AB" in a field of 5 becomes "AB"
        // and three spaces. The replacement has the same length as what it replaces, so the
        // offsets of later fields still hold.
        std::string padded = value + std::string(desc->size - value.size(), ' ');
        stored.bytes.replace(desc->offset, desc->size, padded);
    }
    return VDXPutRecordFromRecID(stored.tag, stored.id, stored.bytes.data(),
                                 static_cast<int32_t>(stored.bytes.size()));
}

// The text receives either the field's value or the reason for the failure, and the returned bool
// tells which.
bool stored_text(const std::string& tag, const std::string& record, const std::string& field,
                 std::string* text)
{
    StoredRecord stored;
    // An id of 0 counts as a failure even when the read succeeded, since "new" yields a blank
    // record that nobody has stored.
    if (Result read = read_stored(tag, record, stored); failed(read) || stored.id == 0) {
        *text = "no record " + record + " of " + tag + " could be read, error " + std::to_string(read);
        return false;
    }
    // A figure reads as the program writes it; a pair as its euro half, its last element.
    if (const FieldDesc* figure = decimal_field(stored.tag, field)) {
        char out[64];
        const auto* last = reinterpret_cast<const uint8_t*>(stored.bytes.data() + figure->offset +
                                                            (figure->count - 1) * figure->size);
        *text = std::string(out, DNDecimalToText(static_cast<int>(figure->size), last, out, sizeof out));
        return true;
    }
    const FieldDesc* desc = text_field(stored.tag, field);
    if (!desc) {
        *text = tag + " has no text or figure field " + field;
        return false;
    }
    *text = stored.bytes.substr(desc->offset, desc->size);
    // The set is built with an explicit length of 2 so that the zero byte belongs to it: records
    // that began zeroed end their texts with zeros, others with spaces. For a blank field the
    // search returns npos, npos + 1 is 0, and the whole text is erased.
    text->erase(text->find_last_not_of(std::string(" \0", 2)) + 1);
    return true;
}

bool record_stored(const std::string& tag, const std::string& record)
{
    StoredRecord stored;
    // The id test makes "new" answer false, although read_stored succeeds for it.
    return succeeded(read_stored(tag, record, stored)) && stored.id != 0;
}

// Any plain field of the archive by its tag, or null.
const FieldDesc* tagged_field(Tag archive, const std::string& tag)
{
    // Unlike text_field and decimal_field, this accepts every type, because set_field chooses the
    // conversion by type itself.
    auto table = std::ranges::find(stored_archive_fields(), archive, &StoredFields::tag);
    if (tag.size() != 4 || table == stored_archive_fields().end())
        return nullptr;
    for (const FieldDesc& desc : table->fields)
        if (desc.tag == Tag::from_text(tag) && !desc.is_group())
            return &desc;
    return nullptr;
}

// The field takes the value as a person would type it.
Result set_field(Tag archive, std::string& bytes, const std::string& tag, const std::string& value)
{
    const FieldDesc* desc = tagged_field(archive, tag);
    // The field must end within the record given; the copies below write through a bare pointer
    // and rely on this test.
    if (!desc || desc->end() > bytes.size())
        return GEN_ERR_BAD_PARAM;
    char* at = bytes.data() + desc->offset;
    switch (desc->type()) {
    case FieldType::text:
    case FieldType::coded_text:
        if (value.size() > desc->size)
            return GEN_ERR_BAD_PARAM;
        std::memcpy(at, (value + std::string(desc->size - value.size(), ' ')).data(), desc->size);
        return 0;
    case FieldType::decimal: // a pair takes the value as its euro half, its last element
        DNTextToDecimal(static_cast<int>(desc->size), -1, Rounding::half_up, value,
                        reinterpret_cast<uint8_t*>(at + (desc->count - 1) * desc->size));
        return 0;
    case FieldType::integer:
    case FieldType::coded_number: {
        int64_t number = std::atoll(value.c_str());
        // The copy below takes desc->size bytes out of an eight-byte number, so a wider field
        // would read past its end.
        if (desc->size > sizeof number)
            return GEN_ERR_BAD_PARAM;
        // The low bytes come first, so 300 in a two-byte field is stored as 2C 01.
        std::memcpy(at, &number, desc->size); // little-endian, as stored
        return 0;
    }
    case FieldType::date: {
        int day = 0, month = 0, year = 0;
        std::optional<DayNumber> date;
        // The order is day, month, year: "5/3/2024" is 5 March. With fewer than three numbers the
        // date stays empty and the value is refused.
        if (std::sscanf(value.c_str(), "%d/%d/%d", &day, &month, &year) == 3)
            date = DayNumber::from_date(day, month, year);
        if (!date || desc->size != sizeof(DayNumber))
            return GEN_ERR_BAD_PARAM;
        std::memcpy(at, &*date, sizeof(DayNumber));
        return 0;
    }
    default:
        return GEN_ERR_BAD_PARAM;
    }
}

// Builds the master record and its rows from zeroed bytes, then sends them together as one request
// to add a record. An unknown field or a value that does not fit returns before anything is sent.
Result card_write(const std::string& tag, const Program::FieldValues& master,
                  const std::vector<Program::FieldValues>& rows)
{
    auto layout = std::ranges::find(stored_archives(), Tag::from_text(tag), &ArchiveLayout::tag);
    if (tag.size() != 4 || layout == stored_archives().end())
        return GEN_ERR_NOT_FOUND;
    Tag rows_tag = (*layout)->rows;
    auto row_layout = std::ranges::find(stored_archives(), rows_tag, &ArchiveLayout::tag);
    // An archive without a rows archive is accepted as long as no rows are given.
    if (!rows.empty() && row_layout == stored_archives().end())
        return GEN_ERR_BAD_PARAM;
    std::string record((*layout)->record_size, '\0');
    for (const auto& [field, value] : master)
        TRY(set_field((*layout)->tag, record, field, value));
    // With no rows the row layout may be the end iterator, so it is dereferenced only when there
    // are some.
    size_t row_size = rows.empty() ? 0 : (*row_layout)->record_size;
    std::string all_rows;
    for (const Program::FieldValues& fields : rows) {
        std::string row(row_size, '\0');
        for (const auto& [field, value] : fields)
            TRY(set_field(rows_tag, row, field, value));
        // Rows are joined without separators: three rows of 64 bytes make 192, and row i starts at
        // i * row_size. This is why the card also carries the row count and size.
        all_rows += row;
    }
    // It takes the text's address and length as they are at the call, so both strings must be
    // complete before the card is built.
    auto span_of = [](const std::string& text) {
        return db::ConstBuffer(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    db::CardBytes card{(*layout)->tag,
                       0,
                       0,
                       span_of(record),
                       span_of(all_rows),
                       static_cast<int16_t>(rows.size()),
                       static_cast<int32_t>(row_size)};
    db::CardAnswer answer = db::send_card(db::RequestCode::add_record, false, card);
    return answer.status;
}

// One simulated register at a time, speaking the protocol of the RCH
// registers, in real time as the program's serial waits are.
struct SimulatedCashRegister
{
    // Declared before the line, so it is constructed first and destroyed last.
    cashreg::testing::RegisterRealTime time;
    cashreg::testing::SimulatedRegister line;
    explicit SimulatedCashRegister(const std::string& port) : line(port) {}
};
// Null until the first "register" command; cash_register refuses receipts while it is.
std::unique_ptr<SimulatedCashRegister> simulated_register;

// "2,51" in cents; false for anything else.
bool cents_of(const std::string& text, int64_t* cents)
{
    // Without a comma the whole text is the euro part and the cents are "00": "2" gives 200 and
    // "2,51" gives 251. "2,5" is refused for its single decimal, and "1,2,3" because "2,3" is not
    // all digits.
    size_t comma = text.find(',');
    std::string whole = text.substr(0, comma);
    std::string part = comma == std::string::npos ? "00" : text.substr(comma + 1);
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Nine digits at most keep the product by 100 far within 64 bits. An empty part fails the
    // digit test, so ",50" is refused, and so is a sign.
    if (!digits(whole) || !digits(part) || part.size() != 2 || whole.size() > 9)
        return false;
    *cents = std::atoll(whole.c_str()) * 100 + std::atoll(part.c_str());
    return *cents > 0;
}

void program_flags(uint32_t bits)
{
    ProgramConfig& config = program_config();
    // Bits are only added: flags of 4 with bits 1 become 5, and no call here can clear one.
    config.flags.set_bits(static_cast<decltype(config.flags.bits())>(config.flags.bits() | bits));
}

// The verb "register" starts a register on the port in words[0]; any other verb is taken as a
// receipt, with its number in words[0] and the amounts after it. Both read words[0], so at least
// one word must be passed.
bool cash_register(const std::string& verb, const std::vector<std::string>& words, std::string* failure)
{
    if (verb == "register") {
        // The old register is destroyed first; otherwise the new one would be constructed while
        // the old one still existed, perhaps on the same port.
        simulated_register.reset();
        simulated_register = std::make_unique<SimulatedCashRegister>(words[0]);
        // It outlives the program's restarts, and goes before the port settings it changed do.
        static const bool released_at_exit = std::atexit([] { simulated_register.reset(); }) == 0;
        (void)released_at_exit;
        return true;
    }
    if (!simulated_register) {
        *failure = "no register: write \"register COM1\" first";
        return false;
    }
    // A receipt of the register's journal: a sale in department 2 of each amount, paid in cash.
    int receipt = std::atoi(words[0].c_str());
    // The records are gathered here and reach the journal only after every check, so a refused
    // receipt leaves the journal unchanged. Receipt 12 with "2,50" and "1,00" gives items of 250
    // and 100 and an end record with total 350.
    std::vector<std::string> records;
    int64_t total = 0;
    for (size_t i = 1; i < words.size(); ++i) {
        int64_t cents = 0;
        if (!cents_of(words[i], &cents)) {
            *failure = "not an amount: " + words[i] + " (write 2,50)";
            return false;
        }
        total += cents;
        records.push_back(cashreg::testing::item_record(1, 0, 2, cents, 100));
    }
    // A word that is not a number converts to 0 and is refused here, after the amounts, so a bad
    // amount is reported first.
    if (receipt <= 0) {
        *failure = "not a receipt number: " + words[0];
        return false;
    }
    records.push_back(cashreg::testing::end_record(1, 10, 1, total, receipt, 9));
    simulated_register->line.add_journal_block(records);
    return true;
}

} // namespace

const Program& driven_program()
{
    // The comma expression turns the registration into a static initialiser: it runs once, on the
    // first call and before the program below is built, and later calls skip it.
    static const bool registered = (register_program_areas(), true);
    (void)registered;
    // The entries are matched by position, so their order must follow Program's own. Most are
    // functions for the driver to call later, but first_open_answers is called here and its result
    // is kept. Every call returns this same object.
    static const Program program{handle_app_event,
                                 nullptr,
                                 nullptr,
                                 desk_lines,
                                 make_archive,
                                 open_archive,
                                 make_demo,
                                 message_box_text,
                                 print_into,
                                 answer_prints_with,
                                 is_printing,
                                 printed_text_at,
                                 first_open_answers(),
                                 plain_write,
                                 stored_text,
                                 record_stored,
                                 card_write,
                                 cash_register,
                                 program_flags};
    return program;
}

} // namespace velto::drive
