// The data dictionary the build writes, read back by the shell: its texts,
// numbered messages and the error reporter's words.
#include "app/shell/common_pool.h"
#include "app/shell/dictionary.h"
#include "app/shell/import_outcome.h"
#include "app/shell/messages.h"
#include "app/shell/record_descriptions.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/host/dialogs.h"
#include "platform/host/file.h"
#include "records/archive_catalog.h"
#include "records/bank.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "resources/shell/lists.h"
#include "resources/shell/messages.h"
#include "resources/shell/texts.h"
#include "resources/texts.h"
#include "storage/idtable/id_table.h"
#include "storage/layout/field_text.h"

#include <array>
#include <deque>
#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace velto::literals;

// Answers dialogs in place of the user. Each request is noted first, then while_shown runs as if
// the alert were still open, and only then is the next scripted answer taken; a second alert
// raised from while_shown would therefore be noted too and would use up the front answer.
class ScriptedAlerts : public host::AnswerSource
{
public:
    std::deque<int32_t> answers;
    std::vector<host::AlertRequest> asked;
    std::function<void()> while_shown;

    int32_t alert(const host::AlertRequest& request) override
    {
        asked.push_back(request);
        if (while_shown)
            while_shown();
        // With nothing scripted the user presses OK, so a test lists only the answers that matter
        // to it.
        int32_t answer = answers.empty() ? host::alert_ok : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
};

struct Reported
{
    Result code;
    Tag context;
    std::string text;
};
// keep_report is a plain function with no object to write to, so the list stands outside the
// fixture and SetUp empties it for each test.
std::vector<Reported> reports;

Result keep_report(Result code, Tag context, std::string_view text, int)
{
    reports.push_back({code, context, std::string(text)});
    return 0;
}

// Thrown by the exit hook in place of ending the process, so a test can check with EXPECT_THROW
// that the program would have stopped there.
struct Ended
{
    int code;
};

// Opens the dictionary named by VELTO_DICTIONARY and puts test doubles behind the dialogs, the
// error reporter and the fatal exit. These hooks are global, while alerts belongs to the fixture,
// so TearDown has to unhook it before the fixture is destroyed.
class Dictionary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSpec spec;
        ASSERT_EQ(FAPathToFileSpec(&spec, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(spec), 0);
        host::set_answer_source(&alerts);
        set_error_reporter(keep_report);
        set_fatal_exit([](int code) { throw Ended{code}; });
        reports.clear();
    }
    void TearDown() override
    {
        host::set_answer_source(nullptr);
        set_error_reporter(nullptr);
        set_fatal_exit(nullptr);
        // SetUp installs no log, but some tests do; clearing it here covers them even when an
        // assertion ends them early.
        set_error_log(nullptr);
        close_data_dictionary();
    }

    ScriptedAlerts alerts;
};

TEST_F(Dictionary, MessagesAreFoundByTheirNumberWithAccentsIntact)
{
    // Literals with accented letters carry the _w suffix to match the encoding of the dictionary's
    // texts; the next one is plain ASCII and needs none.
    EXPECT_EQ(numbered_message_text(msg::duplicate_code), "Codice già esistente."_w);
    EXPECT_EQ(numbered_message_text(msg::invalid_vat_number), "Partita IVA errata: controllare le cifre.");
    // A number without a message and a gap in the table say so; a refused file access is no wrong date.
    EXPECT_EQ(numbered_message_text(1), "Messaggio sconosciuto: 1");
    EXPECT_EQ(numbered_message_text(-2001), "Messaggio sconosciuto: -2001");
    EXPECT_EQ(numbered_message_text(msg::date_invalid), "Indicare una data valida, nella forma GGMMAA.");
    EXPECT_EQ(numbered_message_text(host::sys_access_denied), "Messaggio sconosciuto: -5");
}

// The refusals of the shell's own commands and desk fields are told in words, not by number.
TEST_F(Dictionary, EveryRefusalOfTheShellHasItsText)
{
    // An unknown number still returns a text, so the test looks for the words of that fallback
    // rather than for an empty result.
    for (Result code : {msg::right_missing, msg::passwords_differ, msg::record_in_use,
                        msg::other_clients_connected, msg::single_client_only, msg::company_not_allowed,
                        msg::client_already_connected, msg::connection_broken, msg::archive_held_exclusively,
                        msg::clients_not_accepted, msg::archive_not_loaded})
        EXPECT_EQ(numbered_message_text(code).find("Messaggio sconosciuto"), std::string::npos) << code;
    EXPECT_EQ(numbered_message_text(msg::company_not_allowed),
              "Utente non abilitato per operare su questa azienda!");
}

