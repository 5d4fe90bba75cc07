// The books against Debian's `ledger`: a seeded run of business events goes to the
// server through ordinary requests, while a model of its own, with its own VAT
// arithmetic and none of the rules' code, works the same events out into
// postings and writes them as a ledger journal. Every account and party must
// keep, to the cent, the balance that ledger gives.

#include "database/stored_records.h"
#include "journal_fixture.h"
#include "resources/cards/open_items.h"

#include <array>
#include <fstream>
#include <map>
#include <random>
#include <variant>

namespace velto::testing {
namespace {

// The charts of accounts shown here are written out by hand, so the postings worked out below owe
// nothing to the accounts the server's rules choose.
constexpr std::string_view sales = "08.01.001", other_sales = "08.01.002", costs = "07.01.001",
                           services = "07.02.001", bank_charges = "07.02.005";
constexpr std::string_view bank = "03.02.001", cash = "03.01.001";
constexpr std::string_view sales_vat = "05.02.001", purchase_vat = "02.02.001";
// Summary accounts: party_account puts each party's code under one of them, and the archive must
// keep both the party's balance and the summary's.
constexpr std::string_view customers = "02.01.001", suppliers = "05.01.001";

using Cents = int64_t;

// The model's own VAT table: rate and non-deductible share, in percent.
struct Rate
{
    std::string_view code;
    // Whole percentages. The non-deductible share is taken of the VAT, not of the taxable: on
    // 100,00 at 22A the VAT is 22,00, of which 13,20 is lost and 8,80 can be deducted.
    Cents rate, non_deductible;
};
constexpr std::array rates{Rate{"22", 22, 0}, Rate{"10", 10, 0}, Rate{"22A", 22, 60}};

const Rate& rate_of(std::string_view code)
{
    for (const Rate& rate : rates)
        if (rate.code == code)
            return rate;
    // A code missing from the table ends the test here, rather than letting a document through
    // with no VAT.
    throw std::logic_error("no such rate");
}

// Half a cent and more rounds away from zero.
Cents percent(Cents amount, Cents share)
{
    // Integer division cuts towards zero, so the rounding is done on the magnitude and the sign
    // put back after it. 10 percent of 1025 cents is (10250 + 50) / 100 = 103, and of -1025 it is
    // -103.
    Cents magnitude = (std::abs(amount) * share + 50) / 100;
    return amount < 0 ? -magnitude : magnitude;
}

// "-1234,56" as our requests take it, "-1234.56" as ledger reads it.
std::string amount_text(Cents cents, char point = ',')
{
    char out[32];
    // The sign is written apart because -50 / 100 is 0 and would lose it: -50 cents must come out
    // as "-0,50".
    std::snprintf(out, sizeof out, "%s%lld%c%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(std::abs(cents) / 100), point,
                  static_cast<long long>(std::abs(cents) % 100));
    return out;
}

// The order counts: the four documents come first, which is_document relies on, causal_of uses the
// value as an index, and the test casts a drawn number from 0 to 6 to this type.
enum class What
{
    sale,
    sale_note,
    purchase,
    purchase_note,
    receipt,
    payment,
    general
};

struct Line
{
    std::string account;
    Cents amount; // a document row: its taxable
    // A view onto string literals, so an Event can be copied into the map and keep it.
    std::string_view vat_code;
};

// One business event as a bookkeeper gives it, before anyone posts it.
struct Event
{
    What what;
    DayNumber date;
    std::string party, number, item; // item: the document a receipt or payment settles
    // A receipt or payment has one line. A general entry has two: the whole charge, then the part
    // of it paid in cash.
    std::vector<Line> lines;         // documents; a receipt, payment or general entry: its amounts
};

bool is_document(What what)
{
    return what <= What::purchase_note;
}

bool is_sale(What what)
{
    return what == What::sale || what == What::sale_note;
}

// The ledger account of a party: its summary account, then its own code.
std::string party_account(const std::string& party)
{
    // The colon makes the party a sub-account for ledger, which then totals the parties into the
    // summary account: "C00001" becomes "02.01.001:C00001". The party must not be empty, and a
    // code that does not start with C counts as a supplier.
    return std::string(party.front() == 'C' ? customers : suppliers) + ":" + party;
}

// The postings of one event must add up to zero, or ledger refuses the entry.
struct Posting
{
    std::string account;
    Cents amount; // debit positive
};

// The postings a bookkeeper would make by hand.
std::vector<Posting> postings_of(const Event& event)
{
    std::vector<Posting> out;
    if (event.what == What::receipt)
        return {{std::string(bank), event.lines[0].amount},
                {party_account(event.party), -event.lines[0].amount}};
    if (event.what == What::payment)
        return {{party_account(event.party), event.lines[0].amount},
                {std::string(bank), -event.lines[0].amount}};
    if (event.what == What::general) {
        // Bank charges, part paid in cash and the rest from the bank.
        Cents whole = event.lines[0].amount, in_cash = event.lines[1].amount;
        // With 50,00 of charges and 20,00 in cash this gives 50,00, -20,00 and -30,00: the bank's
        // posting is whatever cash leaves over, so the three cancel out.
        return {{std::string(bank_charges), whole},
                {std::string(cash), -in_cash},
                {std::string(bank), in_cash - whole}};
    }
    // A credit note moves the same accounts the other way.
    Cents sign = event.what == What::sale_note || event.what == What::purchase_note ? -1 : 1;
    // The party owes the whole VAT, while the VAT account takes just the deductible part, so the
    // two are summed apart.
    Cents owed = 0, vat_account = 0;
    for (const Line& line : event.lines) {
        const Rate& rate = rate_of(line.vat_code);
        Cents vat = percent(line.amount, rate.rate);
        // Taken from the VAT already rounded to the cent. A purchase of 10,03 at 22A has 2,21 of
        // VAT, of which 1,33 is lost and 0,88 deducted. Sales lose nothing.
        Cents lost = is_sale(event.what) ? 0 : percent(vat, rate.non_deductible);
        owed += line.amount + vat;
        vat_account += vat - lost;
        // The lost VAT becomes part of the cost: 10,03 + 1,33 = 11,36 on the account, which with
        // the 0,88 deducted makes the 12,24 owed. The lost cents are subtracted on one side and
        // added on the other, so rounding cannot unbalance the entry.
        Cents onto_account = line.amount + lost;
        out.push_back({line.account, is_sale(event.what) ? -sign * onto_account : sign * onto_account});
    }
    bool sale = is_sale(event.what);
    // A sale debits the customer and credits sales and VAT; a purchase does the reverse. The sign
    // of a credit note turns all of them round.
    out.push_back({party_account(event.party), sale ? sign * owed : -sign * owed});
    out.push_back(
        {std::string(sale ? sales_vat : purchase_vat), sale ? -sign * vat_account : sign * vat_account});
    return out;
}

// A ledger journal of the events, each under the number our archive gave it.
void write_journal(const std::filesystem::path& file, const std::map<int32_t, Event>& events)
{
    std::ofstream out(file);
    for (const auto& [id, event] : events) {
        CalendarDate date = event.date.date();
        char head[64];
        std::snprintf(head, sizeof head, "%04d/%02d/%02d entry %d\n", date.year, date.month, date.day, id);
        out << head;
        // Several spaces part the account from the amount, since ledger takes a single space as
        // part of the account's name.
        for (const Posting& posting : postings_of(event))
            out << "    " << posting.account << "    " << amount_text(posting.amount, '.') << "\n";
        out << "\n";
    }
}

// "12.5", "-3", "1220.00" into cents.
Cents cents_of(std::string_view text)
{
    // The sign is set aside so that it reaches the decimals too: "-0.5" must give -50, though its
    // whole part is 0.
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    Cents whole = 0, fraction = 0;
    size_t point = text.find('.');
    for (char c : text.substr(0, point))
        whole = whole * 10 + (c - '0');
    std::string decimals = point == std::string_view::npos ? "" : std::string(text.substr(point + 1));
    // Pads or cuts to two digits: "5" becomes "50", no decimals become "00", and a third digit
    // would be dropped. Without the padding "12.5" would read as 12,05.
    decimals.resize(2, '0');
    fraction = std::stoll(decimals);
    return (negative ? -1 : 1) * (whole * 100 + fraction);
}

// Every account that ledger names, with its balance: the sub-accounts, each
// party, and the summary accounts with their parties. Ledger folds a parent
// with one child into the child's line, so that line stands for both.
std::map<std::string, Cents> ledger_balances(const std::filesystem::path& file)
{
    // The empty init file keeps the user's own ledger settings out. The tab parts account from
    // balance, and the quantity is printed bare, without a commodity. Error messages join the same
    // pipe.
    std::string command =
        "ledger --init-file /dev/null -f '" + file.string() +
        "' balance --no-total --format '%(account)\\t%(quantity(scrub(display_total)))\\n' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::map<std::string, Cents> out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) {
        std::string line = buffer.data();
        size_t tab = line.find('\t');
        // Error messages and other lines without a tab carry no balance.
        if (tab == std::string::npos)
            continue;
        Cents balance = cents_of(line.substr(tab + 1, line.find_first_of("\r\n") - tab - 1));
        std::string account = line.substr(0, tab);
        size_t colon = account.find(':');
        // A party is filed under its own code, without the summary account: "02.01.001:C00001"
        // goes under "C00001". A name without a colon is kept whole.
        out[account.substr(colon == std::string::npos ? 0 : colon + 1)] = balance;
        // A child's line supplies the parent's balance where none has been read. try_emplace
        // leaves a balance that came from the parent's own line, or a second party would not agree
        // with the summary.
        if (colon != std::string::npos)
            out.try_emplace(account.substr(0, colon), balance);
    }
    pclose(pipe);
    return out;
}

bool ledger_installed()
{
    return std::system("command -v ledger > /dev/null 2>&1") == 0;
}

class BooksAgainstLedger : public JournalTest
{
protected:
    void SetUp() override
    {
        // Asked before the base fixture starts, because GTEST_SKIP returns from here and the test
        // body is then not run.
        if (!ledger_installed())
            GTEST_SKIP()
                << "Debian's ledger is not installed (apt-get install ledger): nothing to compare with";
        JournalTest::SetUp();
        for (int n = 1; n <= 4; ++n) {
            // The codes run from 1 to 4, the same range the test draws from when it gives a
            // document its party.
            add_party("C0000" + std::to_string(n), 1);
            add_party("F0000" + std::to_string(n), 6);
        }
    }

