// Menus, item lists, menu edits and texts: faults stop the build at their line,
// and the ids given keep every menu's commands apart.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What one run of the resource compiler leaves behind. The three values are copied out of the
// run's folder before it is deleted, so a test can look at them afterwards. After a refused
// source, errors holds what was printed to stderr, and header is empty if no menus.h was written.
struct Compiled
{
    // As std::system returns it: zero means the compiler ran and exited with 0. Other values are a
    // wait status and not the plain exit code, so the tests only compare with zero.
    int status = 0;
    std::string errors;
    std::string header; // the generated menus.h
};

// A file that can't be opened gives an empty string, not an exception, so a build that wrote no
// header can still be reported through its status and errors.
std::string read(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compiles `source` as menus.vr.
Compiled compile(const std::string& source)
{
    // The process id keeps test programs that run at the same time out of each other's folder.
    // Within one process the calls share the name, so they have to run one after another.
    fs::path folder = fs::temp_directory_path() / ("velto-rc-menus-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(folder / "menus.vr") << source;
    // VELTO_RC has to be defined by the build as a string literal holding the compiler's path. The
    // shell sends stderr to a file because std::system hands back only a status.
    std::string command = std::string(VELTO_RC) + " --out " + (folder / "out").string() + " --root " +
                          folder.string() + " " + (folder / "menus.vr").string() + " 2>" +
                          (folder / "errors").string();
    Compiled run;
    run.status = std::system(command.c_str());
    run.errors = read(folder / "errors");
    run.header = read(folder / "out" / "menus.h");
    // Has to follow both reads. It also keeps a menus.h from one case from being read as the
    // result of the next.
    fs::remove_all(folder);
    return run;
}

// One valid source that uses each kind of declaration together. Some names are used before they
// are declared: HTAB opens tables, and tables takes the items of table_list, both defined further
// down. The menu tables has no number, so the compiler has to choose one, and the strings skip
// from the first entry to position 3.
constexpr const char* small_bar = "menu 1040 archive ARCH \"&Archivio\"\n"
                                  "    APRI \"Apri...\" ctrl+O\n"
                                  "    -\n"
                                  "    HTAB \"Tabelle\" opens tables\n"
                                  "menu tables TABS \"Tabelle\"\n"
                                  "    items of table_list\n"
                                  "item_list 1041 table_list for ARCH\n"
                                  "    TZON \"Zone\"\n"
                                  "    TVET \"Vettori\"\n"
                                  "menu_edit archive\n"
                                  "    when any 1 not_only add table_list\n"
                                  "    when only 2 submenu tables on TZON\n"
                                  "texts VARS general\n"
                                  "    PREC previous_year \"Esercizio precedente\"\n"
                                  "strings ACTS activities\n"
                                  "    first \"Apertura\"\n"
                                  "    3 third \"Chiusura\"\n"
                                  "context LPDC \"Dizionario\"\n"
                                  "    -2 \"Non trovato\"\n";

// Looks for fragments of the generated header, not the whole text, so its layout may change around
// them. The number left out for tables must come out as 2000, and third must keep its written
// position 3 in its key. The edit fragment includes the namespace line because "int32_t archive =
// 1040;" alone would also match the menu's own constant; archive must therefore come first in that
// namespace.
TEST(MenuCompiler, NamesEveryMenuListEditItemAndText)
{
    Compiled run = compile(small_bar);
    // Stops here on a failed build and prints the compiler's errors, instead of reporting each
    // name as missing from an empty header.
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* name :
         {"int32_t archive = 1040;", "int32_t tables = 2000;", "int32_t table_list = 1041;",
          "namespace edit {\ninline constexpr int32_t archive = 1040;", "Tag APRI{\"APRI\"};",
          "Tag TZON{\"TZON\"};", "Tag TABS{\"TABS\"};",
          "TextKey previous_year{Tag(\"VARS\"), Tag(\"PREC\").value};", "TextKey third{Tag(\"ACTS\"), 3};",
          "Tag LPDC{\"LPDC\"};"})
        EXPECT_NE(run.header.find(name), std::string::npos) << name << "\n" << run.header;
}

struct BadCase
{
    // A std::string, unlike error, because one case builds its label at run time: 253 characters,
    // one more than the 252 allowed.
    std::string source;
    // Part of the expected message, with file and line. Some stop early, such as "Ctrl+K already
    // chooses BBBB at", and leave the rest unchecked.
    const char* error;
};

// Where two declarations clash, the line expected is that of the later one. Command ranges are the
// least obvious cases: a menu without items at 10 already takes 10 to 11, so an empty menu at
// 29999 runs to 30000 and is refused. Items of a list made for a menu's tag belong to the sum too:
// with X001 in the menu and X002 in the list, a menu at 12 must be refused.
TEST(MenuCompiler, RefusesFaultsAtTheirLine)
{
    const BadCase cases[] = {
        {"menu 10 a AAAA \"A\"\n    BBBB \"B\" opens missing\n", "menus.vr:2: unknown menu 'missing'"},
        {"menu 10 a AAAA \"A\"\n    items of nowhere\n", "menus.vr:2: unknown menu or item list 'nowhere'"},
        {"menu 10 a AAAA \"A\"\n    BBBB \"B\"\n    BBBB \"C\"\n",
         "menus.vr:3: the tag BBBB is in 'a' twice"},
        {"menu 10 a AAAA \"A\"\n    BBBB \"B\" ctrl+ab\n", "menus.vr:2: expected ctrl+ and one capital"},
        {"menu 10 a AAAA \"A\"\n    bbbb \"B\"\n", "menus.vr:2: expected an item's tag"},
        {"item_list 5 l for ZZZZ\n", "menus.vr:1: no menu has the tag ZZZZ"},
        {"menu 10 a AAAA \"A\"\nmenu 10 b BBBB \"B\"\n",
         "menus.vr:2: the commands of 'b' (10 to 11) meet those of 'a'"},
        {"menu 10 a AAAA \"A\"\n    X001 \"1\"\nitem_list 1 l for AAAA\n    X002 \"2\"\nmenu 12 b BBBB "
         "\"B\"\n",
         "menus.vr:5: the commands of 'b'"},
        {"menu 29999 a AAAA \"A\"\n", "menus.vr:1: the commands of 'a' run to 30000, past 29999"},
        {"menu 10 a AAAA \"A\"\nmenu_edit a\n    add a\n", "menus.vr:3: unknown item list 'a'"},
        {"menu 10 a AAAA \"A\"\nmenu 20 b BBBB \"B\"\nitem_list 1 l for BBBB\nmenu_edit a\n    add l\n",
         "menus.vr:5: 'l' fills BBBB, not AAAA"},
        {"menu 10 a AAAA \"A\"\nmenu 20 b BBBB \"B\"\nmenu_edit a\n    submenu b on CCCC\n",
         "menus.vr:4: no item CCCC is in 'a' or in a list added before this line"},
        {"menu 10 a AAAA \"A\"\nmenu_edit a\n    when some 1 add l\n",
         "menus.vr:3: expected all, any or only"},
        {"menu 10 a AAAA \"A\"\nmenu_edit a\nmenu_edit a\n", "menus.vr:3: 'a' is edited twice"},
        {"menu 10 list AAAA \"A\"\n", "menus.vr:1: 'list' names the generated menu::list"},
        {"menu 10 delete AAAA \"A\"\n", "menus.vr:1: 'delete' is a word of C++"},
        {"texts VARS general\n    PREC general \"A\"\n",
         "menus.vr:2: the text name general is declared twice"},
        {"texts VARS t\n    PREC \"A\"\n    PREC \"B\"\n", "menus.vr:3: the text PREC is declared twice"},
        {"strings ACTS s\n    3 \"C\"\n    2 \"B\"\n",
         "menus.vr:3: expected a position after the one before"},
        {"texts FMER t\n", "menus.vr:1: the id FMER is the messages' or a code list's"},
        {"context LPDC \"A\"\n    0 \"B\"\n", "menus.vr:2: 0 is the context's own text"},
        {"context LPDC \"A\"\ncontext LPDC \"B\"\n", "menus.vr:2: the context LPDC is declared twice"},
        {"menu 10 a AAAA \"A\"\n    BBBB \"B\" ctrl+D\n", "menus.vr:2: Ctrl+D looks up a field's code"},
        {"menu 10 a AAAA \"A\"\n    BBBB \"B\" ctrl+K\nmenu 20 b CCCC \"C\"\n    DDDD \"D\" ctrl+K\n",
         "menus.vr:4: Ctrl+K already chooses BBBB at"},
        {"menu 10 a AAAA \"A\"\nitem_list 1 l for AAAA\n    BBBB \"" + std::string(253, 'x') + "\"\n",
         "menus.vr:3: an item list's label has at most 252 characters"},
        {"list 3 Small \"S\"\n    0 none \"Nessuno\"\n", "menus.vr:2: a code is its text's position"},
        {"list 1000 Big \"B\"\n    a \"A\"\n", "menus.vr:1: a code list's id runs from 1 to 999"},
    };
    // Each source gets a build of its own, as a fault stops the build. EXPECT lets the remaining
    // cases run after one fails, and the source is printed to show which it was.
    for (const BadCase& bad : cases) {
        Compiled run = compile(bad.source);
        EXPECT_NE(run.status, 0) << bad.source;
        EXPECT_NE(run.errors.find(bad.error), std::string::npos) << bad.source << "\nsaid: " << run.errors;
    }
}

} // namespace