TEST_F(Dictionary, CodeListsAreReadByPositionAndKeepTheirGaps)
{
    // Positions count from 1. Outside the list, and at 0 where the list names none, there is no
    // text at all; a gap inside it, such as 29, gives an empty text instead.
    EXPECT_EQ(code_list_text(code_list::YesNo, 2), "Sì"_w);
    EXPECT_EQ(code_list_text(code_list::YesNo, 0), std::nullopt);
    EXPECT_EQ(code_list_text(code_list::YesNo, 3), std::nullopt);
    EXPECT_EQ(code_list_text(code_list::EuCountry, 29), "");
    EXPECT_EQ(code_list_text(code_list::EuCountry, 30), "Altro");
    EXPECT_EQ(code_list_find(code_list::YesNo, "SÌ"_w), 2); // accented capitals fold too
    // Three letters are enough and case does not matter: ALT finds Altro at position 30.
    EXPECT_EQ(code_list_find(code_list::EuCountry, "ALT"), 30);
    EXPECT_EQ(code_list_find(code_list::EuCountry, "zz"), std::nullopt);
}

// A list that names its code 0 ("Nessuna", "Non indicata") shows and finds it; the others keep none.
TEST_F(Dictionary, ACodeListShowsTheTextItGivesCodeZero)
{
    // Counts the lists that take the longer branch, so the bound after the loop fails if hardly
    // any list names its code 0 and the loop has checked next to nothing.
    int naming_zero = 0;
    for (const CodeListText& list : code_list_texts()) {
        bool names_zero = !list.entries.empty() && list.entries.front().position == 0;
        if (!names_zero) {
            EXPECT_EQ(code_list_text(list.id, 0), std::nullopt) << list.name;
            continue;
        }
        ++naming_zero;
        std::string none(list.entries.front().text);
        EXPECT_EQ(code_list_text(list.id, 0), none) << list.name;
        EXPECT_EQ(code_list_find(list.id, none.substr(0, 3)), 0) << list.name;
        if (list.entries.size() > 1) {
            const CodeListEntry& first = list.entries[1];
            EXPECT_EQ(code_list_text(list.id, first.position), std::string(first.text)) << list.name;
        }
        // Its button drops the entries where they stand, then the text of code 0, to choose it back.
        IdTableRef* choices = code_list_choices(list.id);
        ASSERT_NE(choices, nullptr) << list.name;
        int32_t positions = list.entries.back().position;
        // The table has a place for each position up to the last, gaps included, plus one for code
        // 0 at the end: with 30 as the last position it would have 31 entries, and entry 31 would
        // be the text of code 0.
        ASSERT_EQ(SDCountIdTableEntries(*choices), positions + 1) << list.name;
        std::array<char, 64> text{};
        int32_t length = 0;
        ASSERT_GT(SDReadIdTableEntry(*choices, static_cast<uint32_t>(positions + 1), &length, text.data(),
                                     static_cast<int32_t>(text.size())),
                  0);
        EXPECT_EQ(std::string(text.data(), static_cast<size_t>(length)), none) << list.name;
    }
    // A list without a text for code 0 needs no added entry and hands out its own table, the same
    // pointer.
    EXPECT_EQ(code_list_choices(code_list::YesNo), code_list_table(code_list::YesNo));
    EXPECT_GE(naming_zero, 2) << "the price list's base, a customer's region and transport mode";
}

TEST_F(Dictionary, GeneralTextsAreFoundByTagAndAMissingOneIsReported)
{
    EXPECT_EQ(dictionary_text(text::previous_year), "Esercizio precedente");
    std::string kept = "prima";
    // A failed lookup leaves the caller's string as it was, which is why it holds a known word
    // beforehand. The one report carries CSTR, not the tag that was sought, and shows that the
    // successful lookup above reported nothing.
    EXPECT_TRUE(failed(get_vars_text(Tag("ZZZZ"), &kept)));
    EXPECT_EQ(kept, "prima");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].context, Tag("CSTR"));
}

