// Fiscal documents beside bare SQLite in the same run: a 20-row invoice saved
// durably, and its confirmation (the number, the sales and payment entries,
// two bills and the second save, one transaction), first in a nearly empty
// archive (after a first round that warms both files up) and then in one
// holding a year of 20,000 confirmed documents.

#include "app/documents/document_bills.h"
#include "app/documents/document_confirmation.h"
#include "app/documents/document_posting.h"
#include "app/shell/company.h"
#include "app/shell/prompts.h"
#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/kit_component.h"

#include <filesystem>
#include <sqlite3.h>
#include <string>

using namespace velto;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int customers = 200;
constexpr int year_of_documents = 20000;
constexpr int rows_per_invoice = 20;
constexpr int timed = 20;

using DocumentCard = db::CardOf<FiscalDocument, FiscalDocumentRow>;

// Codes go round the 200 customers: n = 0 gives "C00001", 199 gives "C00200" and 200 gives
// "C00001" again. Every code made here matches a customer added in main, provided n is not
// negative.
std::string customer_code(int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", n % customers + 1);
    return code;
}

// Rows 0 to 19 give "ART100" to "ART119", the same articles main adds.
std::string article_code(int row)
{
    return "ART" + std::to_string(100 + row);
}

// Spreads the year's documents over 330 days with integer division: n = 0 falls on 1 January,
// 19999 on the 329th day after it, 26 November. The timed invoices, numbered from 20000, fall
// after all of these.
DayNumber day_of(int n)
{
    return DayNumber::from_date(1, 1, 2025).value().plus_days(n * 330 / year_of_documents);
}

// Invoice n: twenty rows at 22 %, paid by two bank receipts.
StoredDocument invoice(int n)
{
    StoredDocument d;
    FiscalDocument& m = d.master;
    m.type_code.assign_cut("02");
    m.kind = FiscalDocument::Kind::invoice;
    m.date = day_of(n);
    m.customer_code.assign_cut(customer_code(n));
    m.party_name.assign_cut("Cliente " + customer_code(n));
    m.payment_terms_code.assign_cut("RB3060FM");
    m.accounting_causal_code.assign_cut("FV");
    int64_t cents = 0;
    for (int r = 0; r < rows_per_invoice; ++r) {
        FiscalDocumentRow row{};
        row.article_code.assign_cut(article_code(r));
        row.description.assign_cut("Articolo " + std::to_string(r));
        row.quantity = row.fiscal_quantity = Quantity(2000, 3);
        // Ten euro, ten cents more for each row and up to six cents more by document, so the
        // totals differ between neighbouring invoices.
        row.unit_price.euro = row.fiscal_unit_price.euro = Amount(1000 + 10 * r + n % 7, 2);
        row.vat_code.assign_cut("22");
        row.account_code.assign_cut("08.01.001");
        // Repeats the row's price in cents times its quantity of 2.000. A change to either above
        // has to be made here too, or the totals no longer agree with the rows.
        cents += 2 * (1000 + 10 * r + n % 7);
        d.rows.push_back(row);
    }
    // Rounds half up to the cent. Invoice 0 has 43800 cents taxable and 9636 of VAT, 534.36 in
    // all; invoice 1 has 43840, whose 22 % is 9644.8 and becomes 9645.
    int64_t vat = (cents * 22 + 50) / 100;
    m.taxable_total.euro = Amount(cents, 2);
    m.vat_total.euro = Amount(vat, 2);
    m.total.euro = Amount(cents + vat, 2);
    // All rows share the one VAT code, so a single summary line holds the whole taxable amount and
    // tax.
    VatSummaryLine& line = d.figures.vat_summary[0];
    line.vat_code.assign_cut("22");
    line.taxable_amount.euro = m.taxable_total.euro;
    line.vat_amount.euro = m.vat_total.euro;
    return d;
}

// The result of add_card is the new record's id or an error, and it goes into d.id either way, so
// callers have to test the return value before using the id.
Result save(StoredDocument& d)
{
    DocumentCard card{d.master, d.rows};
    Result id = db::add_card(card);
    d.id = id;
    return id;
}