    // The seed is fixed, so the same build draws the same events again and a failure reported at a
    // step can be repeated.
    std::mt19937 random_{20251229};
    // Gives 0 to n - 1. n must be above zero, so callers check for an empty list before they draw
    // from it.
    int pick(int n) { return int(random_() % unsigned(n)); }
    // From 10,00 to 1509,99: never zero or negative, so the direction of a posting comes from the
    // kind of event alone.
    Cents some_amount() { return 1000 + pick(150000); }
    // Days stop at 28 so that the date exists in each month, February included, and value() has
    // something to return.
    DayNumber some_date() { return DayNumber::from_date(1 + pick(28), 1 + pick(12), 2025).value(); }

    // New amounts and date for an event of the same kind, party and document.
    void redraw(Event& event)
    {
        event.date = some_date();
        event.lines.clear();
        if (event.what == What::general) {
            Cents whole = some_amount();
            // The cash part lies between one cent and one cent less than the whole, so both cash
            // and bank have something to pay.
            event.lines = {{"", whole, ""}, {"", 1 + pick(int(whole) - 1), ""}};
            return;
        }
        if (!is_document(event.what)) {
            event.lines = {{"", some_amount(), ""}};
            return;
        }
        // The partly deductible rate is drawn for purchases alone, where the model splits the VAT.
        std::vector<std::string_view> codes = is_sale(event.what)
                                                  ? std::vector<std::string_view>{"22", "10"}
                                                  : std::vector<std::string_view>{"22", "22A", "10"};
        std::string_view first_account = is_sale(event.what) ? sales : costs;
        std::string_view second_account = is_sale(event.what) ? other_sales : services;
        // One or two rows, the second on another account. Both may draw the same VAT code.
        for (int n = 0, rows = 1 + pick(2); n < rows; ++n)
            event.lines.push_back({std::string(n ? second_account : first_account), some_amount(),
                                   codes[size_t(pick(int(codes.size())))]});
    }