TEST_F(Dictionary, DocumentKindsTakeTheirTitles)
{
    using Kind = FiscalDocument::Kind;
    struct Case
    {
        Kind kind;
        bool long_title;
        const char* title;
    };
    for (Case c : {Case{Kind::delivery_note, true, "Documento di Trasporto"},
                   {Kind::delivery_note, false, "D.d.T."},
                   {Kind::credit_note, false, "Fattura"},
                   {Kind::debit_note, false, "Documento"}}) {
        std::string title;
        EXPECT_EQ(get_doc_kind_title(c.kind, c.long_title, &title), 0);
        EXPECT_EQ(title, c.title);
    }
    std::string none = "prima";
    EXPECT_TRUE(failed(get_doc_kind_title(static_cast<Kind>(9), true, &none)));
    EXPECT_EQ(none, "prima");
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(Dictionary, AMissingFileOpensNothing)
{
    FileSpec missing;
    ASSERT_EQ(FAPathToFileSpec(&missing, "/nonexistent/VeltoDic.tdic", true), 0);
    EXPECT_TRUE(failed(open_data_dictionary_at(missing)));
    // SetUp had opened a good dictionary, so this also shows that a failed open does not leave the
    // earlier one in use. Lookups then return no text.
    EXPECT_FALSE(data_dictionary_open());
    EXPECT_EQ(dictionary_text(text::previous_year), std::nullopt);
}

// The dictionary describes a record as the program's own declaration does.
TEST_F(Dictionary, RecordDescriptionsMatchTheDeclarations)
{
    RecordDescription banks;
    // A successful load returns the record's length in bytes, here 220.
    EXPECT_EQ(load_record_description(Bank::tag, &banks), 220);
    // Must stop the test on a mismatch, since the loop indexes both arrays by the same i.
    ASSERT_EQ(banks.fields.size(), std::size(Bank::fields));
    for (size_t i = 0; i < banks.fields.size(); ++i) {
        const FieldDesc& stored = banks.fields[i];
        const FieldDesc& declared = Bank::fields[i];
        EXPECT_EQ(stored.tag, declared.tag) << i;
        EXPECT_EQ(stored.type_word, declared.type_word) << i;
        EXPECT_EQ(stored.offset, declared.offset) << i;
        EXPECT_EQ(stored.size, declared.size) << i;
        EXPECT_EQ(stored.count, declared.count) << i;
    }
    Bank bank;
    EXPECT_EQ(banks.image(reinterpret_cast<uint8_t*>(&bank)).length, sizeof(Bank));
    EXPECT_TRUE(failed(load_record_description(Tag("ZZZZ"), &banks)));
}

// The journal loads a header and a row form for each kind of entry; a day's
// takings travel without rows, and their row form is there, empty.
TEST_F(Dictionary, EveryKindOfJournalEntryHasItsForms)
{
    struct Form
    {
        const char* tag;
        Tag archive;
        size_t length;
    };
    for (Form form : {Form{"HGEN", Tag("DBPN"), sizeof(GeneralEntryHeader)},
                      {"RGEN", Tag("DBRN"), sizeof(GeneralEntryRow)},
                      {"HIVA", Tag("DBPN"), sizeof(VatEntryHeader)},
                      {"RIVA", Tag("DBRN"), sizeof(VatEntryRow)},
                      {"HCEE", Tag("DBPN"), sizeof(EuEntryHeader)},
                      {"RCEE", Tag("DBRN"), sizeof(EuEntryRow)},
                      {"HCOR", Tag("DBPN"), sizeof(TakingsEntryHeader)},
                      {"RCOR", Tag("DBRN"), sizeof(TakingsEntryRow)},
                      {"HCVE", Tag("DBPN"), sizeof(DailyTakingsEntry)},
                      {"RCVE", Tag("DBRN"), 0}}) {
        RecordDescription description;
        // The result is the form's length, so 0 for RCVE is success with no fields, while an
        // unknown form gives a failure code.
        EXPECT_EQ(load_form_description(Tag::from_text(form.tag), &description),
                  static_cast<Result>(form.length))
            << form.tag;
        EXPECT_EQ(description.archive, form.archive) << form.tag;
        EXPECT_EQ(description.fields.empty(), form.length == 0) << form.tag;
    }
    RecordDescription stored;
    EXPECT_TRUE(failed(load_form_description(Tag("ZZZZ"), &stored)));
}

// The list windows name their columns from the card descriptions the build
// writes for every field of every archive.
TEST_F(Dictionary, EveryArchiveHasTheCardDescriptionsOfItsFields)
{
    ASSERT_NE(dictionary_key_store(), nullptr);
    CardDescHandle descriptions;
    ASSERT_EQ(open_card_desc(descriptions, *dictionary_key_store()), 0);
    uint32_t format = 0;
    std::string caption;
    // A plain field is found by its tag alone; one element of a repeated field needs the tag and
    // its number, as in {FXC1, 2} below. The low byte of the format is the column width, 6 for
    // this code.
    ASSERT_EQ(get_card_desc_text_by_id(descriptions, Tag("BACD").value, &format, &caption), 0);
    EXPECT_EQ(caption, "Codice Banca");
    EXPECT_EQ(format & 0xFF, 6u) << "as wide as the code";
    const uint32_t second_summary[] = {Tag("FXC1").value, 2};
    ASSERT_EQ(get_card_desc_text(descriptions, second_summary, &format, &caption), 0);
    EXPECT_EQ(caption, "Riepilogativi Clienti");
    EXPECT_EQ(format & 0xFF, 10u);

    // Every plain field with a caption, of every archive.
    int described = 0;
    for (const StoredFields& archive : stored_archive_fields())
        for (size_t i = 0; i < archive.fields.size(); ++i) {
            const FieldDesc& field = archive.fields[i];
            // Passes over what a bare tag is not expected to find: groups, repeated fields, and
            // fields with no tag or caption. info[i] belongs to fields[i].
            if (field.is_group() || field.count > 1 || !field.tag || archive.info[i].caption.empty())
                continue;
            // Null for both outputs asks only whether the description exists.
            EXPECT_EQ(get_card_desc_text_by_id(descriptions, field.tag.value, nullptr, nullptr), 0)
                << archive.tag.text() << " " << field.tag.text();
            ++described;
        }
    EXPECT_GT(described, 500);
}

// A list column of a code of another archive shows the code: its format names a rule of the pool.
TEST_F(Dictionary, AListColumnShowsACodeOfAnotherArchive)
{
    // The rules have to be loaded before the format is used: its upper 16 bits name a rule of the
    // common pool, and RLFieldToText is given that format to turn the code into text.
    ASSERT_EQ(load_common_pool(), 0);
    CardDescHandle descriptions;
    ASSERT_EQ(open_card_desc(descriptions, *dictionary_key_store()), 0);
    uint32_t format = 0;
    ASSERT_EQ(get_card_desc_text_by_id(descriptions, Tag("PACC").value, &format, nullptr), 0);
    EXPECT_NE(format >> 16, 0u) << "the party's code is looked up by a rule";
    char text[7] = {};
    ASSERT_GE(RLFieldToText(reinterpret_cast<const uint8_t*>("C00001"),
                            static_cast<uint16_t>(FieldType::coded_text), 6, text, FieldFormat{format}),
              0);
    EXPECT_EQ(std::string(text, 6), "C00001");
    free_common_pool();
}

// The build keeps it as an installation does: share/velto beside the program's folder.
TEST_F(Dictionary, TheProgramFindsItsDictionaryBesideItself)
{
    // SetUp opened the file by its given path; closing it makes open_data_dictionary() find the
    // file by itself, and no alert may appear on the way.
    close_data_dictionary();
    EXPECT_EQ(open_data_dictionary(), 0);
    EXPECT_TRUE(data_dictionary_open());
    EXPECT_TRUE(alerts.asked.empty());
}

TEST(NumberedMessages, ErrorsAreNegativeCodesOutsideTheWarnings)
{
    struct Case
    {
        Result code;
        int32_t error;
    };
    // Warnings run from -5999 to -4001. The neighbours -4000 and -6000 are errors again, and zero
    // or a positive code is none. True is -1 here, not 1.
    for (Case c :
         {Case{5, 0}, {0, 0}, {-4001, 0}, {-5999, 0}, {-4000, -1}, {-6000, -1}, {-2, -1}, {-2017, -1}})
        EXPECT_EQ(is_error_code(c.code), c.error) << c.code;
}

TEST_F(Dictionary, AnErrorIsShownAndAWarningMayBeRefused)
{
    // An error is shown and returns 1. A warning offers Cancel as well, which returns -1, so the
    // caller can tell that the user refused.
    EXPECT_EQ(show_numbered_message(msg::duplicate_code), 1);
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].text, "Codice già esistente."_w);
    EXPECT_TRUE(alerts.asked[0].beep);
    alerts.answers = {host::alert_ok, host::alert_cancel};
    EXPECT_EQ(show_numbered_message(msg::date_outside_working_year), 1);
    EXPECT_EQ(show_numbered_message(msg::date_outside_working_year), -1);
    EXPECT_EQ(alerts.asked.back().buttons, host::AlertButtons::ok_cancel);
}

