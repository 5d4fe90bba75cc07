// The prints of the archive windows: notes cut into lines of 80, and a
// table's records as its list shows them with a user's rights under each.
#include "app/cards/card_registry.h"
#include "app/cards/list_reads.h"
#include "app/print/record_print.h"
#include "app/print/table_print.h"
#include "app/tables/tables_area.h"
#include "archive_print_fixture.h"
#include "platform/text/format.h"
#include "records/accounting_causal.h"
#include "records/user.h"
#include "records/vat_code.h"

namespace velto {
namespace {

using namespace velto::testing;

TEST(NoteLines, BreakAtReturnsAndAtTheLastBlankOfAFullLine)
{
    // The 80th place falls inside the word of b's: 75 letters, a blank, and room for only 4 more.
    // The cut goes back to the blank, so the second line is "bbbbbbbbbb cc", and the blank itself
    // is dropped.
    std::string words = std::string(75, 'a') + " bbbbbbbbbb cc";
    // The blank comes right after 80 letters, so the line is exactly full. It must stay whole, and
    // the next line must not begin with the blank.
    std::string on_blank = std::string(80, 'd') + " e";
    // Text without a blank is cut hard at 80, so 200 letters give 80, 80 and 40. A return with its
    // line feed counts as one break and a lone return as another, with no empty line between them.
    // Empty text gives no lines at all, not one empty line.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {std::string(200, 'x'), {std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x')}},
        {on_blank, {std::string(80, 'd'), "e"}},
        {words, {std::string(75, 'a'), "bbbbbbbbbb cc"}},
        {"prima riga\r\nseconda\rterza", {"prima riga", "seconda", "terza"}},
        {"", {}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(note_lines(text), lines) << text;
}

class TablePrint : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        // The tables' descriptors come with the archive's next open.
        register_tables_area();
        // Both registrations have to come before the archive is closed and reopened, since the
        // open is what brings in the descriptors that the tests look up by tag.
        register_declared_cards();
        ASSERT_EQ(close_archive(), 0);
        ASSERT_EQ(open(), 0);
    }
    // Builds a user from pairs of tag and rights word. The two arrays run in parallel, so a tag
    // and its word must share an index; the places not filled stay zero. The arrays are copies,
    // and nothing reaches the user until they are set back.
    User user_with(std::initializer_list<std::pair<const char*, uint16_t>> rights)
    {
        User user{};
        auto tags = get_member(user, &User::right_tags);
        auto words = get_member(user, &User::rights);
        size_t i = 0;
        for (const auto& [tag, word] : rights) {
            tags[i] = static_cast<int32_t>(Tag::from_text(tag).value);
            words[i++] = word;
        }
        set_member(user, &User::right_tags, tags);
        set_member(user, &User::rights, words);
        return user;
    }
};

TEST_F(TablePrint, AUserWithEveryRightPrintsOneLineElseALineARight)
{
    // The word 15 has all four low bits set. When every listed tag has it, one sentence replaces
    // the line for each right.
    EXPECT_EQ(user_rights_lines(user_with({{"TBAI", 15}, {"JOUR", 15}})),
              std::vector<std::string>{"Tutte le operazioni sono abilitate"});
    // Word 3 has two bits set and prints two operations; word 1 on JOUR prints as simply enabled;
    // word 0 prints nothing. So three tags give two lines.
    std::vector<std::string> lines = user_rights_lines(user_with({{"TBAI", 3}, {"JOUR", 1}, {"DUMP", 0}}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("TBAI")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("Aggiungere Consultare")) << lines[0];
    // The operations start at column 48, counted from 0, whatever the length of the name before
    // them.
    EXPECT_EQ(lines[0].find("Aggiungere"), 48u);
    // The compared text stops before the accented last letter, so the check does not depend on how
    // that letter is encoded.
    EXPECT_TRUE(lines[1].starts_with("JOUR Giornale delle attivit")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("Abilitato"));
}

TEST_F(TablePrint, APaymentTermListsTheInstalmentsWithDaysOrSharesOfTheirOwn)
{
    PaymentTerms terms{};
    terms.installment_count = 3;
    terms.interval_kind = PaymentTerms::IntervalKind::periodic;
    EXPECT_TRUE(instalment_lines(terms).empty()) << "periodic and even: nothing of their own";
    terms.interval_kind = PaymentTerms::IntervalKind::custom;
    // The second instalment has neither days nor a share, so it gets no line, yet the third keeps
    // its own number: the lines are "Rata 1" and "Rata 3", not 1 and 2.
    terms.days = {30, 0, 90};
    terms.split_kind = 8;
    terms.percentages[0] = Percent::from_text("50", 2);
    terms.percentages[2] = Percent::from_text("50", 2);
    EXPECT_EQ(instalment_lines(terms),
              (std::vector<std::string>{"Rata 1: dopo 30 giorni 50,00% dell'importo",
                                        "Rata 3: dopo 90 giorni 50,00% dell'importo"}));
}

TEST_F(TablePrint, ATablePrintsItsListRowsWithoutTouchingTheOpenCard)
{
    ArchiveDesc* codes = get_archive_desc(VatCode::tag);
    ASSERT_NE(codes, nullptr);
    ListColumn code, description;
    // The caption is longer than the column's 4 characters, so it prints cut to "Codi". Two blanks
    // part it from the next column, which is why code 10 is followed by four blanks and RC6 by
    // three.
    std::strcpy(code.caption.data(), "Codice");
    code.field = {Tag("AICD"), 0, 4, 26, 1};
    code.format = 4;
    std::strcpy(description.caption.data(), "Descrizione");
    description.field = {Tag("AIDE"), 0, 40, 30, 1};
    description.format = 40;
    codes->columns = {code, description};
    // The list is made to hold the whole archive, as the print takes its rows from the list and
    // not from a search of its own.
    codes->list_count = codes->record_count = count_archive_records(*codes);
    ASSERT_GT(codes->list_count, 3);
    codes->record_id = 7; // what an open card shows
    // The card's buffer is filled with a pattern that no record holds. A print that read its
    // records through this buffer, or moved the current record id, would be caught by the two last
    // checks.
    codes->master_buf.assign(codes->master_buf.size(), 'k');
    std::vector<unsigned char> card = codes->master_buf;
    ASSERT_EQ(print_table(*codes), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Tabella:  Aliquote IVA"), std::string::npos) << text;
    EXPECT_NE(text.find("Codi  Descrizione"), std::string::npos) << text; // as wide as the list's column
    size_t reduced = text.find("10    Aliquota ridotta 10%"),
           ordinary = text.find("22    Aliquota ordinaria 22%");
    ASSERT_NE(reduced, std::string::npos) << text;
    EXPECT_LT(reduced, ordinary) << "in the order of the list";
    EXPECT_NE(text.find("RC6   Inversione contabile"), std::string::npos);
    EXPECT_EQ(codes->record_id, 7);
    EXPECT_EQ(codes->master_buf, card);
}

// A causal and its proposed accounts stay on one page.
TEST_F(TablePrint, ARowIsNotPartedFromTheLinesUnderIt)
{
    // Each of the 40 causals prints a row with its proposed account on a line under it, so the
    // print runs over several pages and page ends have many chances to fall between the two.
    for (int i = 1; i <= 40; ++i) {
        AccountingCausal causal{};
        causal.apply_defaults();
        causal.code.assign_cut(format_text("Z%02d", i));
        causal.description.assign_cut("Causale di prova");
        causal.proposed_accounts[0].debit_account.assign_cut("03.01.001");
        add(causal);
    }
    ArchiveDesc* causals = get_archive_desc(AccountingCausal::tag);
    ASSERT_NE(causals, nullptr);
    ListColumn code;
    std::strcpy(code.caption.data(), "Codice");
    code.field = {Tag("CACD"), 0, 4, 26, 1};
    code.format = 4;
    causals->columns = {code};
    causals->list_count = causals->record_count = count_archive_records(*causals);
    ASSERT_EQ(print_table(*causals), 0);
    std::string text = printed();
    int32_t pages = 0;
    // Walks the pages: the first begins at 0 and the others at a form feed. After the last form
    // feed there is no heading and so no rule, which ends the loop.
    for (size_t page = 0; page != std::string::npos; page = text.find('\f', page + 1)) {
        size_t rule = text.find("--------", page);
        if (rule == std::string::npos)
            break;
        // The first line after the rule opens the page's content. Rows start at the left edge and
        // the lines under them are indented, so a blank here means that a row was parted from its
        // lines.
        size_t first = text.find('\n', rule) + 1;
        EXPECT_NE(text[first], ' ') << "a page begins under another page's row:\n" << text.substr(first, 160);
        ++pages;
    }
    // The loop could end early without having checked anything, so the number of pages seen is
    // checked too.
    EXPECT_GE(pages, 3);

    // More lines than a page holds: the row goes on where it is.
    User many{};
    // A user with 70 rights has more lines than a page. Moving the row to a new page would not
    // help, so keeping it together must give way.
    many.name.assign_cut("Verdi");
    auto tags = get_member(many, &User::right_tags);
    auto words = get_member(many, &User::rights);
    for (size_t i = 0; i < 70; ++i) {
        // Three digits after the letter keep each tag at four characters, from C000 to C069.
        tags[i] = static_cast<int32_t>(Tag::from_text(format_text("C%03d", static_cast<int>(i))).value);
        words[i] = 1;
    }
    set_member(many, &User::right_tags, tags);
    set_member(many, &User::rights, words);
    add(many);
    ArchiveDesc* users = get_archive_desc(User::tag);
    ASSERT_NE(users, nullptr);
    ListColumn name;
    std::strcpy(name.caption.data(), "Utente");
    name.field = {Tag("PUUT"), 0, 40, 26, 1};
    name.format = 40;
    users->columns = {name};
    users->list_count = users->record_count = count_archive_records(*users);
    // At least one more user shares the list with the one added here.
    ASSERT_GE(users->list_count, 2);
    ASSERT_EQ(print_table(*users), 0);
    text = printed();
    // The name stands before the first form feed, so the long row began on the first page and was
    // not pushed to the next.
    EXPECT_LT(text.find("Verdi"), text.find('\f')) << text.substr(0, 1500);
}

TEST_F(TablePrint, NotesPrintWithTheirRecordAndLinesOf80)
{
    // The 90 letters have no blank to break at, so they print as a full line of 80 and a second
    // line of 10.
    ASSERT_EQ(print_notes({"Clienti-Fornitori", "C00001", "", "Rossi Mario", std::string(90, 'n')}), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Archivio: Clienti-Fornitori"), std::string::npos) << text;
    EXPECT_NE(text.find("Rossi Mario"), std::string::npos);
    EXPECT_NE(text.find(std::string(80, 'n') + "\r"), std::string::npos);
    // The blank after the ten letters shows that the line holds just these ten and that the cut is
    // neither early nor late.
    EXPECT_NE(text.find("\n" + std::string(10, 'n') + " "), std::string::npos) << text;
    // No column heads: the heading's rule comes right under its own lines.
    size_t under = text.find('\n', text.find("Descrizione:")) + 1;
    EXPECT_EQ(text.substr(under, 5), "-----") << text;
}

TEST_F(TablePrint, TheSystemStatusPrintsEachCaptionedFieldWithItsValue)
{
    // Record ids start at 1 while the company index starts at 0, hence the added one.
    SystemStatus status = *db::find_by_id<SystemStatus>(company_state().company_index + 1);
    change(status, [](SystemStatus& s) {
        s.labels_per_row = 4;
        s.current_year_currency = 2;
        s.commission_mode = 3;
        s.cash_register_code_kind = 0;
        s.label_barcode_kind = 2;
        s.label_format = 0;
        // Two options are set so that the value needs two lines: the names take 18 characters
        // each, 37 with a blank between them, and the column holds 34.
        s.price_rounding_options.set(SystemStatus::PriceRoundingOptions::sale_price, true);
        s.price_rounding_options.set(SystemStatus::PriceRoundingOptions::vat_inclusive_price, true);
        s.lot_mode = {};
    });
    ASSERT_EQ(print_company_record(SystemStatus::tag), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Archivio: Stato degli Archivi"), std::string::npos) << text.substr(0, 600);
    // A coded value prints by its name, a set of bits by the names of those set, and an unset value by the
    // name of what the program takes it for, or as nothing.
    for (auto [caption, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"Etichette per riga:", "4"},
             {"valuta di conto esercizio corrente", "Euro"},
             {"Tipo di calcolo provvigioni:", "Percentuale dell'articolo"},
             {"Tipo di codice a barre:", "Code 39"},
             {"Codice alla cassa", "Codice articolo"},
             {"Formato :", ""},
             {"Arrotondamenti:", "Prezzo di vendita,"},
             {"Modo di funzionamento dei Lotti", "Lotti"},
         }) {
        // The line feed in the search makes the caption start a line, so the same words inside
        // another caption or value do not match.
        size_t start = text.find("\n" + std::string(caption));
        ASSERT_NE(start, std::string::npos) << caption;
        std::string line = text.substr(start + 1, text.find('\n', start + 1) - start - 1);
        // Values are padded with blanks and lines end in a return; both are cut off before the
        // length is judged.
        line = line.substr(0, line.find_last_not_of(" \r") + 1);
        // Values begin at column 45. A line no longer than that has only its caption, which is
        // what an unset value printed as nothing must look like.
        EXPECT_EQ(line.size() > 45 ? line.substr(45) : "", value) << line;
    }
    // A value longer than its column goes on under itself, a caption over a second line.
    EXPECT_NE(text.find("Prezzo di vendita," + std::string(16, ' ') + "\r\n" + std::string(45, ' ') +
                        "Prezzo IVA inclusa"),
              std::string::npos)
        << text;
    // The caption's last words start a line of their own, and its first part has to stand
    // somewhere before them.
    size_t wrapped = text.find("\nevasione diretta");
    ASSERT_NE(wrapped, std::string::npos) << text;
    EXPECT_NE(text.rfind("Proponi tutte le righe dell'ordine in ", wrapped), std::string::npos);
    // A tag that is not one of the company's records is refused with an error.
    EXPECT_EQ(print_company_record(Tag("TBAI")), db::bad_argument);
}

} // namespace
} // namespace velto