// A year of confirmed documents, written a thousand to a transaction.
bool fill()
{
    // Twenty transactions of a thousand. The inner loop runs a full thousand each time, so
    // year_of_documents has to stay a multiple of 1000.
    for (int first = 0; first < year_of_documents; first += 1000) {
        db::Transaction transaction;
        for (int n = first; n < first + 1000; ++n) {
            StoredDocument d = invoice(n);
            // Numbers 1 to 20000 are given here directly, since this path does the confirmation's
            // steps itself rather than calling confirm_fiscal_document.
            d.master.number = n + 1;
            // Saving comes first because it gives the document its id. Any failure returns before
            // the commit.
            if (failed(save(d)) || failed(post_document(d)) || failed(create_document_bills(d.master)))
                return false;
            // Set only after the entries and bills exist. The card is then built again and stored
            // under the same id, the second save that a confirmation also makes.
            d.master.flags.set(FiscalDocument::Flags::confirmed);
            DocumentCard card{d.master, d.rows};
            if (failed(db::update_card(card, d.id)))
                return false;
        }
        if (failed(transaction.commit()))
            return false;
    }
    return true;
}

// Milliseconds for one invoice saved durably; negative when one fails.
double saved_ms(int& next, std::vector<StoredDocument>& saved)
{
    auto start = Clock::now();
    for (int n = 0; n < timed; ++n) {
        // The caller's counter moves on with every invoice, so no two timed invoices share the
        // same n.
        StoredDocument d = invoice(next++);
        if (failed(save(d)))
            return -1;
        // Kept with its id, so that confirmed_ms can confirm this very document later.
        saved.push_back(d);
    }
    return seconds_since(start) * 1000 / timed;
}

// Milliseconds for one confirmation of an invoice saved before.
double confirmed_ms(std::vector<StoredDocument>& saved)
{
    // Each round uses up twenty saved invoices. With fewer left it reports failure rather than
    // timing a shorter round.
    if (saved.size() < timed)
        return -1;
    auto start = Clock::now();
    for (int n = 0; n < timed; ++n) {
        StoredDocument d = saved.back();
        saved.pop_back();
        // Only the id and the figures are handed over; any outcome other than confirmed fails the
        // whole round.
        if (confirm_fiscal_document({d.id, d.figures}) != ConfirmationOutcome::confirmed)
            return -1;
    }
    return seconds_since(start) * 1000 / timed;
}