    static std::string_view causal_of(What what)
    {
        // In the order of What, whose value is the index; a new kind needs its causal at the same
        // place.
        constexpr std::array<std::string_view, 7> causals{"FV", "NCV", "FA", "NCA", "INC", "PAG", "GIRO"};
        return causals[size_t(what)];
    }

    // The event as the journal window sends it.
    static std::variant<VatCard, GeneralCard> card_of(const Event& event)
    {
        if (is_document(event.what)) {
            std::vector<VatLine> lines;
            std::vector<std::string> texts;
            // Row n has its taxable at 2n and its VAT at 2n + 1. The lines are made in a second
            // pass, when texts no longer grows and its strings stay where they are.
            texts.reserve(event.lines.size() * 2);
            for (const Line& line : event.lines) {
                texts.push_back(amount_text(line.amount));
                // The request carries the whole VAT and says nothing of a lost part, so the server
                // has to work out the split from the code.
                texts.push_back(amount_text(percent(line.amount, rate_of(line.vat_code).rate)));
            }
            for (size_t n = 0; n < event.lines.size(); ++n)
                lines.push_back(
                    {event.lines[n].account, texts[2 * n], event.lines[n].vat_code, texts[2 * n + 1]});
            return vat_document(causal_of(event.what), event.party, event.date, event.number, lines);
        }
        std::string amount = amount_text(event.lines[0].amount);
        if (event.what == What::receipt)
            return general_entry("INC", event.date, {{bank, event.party, amount, event.item}});
        if (event.what == What::payment)
            return general_entry("PAG", event.date, {{event.party, bank, amount, event.item}});
        std::string in_cash = amount_text(event.lines[1].amount);
        std::string from_bank = amount_text(event.lines[0].amount - event.lines[1].amount);
        // Each row gives the debit account, then the credit account, with "#" for the side it
        // leaves open: one debit of the whole against two credits.
        return general_entry("GIRO", event.date,
                             {{bank_charges, "#", amount}, {"#", cash, in_cash}, {"#", bank, from_bank}});
    }