TEST_F(Dictionary, AReportNamesTheErrorItsContextAndWhatTheDictionarySays)
{
    std::string text = error_report_text(-2, Tag("LPDC"), "Fine.");
    EXPECT_NE(text.find("Errore: -2 / LPDC"), std::string::npos) << text;
    EXPECT_NE(text.find("'Il file del dizionario dati non è stato trovato.'"_w), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Fine."));
    // No text of its own: the context's general text; no context at all: none's.
    text = error_report_text(-38, Tag("LPDC"), "");
    EXPECT_NE(text.find("'Apertura del dizionario dati.'"), std::string::npos) << text;
    EXPECT_NE(error_report_text(-38, Tag(), "").find("/ none"), std::string::npos);
}

TEST_F(Dictionary, OneReportAtATimeAndTheUserMayEndTheProgram)
{
    set_error_log([](Tag context, Result, std::string_view) { reports.push_back({0, context, ""}); });
    Result nested = 1;
    // Raises a second error while the first alert is still up. nested starts at 1 so that the
    // expected 0 proves the call ran; it is logged but shows no alert of its own.
    alerts.while_shown = [&] { nested = show_error(-2, Tag("LPDC"), "", 0, true); };
    alerts.answers = {host::alert_yes};
    EXPECT_EQ(show_error(-2, Tag("LPDC"), "", 0, true), 0);
    EXPECT_EQ(nested, 0);
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].buttons, host::AlertButtons::yes_no);
    EXPECT_EQ(reports.size(), 2u); // both were logged
    alerts.while_shown = nullptr;
    alerts.answers = {host::alert_no};
    // Answering No reaches the exit hook, which throws through show_error. That uses up the
    // script, so the fatal report after it gets the default OK, its one button, and ends the
    // program all the same.
    EXPECT_THROW((void)show_error(-2, Tag("LPDC"), "", 0, false), Ended);
    EXPECT_THROW((void)show_error(-2, Tag("LPDC"), "", report_fatal, false), Ended);
    EXPECT_EQ(alerts.asked.back().buttons, host::AlertButtons::ok);
}