// There is no BEGIN, so each step is a transaction of its own and ends in a durable commit. That
// is the unit the document times are divided by.
double bare_commit_ms(sqlite3* db)
{
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(data) VALUES(?)", -1, &put, nullptr);
    // As many bytes as an invoice's master and twenty rows, so both sides write a like amount of
    // data. The string outlives the statement, as SQLITE_STATIC requires.
    std::string record(sizeof(FiscalDocument) + rows_per_invoice * sizeof(FiscalDocumentRow), 'x');
    auto start = Clock::now();
    for (int n = 0; n < timed; ++n) {
        sqlite3_bind_blob(put, 1, record.data(), int(record.size()), SQLITE_STATIC);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    double ms = seconds_since(start) * 1000 / timed;
    sqlite3_finalize(put);
    return ms;
}

struct Figures
{
    bench::Paired saved, confirmed;
};

// The saving rounds have to come first, since they fill the list that the confirming rounds empty.
// The list is local, so each measurement confirms only invoices it saved itself.
Figures measure(sqlite3* bare, int& next)
{
    std::vector<StoredDocument> waiting;
    Figures out;
    out.saved =
        bench::interleaved([&] { return saved_ms(next, waiting); }, [&] { return bare_commit_ms(bare); });
    out.confirmed =
        bench::interleaved([&] { return confirmed_ms(waiting); }, [&] { return bare_commit_ms(bare); });
    return out;
}

// Copies the three records with id 1 into the shared company state, and leaves that state
// untouched if one of them is missing.
bool load_company()
{
    CompanyState& state = company_state();
    db::Found<SystemStatus> status = db::find_by_id<SystemStatus>(1);
    db::Found<FixedCodes> fixed = db::find_by_id<FixedCodes>(1);
    db::Found<Company> company = db::find_by_id<Company>(1);
    if (!status || !fixed || !company)
        return false;
    state.status = *status;
    // Turned on in memory and then written back by the put below, so that the archive and the
    // shared state agree.
    state.status.flags.set(SystemStatus::Flags::keeps_accounts);
    state.fixed = *fixed;
    state.company = *company;
    return succeeded(db::put(state.status, 1));
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-documents");
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 2}))
        return velto::bench::stopped("documents", "making the archive");
    // Returns the code unchanged, so errors come back to the callers here and end the run through
    // stopped().
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    if (!load_company())
        return velto::bench::stopped("documents", "reading the company");
    // Articles and customers have to exist before the first invoice that names them.
    for (int r = 0; r < rows_per_invoice; ++r) {
        db::CardOf<Article, KitComponent> article;
        article.master.code.assign_cut(article_code(r));
        article.master.description.assign_cut("Articolo " + std::to_string(r));
        article.master.unit.assign_cut("PZ");
        if (failed(db::add_card(article)))
            return velto::bench::stopped("documents", "adding the articles");
    }
    for (int n = 0; n < customers; ++n) {
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut(customer_code(n));
        party.master.summary_account_position = 1;
        if (failed(db::add_card(party)))
            return velto::bench::stopped("documents", "adding the customers");
    }
    // Printing is replaced by a function that reports success at once, so its cost is not in the
    // confirmation's time.
    set_confirmation_print([](const StoredDocument&, int32_t) { return Result(0); });
    // No one is there to answer, so every question gets 0 at once, while messages are printed as
    // their codes.
    prompts().ask_text = [](std::string_view, Tag) { return 0; };
    prompts().show_message = [](Result code) { std::printf("message %d\n", int32_t(code)); };

    sqlite3* bare = nullptr;
    sqlite3_open((folder / "bare.sqlite").string().c_str(), &bare);
    sqlite3_exec(
        bare,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB)",
        nullptr, nullptr, nullptr);

    // Starts past the year's own range, because fill() later makes invoices 0 to 19999.
    int next = year_of_documents;
    (void)measure(bare, next); // the first commits of both files, and the caches, warm up
    // The archive is not quite empty by now: it holds the documents of the warm-up round.
    Figures empty = measure(bare, next);
    auto filled = Clock::now();
    if (!fill())
        return velto::bench::stopped("documents", "filling the archive");
    velto::bench::report_figure("a year of 20000 confirmed documents, s", seconds_since(filled));
    Figures full = measure(bare, next);
    // The same with the bills' transfer posted with each invoice: a second entry.
    company_state().status.post_bill_transfer = 1;
    // Only the confirmations of this measurement are reported, since the setting concerns what is
    // posted with them.
    Figures with_payment = measure(bare, next);
    sqlite3_close(bare);
    // Checked before any reporting, so that no ratio is worked out from a failed round.
    if (empty.saved.failed || empty.confirmed.failed || full.saved.failed || full.confirmed.failed ||
        with_payment.confirmed.failed)
        return velto::bench::stopped("documents", "the timed documents");

    bool ok = true;
    velto::bench::report_spread("bare sqlite: one durable commit, ms", full.saved.their_time());
    velto::bench::report_spread("a durable 20-row invoice, ms", full.saved.our_time());
    ok &= velto::bench::report_at_most("a durable 20-row invoice, x bare", full.saved.times_slower(), 5);
    velto::bench::report_spread("its confirmation, ms", full.confirmed.our_time());
    ok &= velto::bench::report_at_most("its confirmation, x bare", full.confirmed.times_slower(), 15);
    ok &= velto::bench::report_at_most("with its payment entry, x bare",
                                       with_payment.confirmed.times_slower(), 15);
    velto::bench::report_spread("nearly empty: a durable invoice, ms", empty.saved.our_time());
    velto::bench::report_spread("nearly empty: a durable invoice, x bare", empty.saved.times_slower());
    velto::bench::report_spread("nearly empty: its confirmation, ms", empty.confirmed.our_time());
    velto::bench::report_spread("nearly empty: its confirmation, x bare", empty.confirmed.times_slower());
    // Each against the bare commits of its own moment, so that the machine's mood cancels out.
    double saved_growth = full.saved.times_slower().median / empty.saved.times_slower().median;
    // A growth of ratios, not of times: a confirmation that goes from 6 to 9 times the bare commit
    // gives 1.5, the limit.
    double confirmed_growth = full.confirmed.times_slower().median / empty.confirmed.times_slower().median;
    ok &= velto::bench::report("a durable invoice, year / nearly empty", saved_growth, 1.5);
    ok &= velto::bench::report("a confirmation, year / nearly empty", confirmed_growth, 1.5);

    (void)VDXLogout();
    // The archive is let go before its folder is deleted.
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
