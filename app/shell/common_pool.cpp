/*
 * Converts coded fields between their stored bytes and the text shown, by rules read from a block
 * of bytes called the pool. A field's rule number is the byte offset of its rule there, and 0
 * means no rule. Loading the pool installs the two conversion functions in the record layer, which
 * then calls them; each finds its rule and branches on its kind: a code of another archive, a code
 * of a list, or a lire and euro pair. The pool and the choice of currency shown are shared by the
 * whole program.
 */
#include "app/shell/common_pool.h"

#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "business/amounts.h"
#include "business/record_filter.h"
#include "database/vdx.h"
#include "platform/core/memory.h"
#include "platform/core/report.h"
#include "platform/graphics/bytes.h"
#include "records/archive_catalog.h"
#include "records/header.h"
#include "resources/shell/messages.h"
#include "resources/shell/texts.h"
#include "storage/layout/field_text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace velto {
namespace {

constexpr Tag pool_type("pool");
constexpr Tag pool_context("pool");

// These values are stored in the pool itself, so they cannot be renumbered without changing the
// dictionary.
enum class RuleKind : uint16_t
{
    lookup = 1,
    code_list = 2,
    amount_pair = 3,
};

// The rule's words: kind, code, then what the kind needs.
enum RuleOffset : size_t
{
    // Offsets in bytes from the start of a rule. Several names share 4 and 6 because what follows
    // the code depends on the kind.
    at_kind = 0,
    at_code = 2,
    at_lookup_count = 4,
    at_first_lookup = 6,
    at_list = 4,
    at_lire_flags = 4,
    at_euro_flags = 6,
};
// Three values of four bytes: the archive's tag, the key number and the tag of the field to show.
constexpr size_t lookup_size = 12;
// When set, the amount in that currency is a unit price, with the decimals and the conversion of
// prices.
constexpr uint16_t lire_unit_price = 0x80, euro_unit_price = 0x200;

struct Rule
{
    RuleKind kind = RuleKind::lookup;
    Result code = 0; // what a text that names nothing answers
    std::vector<CodedLookup> lookups;
    int32_t list = 0;
    uint16_t lire_flags = 0, euro_flags = 0;
};

struct Pool
{
    std::vector<uint8_t> bytes;
    bool loaded = false;
    // Empty means no choice was made, which differs from a choice of lire (false).
    std::optional<bool> euro_shown; // a card's choice; else the working year's currency
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

// `word_at` and `long_at` do not check their offset: every read of a rule must be covered by this
// test first.
bool fits(size_t offset, size_t length)
{
    return offset + length <= pool().bytes.size();
}

uint16_t word_at(size_t offset)
{
    return load_le<uint16_t>(pool().bytes.data(), offset);
}

uint32_t long_at(size_t offset)
{
    return load_le<uint32_t>(pool().bytes.data(), offset);
}

// The stored count is followed only as far as the bytes go, so a short pool gives fewer look-ups.
// A rule at offset 100 with a count of 2 has them at 106 and 118 and ends at 130.
std::vector<CodedLookup> lookups_at(size_t offset)
{
    size_t count = word_at(offset + at_lookup_count);
    std::vector<CodedLookup> out;
    for (size_t i = 0, at = offset + at_first_lookup; i < count && fits(at, lookup_size);
         ++i, at += lookup_size)
        out.push_back({Tag(long_at(at)), static_cast<int32_t>(long_at(at + 4)), Tag(long_at(at + 8))});
    return out;
}

std::optional<Rule> read_rule(uint16_t offset)
{
    // Six bytes cover the kind, the code and the first word after it, which is all the look-up
    // count needs; the other kinds test their longer form below.
    if (!fits(offset, at_first_lookup))
        return std::nullopt;
    Rule rule;
    rule.kind = static_cast<RuleKind>(word_at(offset + at_kind));
    // Read as a signed word, so that a stored 0xFFFF becomes -1 and not 65535.
    rule.code = static_cast<int16_t>(word_at(offset + at_code));
    switch (rule.kind) {
    case RuleKind::lookup:
        rule.lookups = lookups_at(offset);
        return rule;
    case RuleKind::code_list:
        if (!fits(offset, at_list + 4))
            return std::nullopt;
        rule.list = static_cast<int32_t>(long_at(offset + at_list));
        return rule;
    case RuleKind::amount_pair:
        if (!fits(offset, at_euro_flags + 2))
            return std::nullopt;
        rule.lire_flags = word_at(offset + at_lire_flags);
        rule.euro_flags = word_at(offset + at_euro_flags);
        return rule;
    }
    // Reached for a kind outside the three, since the value was cast from the pool without a
    // check.
    return std::nullopt;
}

// A coded field shown before the pool is there would show wrong codes: the program stops.
Result not_loaded()
{
    (void)report_error(GEN_ERR_NOT_READY, pool_context, "CommonPool non inizializzato", report_fatal);
    return GEN_ERR_NOT_READY;
}

// ---- Texts

// A code ends at its first NUL, as a zeroed field holds none.
std::string trimmed(const char* text, size_t length)
{
    std::string_view view(text, strnlen(text, length));
    size_t first = view.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // From the first to the last non-blank, inclusive: "  AB " has them at 2 and 3, so two
    // characters are taken. Blanks inside the text stay.
    return std::string(view.substr(first, view.find_last_not_of(' ') - first + 1));
}

// Fills the whole width and writes no closing NUL. With any alignment bit set the text goes to the
// right: "AB" in a width of 5 starts at 3. A text too long loses its end, whichever the alignment.
void fit(std::string_view shown, char* text, size_t width, uint8_t flags)
{
    if (!text || width == 0)
        return;
    std::memset(text, ' ', width);
    size_t length = std::min(shown.size(), width);
    size_t at = (flags & coded_alignment_bits) ? width - length : 0;
    if (length > 0)
        std::memcpy(text + at, shown.data(), length);
}

Result shown(std::string_view text_shown, char* text, size_t width, uint8_t flags)
{
    fit(text_shown, text, width, flags);
    // The length of the text itself, even where less of it fitted in the width.
    return static_cast<Result>(text_shown.size());
}

// Sizes of four and above read the first four bytes, two and three read two, both signed; a single
// byte gives 0.
int64_t stored_number(const uint8_t* field, size_t size)
{
    if (size >= 4)
        return load_le<int32_t>(field, 0);
    return size >= 2 ? load_le<int16_t>(field, 0) : 0;
}

// A number's bytes may well be blanks or '#': only its value says it is none.
bool is_blank_key(std::span<const uint8_t> key, bool number)
{
    // For a text, blanks and NULs both mean no code. A number is blank only when all its bytes are
    // 0: 8224 is 0x2020, two bytes equal to blanks, and is still a key. An empty key counts as
    // blank, so `describe` may look at the first byte after this test.
    return std::ranges::all_of(key, [&](uint8_t b) { return b == 0 || (!number && b == ' '); });
}

// ---- Archive look-ups

const ArchiveLayout* layout_of(Tag archive)
{
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == archive)
            return layout;
    return nullptr;
}

std::optional<FieldDesc> field_of(Tag archive, Tag field)
{
    for (const StoredFields& stored : stored_archive_fields())
        if (stored.tag == archive)
            for (const FieldDesc& desc : stored.fields)
                if (desc.tag == field && !desc.is_group())
                    return desc;
    return std::nullopt;
}

bool marked_for_deletion(const ArchiveLayout& layout, const std::vector<uint8_t>& record)
{
    // An archive without the header, or a record too short to hold one, has no such mark to read
    // and counts as not marked.
    if (!layout.has_header || record.size() < sizeof(RecordHeader))
        return false;
    RecordHeader header;
    std::memcpy(&header, record.data(), sizeof header);
    return header.flags.has(RecordHeader::Flags::marked_for_deletion);
}

std::string field_text(const std::vector<uint8_t>& record, const FieldDesc& field)
{
    // A field that would reach past the record gives an empty text instead of reading beyond it.
    if (field.offset + field.size > record.size())
        return {};
    const auto* bytes = reinterpret_cast<const char*>(record.data()) + field.offset;
    // Text is taken from the record's bytes as it stands; other types are converted first, then
    // freed of the padding blanks.
    if (field.type() == FieldType::text || field.type() == FieldType::coded_text)
        return trimmed(bytes, field.size);
    char text[64];
    FieldFormat format{sizeof text};
    (void)RLFieldToText(record.data() + field.offset, field.type_word, field.size, text, format);
    return trimmed(text, sizeof text);
}

// The description of the record the code names, in the first archive that has one.
Result describe(const Rule& rule, std::span<const uint8_t> key, bool number, std::string& out)
{
    out.clear();
    if (is_blank_key(key, number))
        return 0;
    if (!number && key[0] == '#') { // stands for several records
        out = dictionary_text(text::various).value_or("");
        return 0;
    }
    for (const CodedLookup& lookup : rule.lookups) {
        const ArchiveLayout* layout = layout_of(lookup.archive);
        std::optional<FieldDesc> field = field_of(lookup.archive, lookup.field);
        // A look-up whose archive or field is not in the catalogue is skipped, and the next one
        // may still answer.
        if (!layout || !field)
            continue;
        std::vector<uint8_t> record(layout->record_size);
        // A failed read of whatever kind moves on to the next archive, so the order of the
        // look-ups is their priority.
        if (failed(VDXDBDecode(lookup.archive, lookup.key_number, key.data(),
                               static_cast<int32_t>(key.size()), record.data(),
                               static_cast<int32_t>(record.size()))))
            continue;
        // A marked record ends the search with a refusal: a later archive holding the same code is
        // not tried.
        if (marked_for_deletion(*layout, record))
            return msg::record_marked_for_deletion;
        out = field_text(record, *field);
        return 0;
    }
    // Callers test this with `failed`, so the value stored in the rule decides whether an unknown
    // code is refused or accepted with an empty description.
    return rule.code;
}

// ---- Kind 1: a code of another archive

Result lookup_to_text(const Rule& rule, uint16_t type_word, const uint8_t* field, size_t size, char* text,
                      size_t width, uint8_t flags)
{
    bool number = is_binary_type(type_word);
    int64_t value = number ? stored_number(field, size) : 0;
    // A stored 0 means no code, so it shows as blanks instead of "0" and no archive is read.
    if (number && value == 0)
        return shown({}, text, width, flags);
    std::string code = number ? std::to_string(value) : trimmed(reinterpret_cast<const char*>(field), size);
    // Without the description flag the code itself is shown, and it is not checked against any
    // archive.
    if (!(flags & coded_show_description))
        return shown(code, text, width, flags);
    std::string description;
    if (Result found = describe(rule, {field, size}, number, description); failed(found)) {
        // The text is blanked before the error is returned, so the description of an earlier code
        // does not stay beside this one.
        fit({}, text, width, flags);
        return found;
    }
    return shown(description, text, width, flags);
}

// What the typed text names as the field stores it: the number's bytes, or the code blank-filled.
Result key_of_typed(uint16_t type_word, size_t size, const std::string& typed, std::vector<uint8_t>& key)
{
    if (typed.empty()) {
        // An emptied field is stored as zeros for a number and blanks for a text, which
        // `is_blank_key` recognises, so clearing a code is not refused as unknown.
        key.assign(size, is_binary_type(type_word) ? 0 : ' ');
        return 0;
    }
    if (!is_binary_type(type_word)) {
        key.assign(size, ' ');
        // A typed code longer than the field is cut to its size; a shorter one keeps the blanks
        // after it.
        std::copy_n(typed.begin(), std::min(typed.size(), size), key.begin());
        return 0;
    }
    // A stand-alone description of a plain integer as wide as the field, so the key builder parses
    // the digits without applying the field's own coded type.
    FieldDesc number{Tag(), static_cast<uint16_t>(FieldType::integer), static_cast<uint16_t>(size), 0, 1};
    Result built = business::build_key_from_text(typed, key, number);
    return failed(built) ? built : Result{0};
}

Result lookup_from_text(const Rule& rule, uint16_t type_word, uint8_t* field, size_t size, char* text,
                        size_t length, uint8_t flags)
{
    std::string typed = trimmed(text, length);
    std::vector<uint8_t> key;
    TRY(key_of_typed(type_word, size, typed, key));
    // The copy below writes the whole key into the field, so its length must be exactly the
    // field's size, whatever length the builder left.
    key.resize(size, is_binary_type(type_word) ? 0 : ' ');
    bool number = is_binary_type(type_word);
    std::string description;
    // Checked before anything is written: a refused code leaves both the stored field and the
    // typed text as they were.
    TRY(describe(rule, key, number, description));
    std::copy(key.begin(), key.end(), field);
    // The text is then rewritten as the field shows it: blanks for no code, the description when
    // the flag asks for it, otherwise the code typed, without its outer blanks.
    fit(is_blank_key(key, number)          ? std::string()
        : (flags & coded_show_description) ? description
                                           : typed,
        text, length, flags);
    return 0;
}

// ---- Kind 2: a code of a code list

Result list_to_text(const Rule& rule, const uint8_t* field, size_t size, char* text, size_t width,
                    uint8_t flags)
{
    // List codes are 16 bits unsigned, so a stored word of 0xFFFF is looked up as 65535, not -1.
    auto code = static_cast<uint16_t>(stored_number(field, size));
    return shown(code_list_text(rule.list, code).value_or(""), text, width, flags);
}

// An emptied field is code 0, shown with the list's text for it when it has one.
Result list_from_text(const Rule& rule, uint8_t* field, size_t size, char* text, size_t length, uint8_t flags)
{
    // The code is written as two bytes, so a smaller field is refused before it could be overrun.
    if (size < 2)
        return GEN_ERR_BAD_PARAM;
    std::string typed = trimmed(text, length);
    // Typed text must match an entry of the list; nothing typed skips the search and means code 0.
    std::optional<uint16_t> code = typed.empty() ? uint16_t{0} : code_list_find(rule.list, typed);
    if (!code)
        return rule.code;
    // Only the first two bytes are written; `list_to_text` keeps the same 16 bits, so any bytes
    // after them do not change the code shown.
    store_le<uint16_t>(field, 0, *code);
    // The list's own wording replaces what was typed. Without one, code 0 shows blanks and another
    // code keeps the typed text.
    fit(code_list_text(rule.list, *code).value_or(*code ? typed : std::string()), text, length, flags);
    return 0;
}

// ---- Kind 3: an amount pair in the shown currency

// Shown, an amount stands to the right with its thousands marked; as it is
// edited (a format without alignment) it is plain, as typed.
FieldFormat pair_format(const Rule& rule, bool euro, size_t width, bool shown)
{
    const business::CompanyDecimals decimals = company_settings().decimals;
    // Each currency has its own decimals, and prices have theirs apart from amounts; the rule's
    // flag for the shown currency picks between them.
    int scale = euro ? ((rule.euro_flags & euro_unit_price) ? decimals.euro_prices : decimals.euro_amounts)
                     : ((rule.lire_flags & lire_unit_price) ? decimals.lire_prices : decimals.lire_amounts);
    constexpr uint32_t right = 0x100;
    uint32_t look = shown ? right | format_separators : 0;
    // One word holds it all: the width in the low bits, capped so that it cannot spill into the
    // flags, then the look, then the decimals from bit 16 up. Two decimals add 0x20000, and right
    // alignment adds 0x100.
    return FieldFormat{static_cast<uint32_t>(std::min<size_t>(width, format_width_bits)) | look |
                       static_cast<uint32_t>(scale) << 16};
}

Result pair_to_text(const Rule& rule, const uint8_t* field, size_t size, char* text, size_t width,
                    uint8_t flags)
{
    if (size < sizeof(AmountPair))
        return GEN_ERR_BAD_PARAM;
    bool euro = shown_currency_euro();
    // The pair is stored lire first and euro right after it, so the euro amount starts one
    // `Amount` into the field.
    const uint8_t* amount = field + (euro ? sizeof(Amount) : 0);
    // No alignment bits means the field is being edited, which drops the separators and the right
    // alignment.
    bool shown = (flags & coded_alignment_bits) != 0;
    return RLFieldToText(amount, static_cast<uint16_t>(FieldType::decimal), sizeof(Amount), text,
                         pair_format(rule, euro, width, shown));
}

// The other currency's amount of the one typed.
Amount converted(const Rule& rule, const Amount& typed, bool euro)
{
    // The rule's price flag is read for the currency typed, not for the one converted to, and
    // chooses the price or the amount conversion.
    business::CompanySettings company = company_settings();
    if (euro)
        return (rule.euro_flags & euro_unit_price) ? business::convert_price_to_lire(company, typed)
                                                   : business::convert_amount_to_lire(company, typed);
    return (rule.lire_flags & lire_unit_price) ? business::convert_price_to_euro(company, typed)
                                               : business::convert_amount_to_euro(company, typed);
}

Result pair_from_text(const Rule& rule, uint8_t* field, size_t size, char* text, size_t length)
{
    if (size < sizeof(AmountPair))
        return GEN_ERR_BAD_PARAM;
    bool euro = shown_currency_euro();
    // Parsed into a buffer of its own, so text that is not a number returns its error with the
    // stored pair unchanged.
    uint8_t typed_bytes[sizeof(Amount)] = {};
    TRY(RLTextToField(typed_bytes, static_cast<uint16_t>(FieldType::decimal), sizeof typed_bytes, text,
                      pair_format(rule, euro, length, true)));
    AmountPair pair;
    // Refers to the half being typed; the line after the copy fills the other half from it. Both
    // are then stored together, so they always come from the same entry, and typing in one
    // currency replaces the amount held in the other.
    Amount& typed = euro ? pair.euro : pair.lire;
    std::memcpy(&typed, typed_bytes, sizeof typed);
    (euro ? pair.lire : pair.euro) = converted(rule, typed, euro);
    std::memcpy(field, &pair, sizeof pair);
    return 0;
}

// A field's conversion by its rule: none for rule 0, a refusal while the pool
// is not loaded or the rule cannot be read; else `convert(rule)`.
template <class Convert>
Result convert_by_rule(uint16_t rule, Convert convert)
{
    // Tested before the pool, so fields without a rule convert without error even when no pool is
    // loaded.
    if (rule == 0)
        return 0;
    if (!pool().loaded)
        return not_loaded();
    std::optional<Rule> read = read_rule(rule);
    // An offset out of range or an unknown kind answers as damaged data, and `convert` is not
    // called.
    return read ? convert(*read) : Result{GEN_ERR_DAMAGED};
}

} // namespace

