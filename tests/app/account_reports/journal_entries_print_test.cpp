// The journal-entry print over a small year: a sale to C00001 of 1.000 plus
// VAT on 5 March, a purchase from F00001 of 500 plus VAT on 10 March, and the
// customer's payment into the bank on 20 March.
#include "../../platform/files/file_size_limit.h"
#include "../procedures/procedures_fixture.h"
#include "app/account_reports/journal_entries_print.h"
#include "app/account_reports/journal_flat_file.h"
#include "app/shell/settings.h"
#include "platform/files/whole_file.h"

#include <set>

namespace velto::testing {
namespace {

class JournalEntriesPrint : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        sale = post(vat_document("FV", "C00001", day(5, 3), "12", {{sales, "1000", "22", "220"}}));
        purchase = post(vat_document("FA", "F00001", day(10, 3), "A7", {{costs, "500", "22", "110"}}));
        payment = post(general_entry("INC", day(20, 3), {{bank, "C00001", "1220", "2612"}}));
        lipn_special_switch() = false;
    }

    // The entry numbers the print shows, in its order.
    std::vector<int32_t> printed_entries() const
    {
        std::vector<int32_t> numbers;
        std::string all = printed();
        for (size_t at = all.find("Reg. n."); at != std::string::npos; at = all.find("Reg. n.", at + 1))
            numbers.push_back(std::stoi(all.substr(at + 7, 9)));
        return numbers;
    }

    // The printed line that holds the text, without its trailing blanks.
    std::string line_of(std::string_view text) const
    {
        std::string all = printed();
        size_t at = all.find(text);
        if (at == std::string::npos)
            return "";
        size_t start = all.rfind('\n', at) + 1;
        std::string line = all.substr(start, all.find('\n', at) - start);
        return line.substr(0, line.find_last_not_of(" \r") + 1);
    }

    static FileSpec flat_file()
    {
        FileSpec spec;
        EXPECT_EQ(program_folder(spec), 0);
        EXPECT_EQ(spec.set_name(flat_file_name), 0);
        return spec;
    }

    int32_t sale = 0, purchase = 0, payment = 0;
};

// The columns where the debit and the credit amounts end.
constexpr size_t debit_end = 116, credit_end = 131;

// The line ends with the amount at the end of that column.
bool ends_at(const std::string& line, size_t column, std::string_view amount)
{
    return line.size() == column && line.ends_with(amount);
}

TEST_F(JournalEntriesPrint, EachKindPrintsItsHeaderItsSidesAndTheTotals)
{
    ASSERT_EQ(print_journal_entries({}), 0);

    EXPECT_EQ(printed_entries(), (std::vector<int32_t>{sale, purchase, payment}));
    std::string sale_header = line_of("Fattura di vendita");
    EXPECT_NE(sale_header.find("05/03/2026  FV   Fattura di vendita"), std::string::npos) << sale_header;
    EXPECT_NE(sale_header.find("Doc. 12 del 05/03/2026"), std::string::npos) << sale_header;
    EXPECT_NE(sale_header.find("Prot. 01/1"), std::string::npos) << sale_header;
    EXPECT_NE(line_of("Cliente/Fornitore:").find("Ditta C00001"), std::string::npos) << printed();
    // The sale: the customer in debit, the revenue in credit with its taxable and VAT, then the VAT account.
    EXPECT_TRUE(ends_at(line_of("    C00001     Ditta C00001"), debit_end, " 1.220,00")) << printed();
    std::string revenue = line_of("a   08.01.001");
    EXPECT_NE(revenue.find("22         1.000,00         220,00"), std::string::npos) << revenue;
    EXPECT_TRUE(ends_at(revenue, credit_end, " 1.000,00")) << revenue;
    EXPECT_TRUE(ends_at(line_of("a   05.02.001"), credit_end, " 220,00")) << printed();
    // The purchase: the supplier in credit, the cost and the VAT in debit.
    EXPECT_TRUE(ends_at(line_of("a   F00001"), credit_end, " 610,00")) << printed();
    EXPECT_TRUE(ends_at(line_of("    02.02.001"), debit_end, " 110,00")) << printed();
    // The payment: a general row has no taxable nor VAT, and each side on its own line.
    EXPECT_TRUE(ends_at(line_of("    03.02.001"), debit_end, " 1.220,00")) << printed();
    EXPECT_TRUE(ends_at(line_of("a   C00001"), credit_end, " 1.220,00")) << printed();
    // Every row printed counts in the totals at the foot of the page: 1.220 + 610 + 1.220 on each side.
    std::string totals = line_of("Totali delle righe stampate");
    EXPECT_TRUE(ends_at(totals, credit_end, "3.050,00       3.050,00")) << totals;
    EXPECT_EQ(count_of(printed(), "Nessuna registrazione"), 0);
}

