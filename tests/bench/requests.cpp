// Card requests, the list of archives the program asks for every few seconds,
// and a backup with its restore, on an archive of a realistic size.

#include "bench/bench.h"
#include "database/db.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace velto;
using velto::bench::report;
using velto::bench::report_figure;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

// A 400-byte record laid out by offset: the code starts at byte 26 and the customer at 36. Byte
// arrays leave no padding, and describe() repeats these offsets as plain numbers, so a change here
// must be made there too.
struct Document
{
    static constexpr Tag tag = Tag("DBXD");
    unsigned char header[26]{};
    char code[10]{};
    char customer[6]{};
    unsigned char rest[358]{};
};

// A 300-byte record: the owning document's number at byte 0, the row number at 4, the article at
// 6. The sizes add up without padding.
struct DocumentRow
{
    static constexpr Tag tag = Tag("DBXR");
    int32_t master = 0;
    int16_t number = 0;
    char article[16]{};
    unsigned char rest[278]{};
};

// A 200-byte record with its code at byte 26, after a header as long as the document's.
struct Customer
{
    static constexpr Tag tag = Tag("DBXC");
    unsigned char header[26]{};
    char code[6]{};
    unsigned char rest[168]{};
};

constexpr int rows_per_document = 20;

// Tells the server how the three records are laid out, and stops at the first description it
// refuses.
bool describe()
{
    using db::KeySegment;
    using db::SegmentKind;
    db::ArchiveDesc documents{Document::tag, sizeof(Document), true, DocumentRow::tag};
    // Two keys for documents: bytes 26 to 35, the code, and bytes 36 to 41, the customer.
    documents.keys = {{{KeySegment{26, 10, SegmentKind::code}}, true},
                      {{KeySegment{36, 6, SegmentKind::code}}}};
    // The customer field of a document, six bytes from 36, is linked to the customers' archive.
    // main() therefore stores customer C00001 before adding documents.
    documents.links = {{36, 6, Customer::tag}};
    db::ArchiveDesc rows{DocumentRow::tag, sizeof(DocumentRow), false};
    rows.is_rows = true;
    // Rows are ordered by document first and by row number within it, which keeps the rows of one
    // document together.
    rows.keys = {{{KeySegment{0, 4, SegmentKind::integer}, KeySegment{4, 2, SegmentKind::integer}}, true}};
    db::ArchiveDesc customers{Customer::tag, sizeof(Customer), true};
    customers.keys = {{{KeySegment{26, 6, SegmentKind::code}}, true}};
    for (const db::ArchiveDesc& desc : {documents, rows, customers})
        if (failed(db::Server::instance().describe(desc)))
            return false;
    return true;
}

// Builds document n with twenty rows left at their defaults. The modulo holds n to nine digits, so
// the D and the digits fill the ten bytes of the code exactly; it is copied without a terminator
// and must not be read as a C string.
db::CardOf<Document, DocumentRow> document(int n)
{
    db::CardOf<Document, DocumentRow> card;
    char code[16];
    std::snprintf(code, sizeof code, "D%09d", n % 1000000000);
    std::memcpy(card.master.code, code, sizeof card.master.code);
    std::memcpy(card.master.customer, "C00001", 6);
    card.rows.resize(rows_per_document);
    return card;
}

// Mean microseconds per call over the given number of calls. The work receives the index, so that
// each call can build a document with a different code.
template <typename Work>
double microseconds_each(int times, Work work)
{
    auto start = Clock::now();
    for (int i = 0; i < times; ++i)
        work(i);
    return seconds_since(start) * 1e6 / times;
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-requests");
    std::string file = (folder / "bench.vtq").string();
    // The order matters: the archive is created, then loaded, and only then are its records
    // described. The first failure skips the rest.
    if (failed(VDXServerCreateArchive(file.c_str())) ||
        failed(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0)) || !describe())
        return 1;
    int32_t client = 0;
    (void)VDXInternalLogin(0, 0, 0, &client);
    Customer customer;
    std::memcpy(customer.code, "C00001", 6);
    (void)VDXPutRecordFromRecID(Customer::tag, 0, &customer, sizeof customer);

    bool ok = true;
    constexpr int documents = 5000;
    auto start = Clock::now();
    {
        // The inner block ends the transaction's life before the clock is read, so its commit and
        // its destruction are both in the figure.
        db::Transaction transaction;
        for (int n = 1; n <= documents; ++n) {
            auto card = document(n);
            (void)db::add_card(card);
        }
        (void)transaction.commit();
    }
    report_figure("5000 documents of 20 rows in one transaction, s", seconds_since(start));
    // Each add stands alone, outside a shared transaction, so it bears the whole cost of its own
    // write. The mean is in microseconds and is divided by 1000 to compare with a limit in
    // milliseconds.
    ok &= report("a durable add of a document of 20 rows, ms",
                 microseconds_each(50,
                                   [](int i) {
                                       // Codes 5001 to 5050, following the 5000 already stored, so
                                       // none is a duplicate.
                                       auto card = document(documents + 1 + i);
                                       (void)db::add_card(card);
                                   }) /
                     1000,
                 50);
    ok &= report("the full check of a document of 20 rows, us",
                 microseconds_each(1000,
                                   [](int i) {
                                       // Codes from 5100 on are not in the archive, and the card
                                       // is checked without being added, so the thousand checks
                                       // all meet the same archive.
                                       auto card = document(documents + 100 + i);
                                       (void)db::check_card(card, db::CheckFor::new_card);
                                   }),
                 500);
    ok &= report("the list of archives, us", microseconds_each(1000, [](int) { (void)db::list_archives(); }),
                 1000);

    std::string copy = (folder / "copy.bkp").string();
    start = Clock::now();
    Result backed_up = VDXServerBackup(copy.c_str());
    // The report comes before the && so that the time is printed even when the backup failed; the
    // failure still turns the result false.
    ok &= report("a backup of the archive, s", seconds_since(start), 10) && succeeded(backed_up);
    report_figure("archive, MB", static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    report_figure("backup copy, MB", static_cast<double>(std::filesystem::file_size(copy)) / 1e6);
    std::string restored = (folder / "restored.vtq").string();
    start = Clock::now();
    // The copy is restored under a new name, beside the archive that is still loaded.
    Result restored_copy = VDXServerRestore(copy.c_str(), restored.c_str());
    ok &= report("a restore with its checks, s", seconds_since(start), 10) && succeeded(restored_copy);

    (void)VDXLogout();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