Result load_common_pool()
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    Result found = dictionary_resource(pool_type, Tag(uint32_t{0}), &handle, &length);
    // Two zero bytes still count as a loaded pool, so fields with rule 0 work; any other rule
    // number finds too few bytes and is reported as damaged. Other failures are returned and leave
    // the pool as it was.
    if (found == GEN_ERR_NOT_FOUND) // a dictionary whose fields have no rules
        return load_common_pool_from({0, 0});
    if (failed(found))
        return found;
    // The lock is declared after the owner, so it is released first at the end of the function.
    // The bytes are copied into a vector before either goes.
    OwnedHandle owned(handle);
    HandleLock lock(owned.get());
    const auto* bytes = lock.get<const uint8_t>();
    return load_common_pool_from(std::vector<uint8_t>(bytes, bytes + length));
}

// Replaces any pool already loaded. The conversions are installed last, when the bytes and the
// flag they depend on are in place.
Result load_common_pool_from(std::vector<uint8_t> bytes)
{
    pool().bytes = std::move(bytes);
    pool().loaded = true;
    RLSetCodedFieldTranslations({commonpool_to_text, commonpool_from_text});
    return 0;
}

void free_common_pool()
{
    // The conversions are withdrawn before the bytes go, so the record layer no longer calls into
    // an empty pool. The choice of currency is kept.
    RLSetCodedFieldTranslations({});
    pool().bytes.clear();
    pool().loaded = false;
}