TEST_F(JournalEntriesPrint, TheSelectionChoosesTheEntries)
{
    using Order = JournalEntrySelection::Order;
    struct Case
    {
        const char* what;
        JournalEntrySelection selection;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases{
        {"causal", {.causal = "FV"}, {sale}},
        {"causal's beginning", {.causal = "F"}, {sale, purchase}},
        {"causal longer than any code", {.causal = "FVXXX"}, {}},
        {"general movements only", {.causal_kinds = 0x1}, {payment}},
        {"supplier documents only", {.causal_kinds = 0x2}, {purchase}},
        {"numbers", {.from_number = purchase, .to_number = purchase}, {purchase}},
        {"dates by number", {.from_date = day(6, 3), .to_date = day(19, 3)}, {purchase}},
        {"dates by date", {.order = Order::by_date, .from_date = day(10, 3)}, {purchase, payment}},
        {"numbers by date", {.order = Order::by_date, .to_number = purchase}, {sale, purchase}},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(print_journal_entries(test.selection), 0) << test.what;
        EXPECT_EQ(printed_entries(), test.expected) << test.what;
        EXPECT_EQ(count_of(printed(), "Nessuna registrazione"), test.expected.empty() ? 1 : 0) << test.what;
    }
}

TEST_F(JournalEntriesPrint, TheSpecialSwitchPrintsOnlyTheMarkedEntries)
{
    db::Found<JournalEntry> found = db::find_by_id<JournalEntry>(purchase);
    ASSERT_TRUE(found);
    JournalEntry marked = *found;
    marked.flags.set(JournalEntry::Flags::special_mark, true);
    ASSERT_GE(db::put(marked, purchase), 0);

    lipn_special_switch() = true;
    ASSERT_EQ(print_journal_entries({}), 0);
    lipn_special_switch() = false;
    EXPECT_EQ(printed_entries(), std::vector<int32_t>{purchase});
}

// The note of a variation of previous years marks the entry's header only when it says yes.
TEST_F(JournalEntriesPrint, OnlyAnEntryNotedAsAVariationIsMarked)
{
    for (auto [id, note] : {std::pair{sale, YesNo::yes}, std::pair{purchase, YesNo::no}}) {
        db::Found<JournalEntry> found = db::find_by_id<JournalEntry>(id);
        ASSERT_TRUE(found);
        JournalEntry noted = *found;
        noted.variation_note = note;
        ASSERT_GE(db::put(noted, id), 0);
    }
    ASSERT_EQ(print_journal_entries({}), 0);
    EXPECT_EQ(count_of(printed(), "Nota var.AP"), 1);
    EXPECT_NE(line_of("Fattura di vendita").find("Nota var.AP"), std::string::npos) << printed();
}

// A line of the flat file as the outside program reads it: each field left-aligned in its width.
std::string flat_line(std::initializer_list<std::string_view> fields)
{
    constexpr size_t widths[] = {10, 10, 10, 15, 15, 15, 8, 8, 8, 4, 16, 6};
    std::string line;
    size_t i = 0;
    for (std::string_view field : fields) {
        line += (i == 0 ? "" : "\t") + std::string(field);
        line.append(widths[i++] - field.size(), ' ');
    }
    return line + "\r\n";
}

TEST_F(JournalEntriesPrint, TheSwitchCausalWritesTheFlatFileOfThePrintedRows)
{
    // A customer in debit against a revenue in credit: the credit line keeps the customer as its party.
    int32_t giro = post(general_entry("GIRO", day(25, 3), {{"C00001", "08.01.002", "50"}}));
    ASSERT_EQ(print_journal_entries({.from_number = purchase, .causal = std::string(flat_file_switch)}), 0);
    // Every causal prints, and the file holds a line for each side printed.
    EXPECT_EQ(printed_entries(), (std::vector<int32_t>{purchase, payment, giro}));
    std::string file;
    ASSERT_EQ(read_file_text(flat_file(), file), 0);

    std::string p = std::to_string(purchase), y = std::to_string(payment), g = std::to_string(giro);
    std::string expected =
        "MOPN \\ Numero interno\tMOND \\ Numero Documento\tRNXX \\ Codice PdC\tRNID \\ Importo Dare\t"
        "RNIA \\ Importo Avere\tRNSA \\ Saldo\tMODC \\ Data Competenza\tMODT \\ Data Registrazione\t"
        "MODD \\ Data Documento\tMOCA \\ Cod. Causale\tRBCR \\ Cod. Centro di Costo\t"
        "RNCF \\ Cod. Cliente-Forn.\r\n";
    // The purchase as stored: the supplier's row, the cost (its sign reversed) and the VAT; every row
    // carries the supplier.
    expected += flat_line({p, "A7", "F00001", "0", "610,00", "-610,00", "10032026", "10032026", "10032026",
                           "FA", "", "F00001"});
    expected += flat_line({p, "A7", "07.01.001", "500,00", "0", "-500,00", "10032026", "10032026", "10032026",
                           "FA", "", "F00001"});
    expected += flat_line({p, "A7", "02.02.001", "110,00", "0", "110,00", "10032026", "10032026", "10032026",
                           "FA", "", "F00001"});
    // The payment: a general row has no party of its own until a side names one.
    expected += flat_line(
        {y, "", "03.02.001", "1220,00", "0", "1220,00", "20032026", "20032026", "20032026", "INC", "", ""});
    expected += flat_line({y, "", "C00001", "0", "1220,00", "-1220,00", "20032026", "20032026", "20032026",
                           "INC", "", "C00001"});
    // A revenue in credit stays positive.
    expected += flat_line(
        {g, "", "C00001", "50,00", "0", "50,00", "25032026", "25032026", "25032026", "GIRO", "", "C00001"});
    expected += flat_line({g, "", "08.01.002", "0", "50,00", "50,00", "25032026", "25032026", "25032026",
                           "GIRO", "", "C00001"});
    EXPECT_EQ(file, expected);

    // Each such print makes the file anew.
    ASSERT_EQ(print_journal_entries({.from_number = purchase, .causal = std::string(flat_file_switch)}), 0);
    ASSERT_EQ(read_file_text(flat_file(), file), 0);
    EXPECT_EQ(file, expected);

    // A print without the switch writes no file.
    FileSpec written = flat_file();
    ASSERT_EQ(FADeleteFile(&written), 0);
    ASSERT_EQ(print_journal_entries({}), 0);
    EXPECT_NE(read_file_text(flat_file(), file), 0);
}

TEST_F(JournalEntriesPrint, AFlatFileThatCannotBeWrittenWholeIsReportedAndNotLeftCutShort)
{
    // The print itself goes where no size limit applies.
    FileSpec nowhere;
    ASSERT_EQ(FAPathToFileSpec(&nowhere, "/dev/null", true), 0);
    answer_destination_with_text_file(nowhere);
    {
        FileSizeLimit limit(flat_file_heading().size() + 2 + 200); // the heading and a line
        EXPECT_EQ(print_journal_entries({.from_number = purchase, .causal = std::string(flat_file_switch)}),
                  0);
    }
    EXPECT_TRUE(reported(Tag("WRFE")));
    std::string file;
    EXPECT_NE(read_file_text(flat_file(), file), 0);
}

TEST(JournalFlatFile, FieldsKeepTheirWidthsAndAmountsTheirSign)
{
    FlatFileRecord record;
    record.set(FlatField::entry, "123");
    record.set(FlatField::account, "07.01.001XYZ");
    record.set(FlatField::debit, put_amount_text(-Amount::from_text("1234,5", 2)));
    record.set(FlatField::party, "C00001");
    std::string line = record.line();
    EXPECT_EQ(line.size(), 125u + 11u);
    EXPECT_EQ(line.substr(0, 11), "123       \t");
    EXPECT_EQ(line.substr(22, 11), "07.01.001X\t");
    EXPECT_EQ(line.substr(33, 16), "-1234,50       \t");
    EXPECT_EQ(line.substr(line.size() - 7), "\tC00001");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11);
    EXPECT_EQ(flat_date_text(day(5, 3)), "05032026");
    EXPECT_EQ(flat_file_heading().substr(0, 22), "MOPN \\ Numero interno\t");
}

} // namespace
} // namespace velto::testing
