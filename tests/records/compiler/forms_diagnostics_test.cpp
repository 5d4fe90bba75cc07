// Faults in grids, forms, windows, control lists and members stop the build
// with the file and line where they stand.
#include "compile.h"

#include <gtest/gtest.h>
#include <span>

namespace {

using velto::test::compile;
using velto::test::Outcome;

// A record and a message that the cases below build on, lines 1 to 8.
constexpr const char* base = "message 2014 code_not_found \"Codice non trovato.\"\n"
                             "record A DBAA size 118\n"
                             "    26 code code 6 AACD \"Codice\"\n"
                             "    32 name text 60 AANA \"Nome\"\n"
                             "    92 blob bytes 4 AABL\n"
                             "    96 note text 16 AANO \"Note\"\n"
                             "    112 link code:DBAA AALI \"Collegata\"\n"
                             "    key 1 unique code\n";

constexpr int base_lines = 8;

// One faulty continuation of base, or of base and card_base, and the diagnostic it must draw. The
// source may use record A, its tags and code_not_found, but may not declare those names again, as
// that would be reported too.
struct BadCase
{
    const char* what;
    const char* source; // after `base`
    int line;           // in `source`
    // Some of these carry numbers that follow from the layout. A negative edge counts back from
    // the window's right or bottom: at 8 8 -8 100 in a window 300 wide leaves 300 - 8 - 8 = 284. A
    // positive one is a coordinate, so 8 to 400 leaves 392. Where a page has to scroll, its bar
    // takes 16 more: 500 - 8 - 8 - 16 = 468. In height, -100 to -30 leaves 70.
    const char* message;
};

// A page from a record that reuses one of its tags has to keep the type and width: AANA is text 60
// in A, so text 40 under it is refused. With shows a field may look different, but it still needs
// one of the shown field's own tags and room for its value. A choice keeps its record's captions:
// Aperta for Aperto is refused, and so is leaving out a captioned value. Grid and window numbers,
// and the tags within a form, may each be given once. A title holds 63 characters, and the long
// one here has 66.
const BadCase bad_cases[] = {
    {"unknown record", "grid 10 Page of B\n    row code\n", 1, "unknown record 'B'"},
    {"unknown field", "grid 10 Page of A\n    row code nome\n", 2, "unknown field 'nome' in A"},
    {"unknown message", "grid 10 Page of A\n    row link else gone\n", 2, "unknown message 'gone'"},
    {"else on a field that looks nothing up", "grid 10 Page of A\n    row note else code_not_found\n", 2,
     "only a code of another archive or a choice of a code list"},
    {"any_code on a field that looks nothing up", "grid 10 Page of A\n    row note any_code\n", 2,
     "only a code of another archive keeps a code it lacks"},
    {"a field shown twice", "grid 10 Page of A\n    row code\n    row code\n", 3, "AACD is shown twice"},
    {"bytes in a grid", "grid 10 Page of A\n    row blob\n", 2, "blob is not shown in a grid"},
    {"an element past the array's end",
     "grid 10 Page\n    days[2] i16 \"Giorni\"\n        tags PGD1 PGD2\n    row days[2]\n", 4,
     "unknown field 'days[2]'"},
    {"an element of an array without element tags", "grid 10 Page\n    days[2] i16 PGDD\n    row days[0]\n",
     3, "unknown field 'days[0]'"},
    {"a whole array in a cell",
     "grid 10 Page\n    days[2] i16 \"Giorni\"\n        tags PGD1 PGD2\n    row days\n", 4,
     "days has 2 elements"},
    {"a field without a tag", "grid 10 Page\n    plain text 4\n    row plain\n", 3, "plain has no tag"},
    {"duplicate grid number", "grid 10 Page of A\n    row code\ngrid 10 Other of A\n    row name\n", 3,
     "grid 10 is declared twice"},
    {"fields of a record and of its own", "grid 10 Page of A\n    own text 2 OWNA\n    row code\n", 2,
     "fields it only shows go under display"},
    {"shown fields without a record", "grid 10 Page\n    display\n        own text 2 OWNA\n    row own\n", 3,
     "display adds fields to a grid of a record"},
    {"a shown field under a tag of the record",
     "grid 10 Page of A\n    display\n        also text 6 AACD\n    row name\n", 3, "AACD is code's in A"},
    {"a shown field on a rows grid",
     "group R size 2\n    n i16 RRNN\ngrid 10 Rows of R rows 4 shown 2\n    display\n        own text 2 "
     "OWNA\n"
     "    row n\n",
     3, "it takes no display"},
    {"a page's field under a record's tag with another width",
     "grid 10 Page from A\n    code\n    name text 40 AANA\n    row code, name\n", 3,
     "the tag AANA is A.name's, text 60, not text 40"},
    {"a rows group's field under its record's tag with another width",
     "group Line size 40 from A\n    0 name text 40 AANA\n", 2,
     "the tag AANA is A.name's, text 60, not text 40"},
    {"a page's field under a record's tag with another type",
     "grid 10 Page from A\n    link code 6 AALI\n    row link\n", 2, "A.link's, code:DBAA, not code 6"},
    {"a page's choice of another shared list",
     "list 7 Kinds\n    one\nlist 8 Others\n    first\nrecord K DBKK size 28\n    26 kind choice:Kinds "
     "KKKI\ngrid 10 Page from K\n    kind choice:Others KKKI\n    row kind\n",
     8, "K.kind's, choice:Kinds, not choice:Others"},
    {"a page's choice with another caption than its record's",
     "record S DBSS size 28\n    26 state choice SSST\n        1 open \"Aperto\"\n        2 closed "
     "\"Chiuso\"\n"
     "grid 10 Page from S\n    state choice SSST\n        1 open \"Aperta\"\n        2 closed \"Chiuso\"\n"
     "    row state\n",
     6, "the choices of SSST are not S.state's: 1 \"Aperta\" is \"Aperto\" there"},
    {"a page's choice leaving out a value its record captions",
     "list 7 States\n    open \"Aperto\"\nrecord S DBSS size 28\n    26 state choice SSST\n"
     "        1 open \"Aperto\"\n        2 closed \"Chiuso\"\ngrid 10 Page from S\n    state choice:States "
     "SSST\n"
     "    row state\n",
     8, "2 \"Chiuso\" is missing"},
    {"a page's choice adding a value to a record that captions all of them",
     "record S DBSS size 28\n    26 state choice SSST\n        1 open \"Aperto\"\n"
     "grid 10 Page from S\n    state choice SSST\n        1 open \"Aperto\"\n        2 closed \"Chiuso\"\n"
     "    row state\n",
     5, "2 \"Chiuso\" is not among them"},
    {"a page's choice in words of its own that leaves out a value",
     "record S DBSS size 28\n    26 state choice SSST\n        1 open \"A\"\n        2 closed \"C\"\n"
     "grid 10 Page from S\n    state choice SSST shows state\n        1 open \"Aperto\"\n    row state\n",
     6, "2 \"C\" is missing"},
    {"a page's field under another tag than the field it shows",
     "grid 10 Page from A\n    letters text 4 AANA shows blob\n    row letters\n", 2,
     "the tag AANA is none of A.blob's"},
    {"a page's number too narrow for the one it shows",
     "record N DBNN size 32\n    26 word i32 NNWO\n    30 small i16 NNSM\ngrid 10 Page from N\n"
     "    half i16 NNWO shows word\n    row half\n",
     5, "a field of i16 cannot show N.word, i32"},
    {"a page's text of another width than the number it shows",
     "record N DBNN size 32\n    26 word i32 NNWO\n    30 small i16 NNSM\ngrid 10 Page from N\n"
     "    letters text 3 NNWO shows word\n    row letters\n",
     5, "a field of text 3 cannot show N.word, i32"},
    {"a page's field beside a field its record lacks",
     "grid 10 Page from A\n    font text 8 AANA beside nothing\n    row font\n", 2,
     "'nothing' is no field of A"},
    {"a page naming a field its record lacks", "grid 10 Page from A\n    nome\n    row nome\n", 2,
     "'nome' is no field of A"},
    {"a page renaming a field its record lacks", "grid 10 Page from A\n    place = town\n    row place\n", 2,
     "'town' is no field of A"},
    {"a page from an unknown record", "grid 10 Page from B\n    code\n    row code\n", 1,
     "unknown record 'B'"},
    {"a page both of and from a record", "grid 10 Page of A from A\n    code\n    row code\n", 1, "not both"},
    {"a page from a record with shown fields",
     "grid 10 Page from A\n    code\n    display\n        own text 2 OWNA\n    row code, own\n", 4,
     "no display"},
    {"entries under a field the page takes whole",
     "grid 10 Page from A\n    code\n        1 one\n    row code\n", 3,
     "code takes its entries and tags from A"},
    {"a pinned place that overlaps", "grid 10 Page of A\n    row code at 10 5 value 60 5, note at 70 5\n", 2,
     "note overlaps code"},
    {"a row too wide", "grid 10 Page of A\n    row name note code link\n", 2, "past the row's 760"},
    {"a rows grid of a record with a header", "grid 10 Rows of A rows 12 shown 9\n    row code\n", 1,
     "a rows grid repeats a group"},
    {"a column narrower than its text",
     "group R size 40\n    t text 40 RRTT\ngrid 10 Rows of R rows 4 shown 2\n    row t width 20\n", 4,
     "a column shows its whole text"},
    {"rows wider than their place in the window",
     "group R size 40\n    t text 40 RRTT\ngrid 10 Rows of R rows 4 shown 2\n    row t\nform 10 page PAGE\n"
     "    grid FM02 Rows at 8 8 -8 100\nwindow 10 a \"A\" form page size 300 200\n",
     6, "the columns of FM02 are 297 pixels wide, past the 284 that window 10 gives them"},
    // A rows grid that scrolls sideways may be wider than its place, but not scroll both ways.
    {"a page that scrolls sideways", "grid 10 Page of A sideways\n    row name\n", 1,
     "only a rows grid scrolls sideways"},
    {"sideways rows placed in the flow",
     "group R size 40\n    t text 40 RRTT\ngrid 10 Rows of R rows 4 shown 2 sideways\n    row t\n"
     "form 10 page PAGE\n    grid FM02 Rows\nwindow 10 a \"A\" form page size 300 200\n",
     6, "the grid FM02 scrolls sideways: it needs its rectangle"},
    {"sideways rows whose bar leaves them too little height",
     "group R size 40\n    t text 40 RRTT\ngrid 10 Rows of R rows 4 shown 2 sideways\n    row t\n"
     "form 10 page PAGE\n    grid FM02 Rows at 8 8 -8 70\nwindow 10 a \"A\" form page size 300 200\n",
     6, "the rows of FM02 and the bar under them are 76 pixels high, past the 62 that window 10 gives them"},
    {"sideways rows whose bar the window's bottom cuts",
     "group R size 40\n    t text 40 RRTT\ngrid 10 Rows of R rows 4 shown 2 sideways\n    row t\n"
     "form 10 page PAGE\n    grid FM02 Rows at 8 -100 -8 -30\nwindow 10 a \"A\" form page size 300 150\n",
     6, "past the 70 that window 10 gives them"},
    {"a page pinned narrower than its fields",
     "grid 10 Page of A\n    row name\nform 10 page PAGE\n    grid FM01 Page at 8 8 400 60\n"
     "window 10 a \"A\" form page\n",
     4, "the fields of FM01 are 466 pixels wide, past the 392 that window 10 gives them"},
    {"a page whose scroll bar leaves its fields too little room",
     "grid 10 Page of A\n    row name\n    row note\n    row code\nform 10 page PAGE\n"
     "    grid FM01 Page at 8 8 -8 40\nwindow 10 a \"A\" form page size 500 200\n",
     6, "the fields of FM01 are 480 pixels wide, past the 468 that window 10 gives them"},
    {"a window wider than the smallest desktop",
     "form 10 page PAGE\n    buttons bar\n"
     "        BUT1 \"Registra le modifiche\"\n"
     "        BUT2 \"Annulla le modifiche\"\n"
     "        BUT3 \"Duplica la scheda\"\n"
     "        BUT4 \"Stampa la scheda\"\n"
     "        BUT5 \"Elenco delle schede\"\n"
     "window 10 a \"A\" form page\n",
     8, "window 10 is 903 pixels wide, past the 788"},
    {"a window taller than the smallest desktop",
     "form 10 page PAGE\n    buttons bar\n        BUT1 \"Registra\"\nwindow 10 a \"A\" form page size 700 "
     "511\n",
     4, "window 10 is 511 pixels high, past the 510"},
    {"a list column without a caption",
     "record B DBBB size 40\n    26 code code 6 BBCD \"Codice\"\n    32 plain text 8 BBPL\n    columns code "
     "plain\n",
     4, "'plain' has no tag and caption, so B's lists could not show it"},
    {"rows shown beyond the rows", "grid 10 Rows of A rows 4 shown 9\n    row code\n", 1, "rows N shown M"},
    {"a rows grid too big for its offsets",
     "group R size 2\n    n i16 RRNN\ngrid 10 Rows of R rows 3000 shown 10\n    row n\n", 3,
     "past the 32767 its offsets reach"},
    {"unknown grid of a form", "form 10 page PAGE\n    grid FM01 Missing\n", 2, "unknown grid 'Missing'"},
    {"two items with one tag",
     "grid 10 Page of A\n    row code\nform 10 page PAGE\n    grid FM01 Page\n    text FM01 \"Titolo\"\n", 5,
     "FM01 is given to two items"},
    {"overlapping record slots",
     "grid 10 Page of A\n    row code\nform 10 page PAGE\n    grid FM01 Page slot 0\n    grid FM02 Page slot "
     "4\n",
     5, "overlaps FM01's at 0"},
    {"a record too small for the slots",
     "grid 10 Page of A\n    row code\nform 10 page PAGE record 4\n    grid FM01 Page\n", 3,
     "no room for what its items keep there"},
    {"unknown menu of a popup", "form 10 page PAGE\n    popup ORDE \"Ordine\" menu orders\n", 2,
     "unknown menu 'orders'"},
    {"buttons nowhere", "form 10 page PAGE\n    buttons\n        __OK \"OK\"\n", 2, "stand in the bar"},
    {"unknown form of a window", "window 10 page \"Pagina\" form missing\n", 1, "unknown form 'missing'"},
    {"a title longer than a window keeps",
     "form 10 page PAGE\n    text TITL \"T\"\nwindow 10 a \"Elenco dei movimenti di magazzino per articolo, "
     "deposito e "
     "causale\" form page\n",
     3, "a window's title holds 63"},
    {"duplicate window number",
     "form 10 page PAGE\n    text TITL \"T\"\nwindow 10 a \"A\" form page\nwindow 10 b \"B\" form page\n", 4,
     "window 10 is declared twice"},
    {"unknown item of a control list",
     "form 10 page PAGE\n    text TITL \"T\"\ncontrols 10 modes of page\n    group\n        enable GONE\n", 5,
     "the form page has no item GONE"},
    {"a button of a group in a control list",
     "form 10 page PAGE\n    buttons bar\n        __OK \"OK\"\n        ESCA \"Annulla\"\n"
     "controls 10 modes of page\n    group\n        disable ESCA\n",
     7, "the form page has no item ESCA"},
    {"unknown action",
     "form 10 page PAGE\n    text TITL \"T\"\ncontrols 10 modes of page\n    group\n        toggle TITL\n", 5,
     "expected enable, disable, show or hide"},
    {"a member twice", "members\n    1 APPL class -1\n        2 MBAS\n        2 MXCF\n", 4,
     "member 2 is declared twice"},
    {"an Alt shortcut whose letter the text lacks",
     "form 10 page PAGE\n    buttons bar\n        NEWR \"Nuova\" alt+X\n", 3, "the one its text underlines"},
    {"an Alt shortcut of another letter than the underlined one",
     "form 10 page PAGE\n    buttons bar\n        NEWR \"&Nuova\" alt+V\n", 3, "the one its text underlines"},
    {"a view without its rectangle", "form 10 page PAGE\n    view PMVW\n", 2, "the item needs its rectangle"},
};

// What an archive's card declaration needs beside it: the member table, the list form and its own form.
constexpr const char* card_base = "members\n    1 APPL class -1\n        2 MBAS\n"
                                  "form 20 archive_list MXLS\n    text TITL \"T\"\n"
                                  "form 21 a_card PAGE\n    text TITL \"T\"\n";
constexpr int card_base_lines = 7;

// A card without a form name, such as card DBAA "A", is not built yet: it states its list window
// and members but may have no size, since there is no window to place. With a form name the form
// must exist, and a buts bar in it must hold the seven buttons in the stated order. List windows
// share their numbers with ordinary windows, and list and card members with the member table, so
// clashes are found across kinds of declaration. A line under a card that is neither list nor card
// is read as a menu item, hence the tag asked of the stray menu.
const BadCase bad_cards[] = {
    {"an unknown archive", "card DBZZ \"Zeta\"\n    list window 10 member 3\n    card member 4\n", 1,
     "unknown archive 'DBZZ'"},
    {"a card without its card member", "card DBAA a_card \"A\"\n    list window 10 member 3\n", 1,
     "states its list window and member and its card member"},
    {"a card's member on another member's number",
     "card DBAA a_card \"A\"\n    list window 10 member 3\n    card member 2\n", 1,
     "member 2 is declared twice"},
    {"a list window on another window's number",
     "window 10 other \"B\" form a_card\ncard DBAA a_card \"A\"\n    list window 10 member 3\n"
     "    card member 4\n",
     2, "window 10 is declared twice"},
    {"an archive's windows twice",
     "card DBAA \"A\"\n    list window 10 member 3\n    card member 4\n"
     "card DBAA \"A\"\n    list window 11 member 5\n    card member 6\n",
     4, "the windows of DBAA are declared twice"},
    {"a card window that names its own form", "card DBAA a_card \"A\" form other\n", 1,
     "takes its form, procedure and tag from the card"},
    {"a place for a card that is not built", "card DBAA \"A\" size 300 200\n", 1, "no card window to place"},
    {"a card without its card window's form",
     "card DBAA b_card \"A\"\n    list window 10 member 3\n    card member 4\n", 1, "unknown form 'b_card'"},
    {"a card form whose bar lacks a button",
     "form 22 c_card PAGE\n    buttons buts bar\n        SAVE \"Registra\"\n        NEXT \">\"\n"
     "card DBAA c_card \"A\"\n    list window 10 member 3\n    card member 4\n",
     2, "a card's buts holds SAVE ESCA PREV NEXT EDIT LIST NEWR, in that order"},
    {"a stray line under a card", "card DBAA \"A\"\n    list window 10 member 3\n    menu\n", 3,
     "the tag of the menu item"},
    {"a numbered slot that a named procedure takes",
     "window 30 other \"B\" form a_card proc 1\ncard DBAA \"A\"\n    list window 10 member 3\n"
     "    card member 4\n",
     1, "form procedure 1 is archive_list's"},
    {"a handler's name as a window's procedure", "window 30 other \"B\" form a_card proc card_member\n", 1,
     "'card_member' names a handler, not a form procedure"},
    {"a procedure named as the slots' header's own", "window 30 other \"B\" form a_card proc count\n", 1,
     "a name of the slots' own header"},
};

// Compiles each case behind the lines of before and looks for its diagnostic. lines_before must be
// the number of lines in before, which has to end with a line break, or the first line of the case
// would join the last one of before.
void expect_faults(std::span<const BadCase> cases, const std::string& before, int lines_before)
{
    for (const BadCase& bad : cases) {
        Outcome run = compile(before + bad.source);
        EXPECT_NE(run.status, 0) << bad.what;
        std::string where = "bad.vr:" + std::to_string(bad.line + lines_before) + ": ";
        size_t at = run.errors.find(where);
        EXPECT_NE(at, std::string::npos) << bad.what << "\n" << run.errors;
        // The search starts at the place just found, so wording that appears earlier, for another
        // line, does not count. If the place was not found, at is npos and this search finds
        // nothing either, so the case fails here as well and nothing is read out of range.
        EXPECT_NE(run.errors.find(bad.message, at), std::string::npos) << bad.what << "\n" << run.errors;
    }
}

TEST(FormsCompiler, EveryFaultNamesItsFileAndLine)
{
    expect_faults(bad_cases, base, base_lines);
}

TEST(FormsCompiler, ACardsFaultsNameTheirLine)
{
    // The cards need both texts: archive DBAA comes from base, the member table and the forms from
    // card_base. The two line counts are added in the same way.
    expect_faults(bad_cards, std::string(base) + card_base, base_lines + card_base_lines);
}

// A name the program's windows have always had keeps its slot; a new one takes
// the lowest free slot of its kind, past those stated by number.
TEST(FormsCompiler, NamedProceduresGetTheirSlots)
{
    // window 30 takes form procedure 3 by number, so the new name fresh gets 4, and windows 32 and
    // 33, which both name it, share that slot. preview is a name with a fixed slot and keeps 70.
    // Handlers are numbered apart from form procedures: base_member has 0 and watcher the next
    // one, 1. The member table here stands in place of card_base, whose members name no handlers.
    Outcome run =
        compile(std::string(base) + "form 21 a_card PAGE\n    text TITL \"T\"\n"
                                    "window 30 one \"A\" form a_card proc 3\n"
                                    "window 31 two \"B\" form a_card proc preview\n"
                                    "window 32 three \"C\" form a_card proc fresh\n"
                                    "window 33 four \"D\" form a_card proc fresh\n"
                                    "members\n    1 APPL class -1\n        2 MBAS handler base_member\n"
                                    "        3 MXAA handler watcher\n",
                "resources/archive_windows.h");
    ASSERT_EQ(run.status, 0) << run.errors;
    // Fragments of the generated header; the closing semicolon keeps fresh = 4 from matching a
    // longer number such as 40.
    for (const char* line : {"base_member = 0;", "preview = 70;", "fresh = 4;", "watcher = 1;", "count = 75;",
                             "{\"watcher\", 1, true},"})
        EXPECT_NE(run.generated.find(line), std::string::npos) << line << "\n" << run.generated;
}

// A built card is listed for the shell with its record's caption; a card not built yet is not.
TEST(FormsCompiler, BuiltCardsAreListedForTheirSources)
{
    // DBAA names the form a_card and so is built; DBBB gives no form name and is not. DBBB needs a
    // record here because a card's archive has to be known, while DBAA comes from base. The two
    // cards take windows 10 and 11 and members 3 to 6, as none of those numbers may repeat.
    Outcome run = compile(std::string(base) + card_base +
                              "record B DBBB \"Bi\" size 26\n"
                              "card DBAA a_card \"Le A\"\n    list window 10 member 3\n    card member 4\n"
                              "card DBBB \"Le B\"\n    list window 11 member 5\n    card member 6\n",
                          "resources/archive_windows.h");
    ASSERT_EQ(run.status, 0) << run.errors;
    // The array's length of 1 is what shows that DBBB is left out; the other lines would match
    // with both cards listed. newr_button is 7 as NEWR is the seventh in the button order a card's
    // bar must have.
    for (const char* line :
         {"extern const CardMaker a_card;", "std::array<DeclaredCard, 1>",
          "{Tag(\"DBAA\"), \"\", &declared_card::a_card},", "newr_button = 7;", "nexp_bit = 0x4;"})
        EXPECT_NE(run.generated.find(line), std::string::npos) << line << "\n" << run.generated;
}

TEST(FormsCompiler, ValidGridsPass)
{
    // A page shows a record's numbers in forms of its own: a wider number, one part of
    // it under another of its tags, a tag's letters; a text of its own goes beside one.
    Outcome shown =
        compile(std::string(base) +
                "record N DBNN size 34\n    26 word i32 NNWO also NNW2\n    30 small i16 NNSM\n"
                "    32 mode flags16 NNMO\ngrid 10 Page from N\n    letters text 4 NNWO shows word\n"
                "    part i16 NNW2 shows word\n    wide i32 NNSM shows small\n"
                "    name text 20 NNMO beside mode\n    row letters, part, wide\n    row name\n");
    // The i32 word can be shown as text 4, one letter for each of its 4 bytes, where text 3 is
    // refused. part is an i16 and narrower than word, which passes because it stands under word's
    // other tag, NNW2, and not under NNWO. wide goes the other way, an i32 for an i16, and loses
    // nothing. name shows no value of mode but stands beside it, so its 20 characters need not fit
    // the two bytes of flags.
    EXPECT_EQ(shown.status, 0) << shown.errors;
    // A page's choice captions what its record keeps uncaptioned, may leave out what is only
    // stored, and says when it shows the values in words of its own.
    Outcome choices = compile(
        std::string(base) +
        "record S DBSS size 30\n    26 state choice SSST\n        0 unset\n        1 open\n        2 closed "
        "\"C\"\n"
        "    28 kind choice SSKI\n        1 short \"S\"\n"
        "grid 10 Page from S\n    state choice SSST\n        1 open \"Aperto\"\n        2 closed \"C\"\n"
        "    kind choice SSKI shows kind\n        1 short \"Breve\"\n    row state, kind\n");
    // In S, open has no caption, so the page may give it one; unset has none either and may be
    // left out. closed has one, so the page must list it with the same C. kind says shows kind and
    // may therefore put Breve where the record says S, but it would still have to list each
    // captioned value.
    EXPECT_EQ(choices.status, 0) << choices.errors;
    // A wide text gets a narrower cell on several lines.
    Outcome run = compile(std::string(base) + "grid 10 Page of A\n    row name width 30 note code\n");
    // name is text 60, so width 30 gives it a cell half as many characters wide. A page can do
    // this, while a column of a rows grid has to show its whole text.
    EXPECT_EQ(run.status, 0) << run.errors;
    // A field of its own may be called group: only a title makes a group.
    run = compile(std::string(base) + "grid 11 Own\n    group text 2 OWGR \"Gruppo\"\n    group \"Dati\"\n"
                                      "        row group\n");
    // What follows the word decides: a type after group makes it a field, a quoted text makes it a
    // title with rows indented under it. row group then refers to the field.
    EXPECT_EQ(run.status, 0) << run.errors;
    // Rows wider than their window scroll sideways when the rows and the bar under them fit its height.
    run = compile(std::string(base) +
                  "group R size 200\n    a text 40 RRTA\n    b text 40 RRTB\n    c text 40 RRTC\n"
                  "    d text 40 RRTD\n    e text 40 RRTE\ngrid 10 Rows of R rows 4 shown 2 sideways\n"
                  "    row a, b, c, d, e\nform 10 page PAGE\n    grid FM02 Rows at 8 8 -8 92\n"
                  "window 10 a \"A\" form page size 300 200\n");
    // Five columns of 40 characters are far wider than the 284 pixels between 8 and -8, which
    // sideways permits. The height still counts: 8 to 92 gives 84, and two shown rows with their
    // bar take 76 in bad_cases, where 62 was too little.
    EXPECT_EQ(run.status, 0) << run.errors;
    // A view and buttons side by side in a rectangle of their own.
    run =
        compile(std::string(base) + "form 12 view PVIE\n    buttons PAGE across at 8 6 240 28\n"
                                    "        PREV \"<\"\n        NEXT \">\"\n    view PMVW at 4 34 -4 -4\n");
    // Buttons outside the bar and a view both need a rectangle, and bad_cases has each refused
    // without one. The buttons end at 28 and the view begins at 34, so the two do not overlap.
    EXPECT_EQ(run.status, 0) << run.errors;
}

} // namespace