// At most `max` look-ups, in the order they are tried. The list is empty while no pool is loaded,
// for a rule that cannot be read and for rules of the other kinds.
std::vector<CodedLookup> get_coded_field_lookups(uint16_t rule, size_t max)
{
    std::optional<Rule> read = pool().loaded ? read_rule(rule) : std::nullopt;
    if (!read || read->kind != RuleKind::lookup)
        return {};
    read->lookups.resize(std::min(max, read->lookups.size()));
    return read->lookups;
}

Result commonpool_to_text(uint16_t type_word, const uint8_t* field, size_t size, char* text, size_t width,
                          uint16_t rule, uint8_t flags)
{
    return convert_by_rule(rule, [&](const Rule& read) -> Result {
        switch (read.kind) {
        case RuleKind::lookup:
            return lookup_to_text(read, type_word, field, size, text, width, flags);
        case RuleKind::code_list:
            return list_to_text(read, field, size, text, width, flags);
        case RuleKind::amount_pair:
            return pair_to_text(read, field, size, text, width, flags);
        }
        // `read_rule` lets only the three kinds through, so this serves to give every path an
        // answer.
        return GEN_ERR_DAMAGED;
    });
}

Result commonpool_from_text(uint16_t type_word, uint8_t* field, size_t size, char* text, size_t length,
                            uint16_t rule, uint8_t flags)
{
    return convert_by_rule(rule, [&](const Rule& read) -> Result {
        switch (read.kind) {
        case RuleKind::lookup:
            return lookup_from_text(read, type_word, field, size, text, length, flags);
        case RuleKind::code_list:
            return list_from_text(read, field, size, text, length, flags);
        case RuleKind::amount_pair:
            // An amount takes no flags here: typed text is always read with the shown format, and
            // unlike the other kinds the text is not rewritten afterwards.
            return pair_from_text(read, field, size, text, length);
        }
        return GEN_ERR_DAMAGED;
    });
}

void set_shown_currency_euro(bool euro)
{
    pool().euro_shown = euro;
}

// Drops the choice instead of storing the present currency, so later changes of the working
// currency are followed too.
void follow_working_currency()
{
    pool().euro_shown.reset();
}

// An explicit choice wins, lire included; otherwise the company's working currency is asked at
// each call. Showing and typing both go through here, so a change between the two would store the
// typed figure in the other half of the pair.
bool shown_currency_euro()
{
    if (pool().euro_shown)
        return *pool().euro_shown;
    return company_settings().get_working_currency() == business::Currency::euro;
}

} // namespace velto
