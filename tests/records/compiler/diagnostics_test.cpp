// Bad resource sources fail the build with the file and line of the fault.
#include "compile.h"

#include <gtest/gtest.h>

namespace {

using velto::test::compile;
using velto::test::Outcome;

TEST(ResourceCompiler, AValidSourcePasses)
{
    // The size is the header's 26 bytes, 6 for code and 6 for note_code, 38 in all. note_code
    // states no width of its own: code:DBBA takes it from the code that archive is found by. The
    // archive named is the record being declared, and its key stands further down, so the
    // reference has to be resolved after the record has been read.
    Outcome run = compile("record Bank DBBA \"Banche\" size 38\n"
                          "    26 code text 6 BACD \"Codice\"\n"
                          "    note_code code:DBBA BANO\n"
                          "    key 1 unique code\n");
    // Printing errors on a failure shows what the compiler wrote, since compile has already
    // removed the folder it was kept in.
    EXPECT_EQ(run.status, 0) << run.errors;
}

// Each form of the language at least once, together.
TEST(ResourceCompiler, EveryFormPasses)
{
    // Settings is headerless, so its offsets begin at 0: 6 for rate, 3 for image, 2 for word, 3 x
    // 2 for days, 2 x 4 for pairs, 2 each for kind and level, 4 each for count and share, 37 in
    // all. Tags under an array must match its elements: SED1 - SED3 names three, and pairs needs
    // four, one for each field of each element. The two slots after per year divide the two
    // elements evenly. In Entry, id takes no bytes of its own because it tags the header's id, so
    // 26 + 2 gives 28.
    Outcome run = compile("group Pair size 4\n"
                          "    a i16\n"
                          "    b i16\n"
                          "record Settings headerless size 37\n"
                          "    0 rate decimal 6 SERA default 1.25\n"
                          "    image bytes 3\n"
                          "    word flags16 SEWO also SEW2 default 0x101\n"
                          "        0x00FF low part \"Basso\"\n"
                          "            1 one\n"
                          "            2 two\n"
                          "        0x8000 high SEHI\n"
                          "    days[3] i16 default -1\n"
                          "        tags SED1 - SED3\n"
                          "    pairs[2] Pair\n"
                          "        tags SEA1 SEB1\n"
                          "        tags SEA2 SEB2\n"
                          "        per year current previous\n"
                          "    kind choice default 2\n"
                          "    level choice SELE default first\n"
                          "        1 first\n"
                          "    count i32 default 307200\n"
                          "    share percent default 95\n"
                          "    key 1 unique count\n"
                          "record Log LOGS headerless size 2\n"
                          "    0 operation choice\n"
                          "record Entry DBEN size 28\n"
                          "    id ENNR \"Numero\" export NumeroInterno\n"
                          "    26 kind i16 ENKI\n"
                          "    key 1 unique header.id\n");
    EXPECT_EQ(run.status, 0) << run.errors;
}

// How the store keeps an archive, said in its declaration; the status record
// holds the sharing word and the counters.
TEST(ResourceCompiler, StorageFormsPass)
{
    // The records lean on one another in both directions. Party's shared unless own_parties names
    // the flag under sharing in Status, and Entry's numbered by names the i32 counter there, which
    // in turn needs the unique key on header.id alone. Party.rule looks up Entry, declared after
    // it, through key 2 and so takes the 4 bytes of its code: 32 + 4 puts link at 36. EntryRow is
    // headerless and begins with master_id because Entry lists it under rows; that also lets its
    // key 2 carry header.id and code of the master.
    Outcome run = compile("record Status SYST shared size 32\n"
                          "    26 last_entry i32\n"
                          "    30 sharing flags16\n"
                          "        own_parties 0x1\n"
                          "record Party DBPP \"Parti\" shared unless own_parties size 50\n"
                          "    26 code code 6 PPCD\n"
                          "    32 rule code:DBEN key 2 PPRU\n"
                          "    36 link i32 PPLI\n"
                          "    40 stock i32\n"
                          "    44 note text 6 PPNO\n"
                          "    per warehouse from stock\n"
                          "    per company link through stock\n"
                          "    per company note\n"
                          "    key 1 unique code\n"
                          "    key 2 link unless 0\n"
                          "    key 4 note unless blank\n"
                          "record Entry DBEN size 30\n"
                          "    26 code text 4 ENCD\n"
                          "    numbered by last_entry\n"
                          "    rows DBER\n"
                          "    key 1 unique header.id\n"
                          "    key 2 unique code\n"
                          "record EntryRow DBER headerless size 6\n"
                          "    0 master_id i32\n"
                          "    4 row_number i16\n"
                          "    key 1 unique master_id row_number\n"
                          "    key 2 master_id covering with master header.id code as by_entry\n");
    EXPECT_EQ(run.status, 0) << run.errors;
}

// Right-aligned offsets indent a short offset deeper than a long one: the
// lines after it stay the record's.
TEST(ResourceCompiler, ARightAlignedOffsetTakesNoChildren)
{
    // The depth of a line cannot be judged by its spaces alone. 28 spare stands 5 spaces in,
    // deeper than the 4 of 26 kind, and id stands 5 in after 1030 count at 4, yet both belong to
    // the record, while 1 first is an entry of kind. The offsets follow on: 26 + 2 is 28, 28 + 972
    // is 1000, 1000 + 30 is 1030, and count ends at the stated 1032.
    Outcome run = compile("record A DBAA size 1032\n"
                          "    26 kind choice AAKI\n"
                          "        1 first\n"
                          "     28 spare 972\n"
                          "   1000 note text 30 AALO\n"
                          "    1030 count i16 AASH\n"
                          "     id AANR\n"
                          "     key 1 unique header.id\n"
                          "     key 2 note\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    run = compile("record A DBAA size 30\n"
                  "    26 code text 4 AACD\n"
                  "       1 first\n");
    EXPECT_NE(run.errors.find("bad.vr:3: only a choice or a flags field has entries under it"),
              std::string::npos)
        << run.errors;
}

// One faulty source and the diagnostic it must draw. A row should hold a single fault, with the
// sizes and offsets around it in order, or the compiler may report something other than what the
// row is about.
struct BadCase
{
    // Shown when an expectation fails, to find the row by; it is not compared.
    const char* what;
    const char* source;
    int line;
    // A part of the wording is enough, such as overlaps or the tag AAAA alone, but it has to match
    // letter by letter.
    const char* message;
};

// With 6 bytes of code after the header the next field follows at 32, so a stated 34 is a gap and
// a stated 30 an overlap. A size too large is reported on the record's line, one too small on the
// field that crosses it: 26 + 6 is 32, short of 40 but past 30. The mask 0x0F holds values up to
// 15, so 16 does not fit, and 70000 is past the 32767 of an i16. Three elements cannot be shared
// out in slots of two.
const BadCase bad_cases[] = {
    {"a field named as the record's own layout", "record A DBAA size 32\n    archive text 6 AACD\n", 2,
     "the field name archive is taken"},
    {"a field named as a C++ word", "record A DBAA size 32\n    class text 6 AACD\n", 2,
     "the field name class is taken"},
    {"a message past the warnings", "message 6000 too_far \"Troppo\"\n", 1,
     "message numbers run from 2001 to 5999"},
    {"unknown field in a key", "record A DBAA size 32\n    code text 6 AACD\n    key 1 unique cod\n", 3,
     "unknown field 'cod'"},
    {"unknown field in the columns", "record A DBAA size 32\n    code text 6 AACD\n    columns header.id\n",
     3, "unknown field 'header.id'"},
    {"a description asked of a field that looks nothing up",
     "record A DBAA size 32\n    code text 6 AACD\n    columns code described\n", 3,
     "'code' looks up no archive, so it has no description"},
    {"a column's width out of range",
     "record A DBAA size 32\n    code text 6 AACD\n    columns code width 0\n", 3,
     "a column's width is 1 to 255 characters"},
    {"a column word before any column", "record A DBAA size 32\n    code text 6 AACD\n    columns width 8\n",
     3, "'width' follows the column it changes"},
    {"unknown archive tag", "record A DBAA size 32\n    code code:ZZZZ 6 AACD\n", 2,
     "unknown archive tag 'ZZZZ'"},
    {"unknown type", "record A DBAA size 32\n    code Money AACD\n", 2, "unknown type 'Money'"},
    {"unknown message", "record A DBAA size 32\n    code text 6 AACD\n    key 1 unique code else gone\n", 3,
     "unknown message 'gone'"},
    {"unknown list", "record A DBAA size 28\n    kind choice:Kinds AAKI\n", 2, "unknown list 'Kinds'"},
    {"duplicate record name", "record A DBAA size 26\nrecord A DBAB size 26\n", 2, "'A' is declared twice"},
    {"duplicate archive tag", "record A DBAA size 26\nrecord B DBAA size 26\n", 2, "DBAA is declared twice"},
    {"duplicate field tag", "record A DBAA size 30\n    a text 2 AAAA\n    b text 2 AAAA\n", 3, "AAAA"},
    {"overlapping field", "record A DBAA size 40\n    code text 6 AACD\n    30 name text 10 AANA\n", 3,
     "overlaps"},
    {"stated offset after a gap", "record A DBAA size 40\n    code text 6 AACD\n    34 name text 6 AANA\n", 3,
     "is stated at 34 but follows at 32"},
    {"field past the size", "record A DBAA size 30\n    code text 6 AACD\n", 2,
     "past the record's size of 30"},
    {"size larger than the fields", "record A DBAA size 40\n    code text 6 AACD\n", 1, "the size is 40"},
    {"code wider than its archive",
     "record A DBAA size 32\n    code text 6 AACD\n    key 1 unique code\n"
     "record B DBBB size 30\n    a code:DBAA 4 BBAA\n",
     5, "codes of DBAA are 6"},
    {"two messages with one number", "message 2017 a \"A\"\nmessage 2017 b \"B\"\n", 2, "declared twice"},
    {"a flag of two bits", "record A DBAA size 28\n    state flags16 AAST\n        both 0x3\n", 3, "one bit"},
    {"an unclosed text", "record A DBAA \"Banche size 26\n", 1, "not closed"},
    {"an unknown declaration", "recrd A DBAA size 26\n", 1, "begins no declaration"},
    {"element tags of the wrong count", "record A DBAA size 30\n    days[2] i16\n        tags AAD1\n", 2,
     "has 1 tags under it, but takes 2"},
    {"group element tags of the wrong count",
     "group P size 4\n    a i16\n    b i16\nrecord A DBAA size 34\n    p[2] P\n        tags AAA1 AAB1 AAA2\n",
     5, "one for each field of each element"},
    {"an alias tag taken by another field",
     "record A DBAA size 30\n    a i16 AAAA also AAAB\n    b i16 AAAB\n", 3, "AAAB"},
    {"a flag's tag taken by a field",
     "record A DBAA size 30\n    a flags16 AAAA\n        0x1 on AAAB\n"
     "    b i16 AAAB\n",
     4, "AAAB"},
    {"a part over a flag's bit",
     "record A DBAA size 28\n    s flags16 AAST\n        0x00FF low part\n"
     "        0x1 first\n",
     4, "overlap"},
    {"a part's value too wide",
     "record A DBAA size 28\n    s flags16 AAST\n        0x0F low part\n"
     "            16 big\n",
     4, "does not fit"},
    {"an integer default that does not fit", "record A DBAA size 28\n    n i16 AANN default 70000\n", 2,
     "not a number that fits"},
    {"a decimal default that is no number", "record A DBAA size 30\n    p percent AAPP default 1e3\n", 2,
     "not a decimal number"},
    {"a default on a date", "record A DBAA size 28\n    d day AADD default 1\n", 2, "takes no default"},
    {"a headerless record keyed by the header's id",
     "record A DBAA headerless size 2\n    n i16\n"
     "    key 1 unique header.id\n",
     3, "unknown field 'header.id'"},
    {"a key of no rows carrying a master",
     "record A DBAA size 32\n    code text 6 AACD\n    key 1 code covering with master header.id\n", 3,
     "are no rows"},
    {"a key carrying what its master lacks",
     "record M DBMM size 30\n    26 code text 4 MMCD\n    rows DBMR\n"
     "record R DBMR headerless size 6\n    0 master_id i32\n    4 row_number i16\n"
     "    key 1 master_id row_number covering with master name\n",
     7, "unknown field 'name' of M"},
    {"a key carrying nothing of its master",
     "record A DBAA headerless size 6\n    0 master_id i32\n    4 row_number i16\n"
     "    key 1 master_id covering with master as by_nothing\n",
     4, "the master's fields"},
    {"an id tag without a header", "record A DBAA headerless size 2\n    id AANR\n    n i16\n", 2,
     "only a record with a header"},
    {"a record without a tag", "record A \"A\" size 26\n", 1, "the archive's four-letter tag"},
    {"a byte array too long", "record A DBAA size 26\n    b bytes 40000\n", 2, "the width of bytes"},
    {"a default too long", "record A DBAA size 28\n    c text 2 AACC default \"ITA\"\n", 2,
     "longer than the field"},
    {"a sharing flag the status record lacks",
     "record S SYST size 28\n    sharing flags16\n        own_parties 0x1\n"
     "record A DBAA shared unless own_zones size 26\n",
     4, "'own_zones' is no flag of S"},
    {"rows with a header", "record A DBAA size 26\n    rows DBAB\nrecord B DBAB size 26\n", 2,
     "must be headerless and begin with its master's id"},
    {"rows with a sharing of their own",
     "record A DBAA size 26\n    rows DBAB\nrecord B DBAB shared headerless size 6\n"
     "    master_id i32\n    row_number i16\n",
     3, "shared as it is"},
    {"figures per company of a record always shared",
     "record A DBAA shared size 30\n    n i32 AANN\n    per company n\n", 3, "only a record shared unless"},
    {"figures per company ending before they begin",
     "record S SYST size 28\n    sharing flags16\n        own_parties 0x1\n"
     "record A DBAA shared unless own_parties size 34\n    n i32 AANN\n    m i32 AAMM\n"
     "    per company m through n\n",
     7, "comes before"},
    {"figures per company of an unknown field",
     "record S SYST size 28\n    sharing flags16\n        own_parties 0x1\n"
     "record A DBAA shared unless own_parties size 30\n    n i32 AANN\n    per company n through z\n",
     6, "unknown field 'z'"},
    {"a variant of an archive nobody stores", "record A DBAA variant 1 size 26\n", 1,
     "which no record stores"},
    {"two variants of one number",
     "record A DBAA size 26\nrecord B DBAA variant 1 size 26\nrecord C DBAA variant 1 size 26\n", 3,
     "two variants 1"},
    {"a variant with keys of its own",
     "record A DBAA size 30\n    n i32 AANN\nrecord B DBAA variant 2 size 30\n    n i32 AANN\n    key 1 n\n",
     3, "a variant states no keys"},
    {"a variant with a header of a headerless record",
     "record A DBAA headerless size 4\n    n i32\nrecord B DBAA variant 1 size 30\n    n i32\n", 3,
     "a variant has a header when"},
    {"an empty record that is no variant", "record A DBAA headerless size 0\n", 1, "the size in bytes"},
    {"an empty variant with fields",
     "record A DBAA headerless size 4\n    n i32\nrecord B DBAA headerless variant 1 size 0\n    n i32\n", 4,
     "past the record's size of 0"},
    {"a description of no variant", "record A DBAA description AAAA size 26\n", 1,
     "variant, description or size"},
    {"listings of a key of different lengths",
     "record A DBAA size 34\n    n i32 AANN\n    m i32 AAMM\n    key 2 n side=0 or m\n", 4,
     "as many parts as the first"},
    {"a key's constant that is no i16", "record A DBAA size 30\n    n i32 AANN\n    key 2 n side=x\n", 3,
     "a key's constant"},
    {"a key over a decimal too wide to compare",
     "record A DBAA size 38\n    n decimal 12 AANN\n    key 2 n\n", 3, "decimals of at most 9 bytes"},
    {"a counter the status record lacks",
     "record S SYST size 30\n    26 last i32\nrecord A DBAA size 26\n    numbered by first\n"
     "    key 1 unique header.id\n",
     4, "'first' is no i32 counter"},
    {"a number no unique key finds",
     "record S SYST size 30\n    26 last i32\nrecord A DBAA size 26\n    numbered by last\n", 4,
     "needs a unique key of header.id alone"},
    {"blanks left out of a number key", "record A DBAA size 30\n    n i32 AANN\n    key 2 n unless blank\n",
     3, "say unless 0"},
    {"a code found by a key that is no code",
     "record A DBAA size 30\n    n i32 AANN\n    key 2 n\nrecord B DBBB size 30\n    a code:DBAA key 2\n", 5,
     "key 2 of DBAA is not a single text or code"},
    {"slots that do not divide the array", "record A DBAA size 32\n    n[3] i16\n        per year a b\n", 3,
     "3 elements are no whole number of 2 slots"},
    {"a slot named twice", "record A DBAA size 34\n    n[4] i16\n        per year a a\n", 3,
     "slot 'a' is named twice"},
};

TEST(ResourceCompiler, EveryFaultNamesItsFileAndLine)
{
    // EXPECT lets the loop go on after a failure, so one run lists the rows that differ and not
    // just the first.
    for (const BadCase& bad : bad_cases) {
        // Each row is compiled in a folder made for it and removed again, so rows do not affect
        // one another and their order is free.
        Outcome run = compile(bad.source);
        // The status is what std::system returned, not an exit code, so it is compared with 0 and
        // nothing else.
        EXPECT_NE(run.status, 0) << bad.what;
        std::string where = "bad.vr:" + std::to_string(bad.line) + ": ";
        // A source may draw several diagnostics; it is enough that one of them stands on the
        // wanted line.
        EXPECT_NE(run.errors.find(where), std::string::npos) << bad.what << "\n" << run.errors;
        EXPECT_NE(run.errors.find(bad.message), std::string::npos) << bad.what << "\n" << run.errors;
    }
}

} // namespace