    static Result send(const Event& event, int32_t id)
    {
        // Id 0 adds the event and returns its new id; any other id replaces that entry and returns
        // 0. Both report failure through the same Result, so the caller must know which it asked
        // for.
        return std::visit([&](auto card) { return id ? update(card, id) : add(card); }, card_of(event));
    }
};

TEST_F(BooksAgainstLedger, EveryAccountAndPartyKeepsTheBalanceLedgerGives)
{
    // The events the archive should still hold, by entry id. It follows each accepted request, and
    // the journal is written from it at the end.
    std::map<int32_t, Event> live;
    int next_number = 1, updates = 0, deletes = 0, refused = 0;
    // Whether a live receipt or payment names this document. A general entry never matches, as its
    // party and item are empty.
    auto settles = [&](const Event& document) {
        return std::any_of(live.begin(), live.end(), [&](const auto& entry) {
            return !is_document(entry.second.what) && entry.second.party == document.party &&
                   entry.second.item == "25" + document.number;
        });
    };
    // Picks an invoice of a customer ('C') or a supplier ('F'), never a credit note. It may have
    // been paid before, and the new amount is drawn without regard to what is owed. The pointer
    // holds until that event is erased from live.
    auto open_document = [&](char side) -> const Event* {
        std::vector<const Event*> found;
        for (const auto& [id, event] : live)
            if ((event.what == What::sale || event.what == What::purchase) && event.party.front() == side)
                found.push_back(&event);
        return found.empty() ? nullptr : found[size_t(pick(int(found.size())))];
    };

    for (int step = 0; step < 300; ++step) {
        // 0 to 6 add an event of that kind, 7 and 8 change one, 9 deletes one. Adding outweighs
        // deleting, so the books fill up as the run goes on.
        int action = pick(10);
        if (action < 7) {
            Event event{What(action), {}, "", "", "", {}};
            if (event.what == What::receipt || event.what == What::payment) {
                const Event* document = open_document(event.what == What::receipt ? 'C' : 'F');
                if (!document)
                    continue;
                event.party = document->party;
                event.item = "25" + document->number;
            } else if (is_document(event.what)) {
                event.party = (is_sale(event.what) ? "C0000" : "F0000") + std::to_string(1 + pick(4));
                // One series for customers and suppliers, never used again after a delete, so an
                // item points at a single document.
                event.number = std::to_string(next_number++);
            }
            redraw(event);
            Result id = send(event, 0);
            ASSERT_GT(id, 0) << "posting " << causal_of(event.what) << " at step " << step;
            live[id] = event;
            continue;
        }
        if (live.empty())
            continue;
        auto chosen = std::next(live.begin(), pick(int(live.size())));
        if (action == 9) {
            if (is_document(chosen->second.what) && settles(chosen->second)) {
                // The refused document stays in live: had the server removed any of it all the
                // same, the balances at the end would differ.
                ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, chosen->first), msg::payments_on_document);
                ++refused;
                continue;
            }
            ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, chosen->first), 0) << "step " << step;
            live.erase(chosen);
            ++deletes;
            continue;
        }
        // A document already settled may be changed too. Party, number and item stay, so the
        // receipts and payments that name it still find it.
        redraw(chosen->second);
        ASSERT_EQ(send(chosen->second, chosen->first), 0)
            << "changing " << chosen->first << " at step " << step;
        ++updates;
    }
    // These guard the test itself: another seed or other odds could leave changes, deletes or
    // refusals almost untried while the balances still agreed.
    EXPECT_GT(updates, 20);
    EXPECT_GT(deletes, 20);
    EXPECT_GT(refused, 0);

    std::filesystem::path journal = folder_ / "books.ledger";
    write_journal(journal, live);
    std::map<std::string, Cents> expected = ledger_balances(journal);
    // Had ledger failed, the map would be empty and each account would be compared with zero; this
    // stops with the real cause.
    ASSERT_GT(expected.size(), 10u) << "ledger read nothing from " << journal;

    std::map<std::string, Cents> kept_accounts;
    auto compare = [&](const std::string& code, const BalanceLine& line) {
        // Ledger leaves out accounts whose balance is zero, so one it does not name is expected to
        // be zero here.
        Amount wanted(expected.count(code) ? expected[code] : 0, 2);
        EXPECT_EQ(line.debit - line.credit, wanted) << code << " keeps " << line.debit.text() << " / "
                                                    << line.credit.text() << ", ledger " << wanted.text();
        EXPECT_EQ(line.balance, line.debit - line.credit) << code;
        // Serves as a set of the codes seen; the value is not used.
        kept_accounts[code] = 0;
    };
    for (const LedgerAccount& account : testing::stored_records<LedgerAccount>(1))
        if (account.level == LedgerAccount::Level::sub_account)
            compare(account.code.str(), account.year_totals(0));
    for (const CustomerSupplier& party : testing::stored_records<CustomerSupplier>(1))
        compare(party.code.str(), party.year_totals(0));
    // The other direction: the loops above start from the archive's records and cannot notice an
    // account that ledger has and the archive lacks.
    for (const auto& [code, cents] : expected)
        EXPECT_TRUE(kept_accounts.count(code)) << "ledger has " << code << " that the archive does not keep";
}

} // namespace
} // namespace velto::testing