// A failure of the store reported with nothing more says what the user can do:
// a record that does not read in an open archive, or a damaged index, is damage
// that the index rebuild mends, a damaged record or a page the engine cannot
// read wants a backup copy, a full disk wants room.
TEST_F(Dictionary, AStoreFailureReportedBareSaysWhatToDo)
{
    struct Case
    {
        Result code;
        bool archive_open;
        std::string_view says;
    };
    const Case cases[] = {
        {db::not_an_archive, true, "Ricostruzione degli Indici"},
        {db::not_an_archive, false, "un archivio valido"},
        {db::disk_full, false, "Disco pieno"},
        {db::damaged_index, false, "Ricostruzione degli Indici"},
        {db::damaged_record, false, "copia di sicurezza"},
        {db::damaged_page, true, "copia di sicurezza"},
    };
    for (const Case& c : cases) {
        // An installed error log is what makes show_error treat an archive as open; here it does
        // nothing. The plus turns the lambda into a function pointer, which gives both branches of
        // the conditional a common type.
        set_error_log(c.archive_open ? +[](Tag, Result, std::string_view) {} : ErrorLog{});
        alerts.asked.clear();
        alerts.answers = {host::alert_yes};
        EXPECT_EQ(show_error(c.code, Tag("SOME"), "", 0, false), 0);
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_NE(alerts.asked[0].text.find(c.says), std::string::npos)
            << c.code << ": " << alerts.asked[0].text;
    }
}

} // namespace
} // namespace velto
