/*
 * Prepares an archive for each test and gives the test ways to fill it and to put it out of step.
 * SetUp describes the archives, runs the base setup and adds the parties whose codes
 * post_a_seeded_year later builds by number. Entries go in through post, which adds a whole card,
 * while damage rewrites one stored record directly, so its totals stop agreeing with the entries.
 */
#pragma once
// The starter archive opened by the program, with every archive described,
// a few customers and suppliers, and a seeded year of journal entries of all
// five kinds, with payments, changes and deletions, posted as the journal
// window posts them.

#include "../print/archive_print_fixture.h"
#include "database/journal_fixture.h"
#include "records/archive_catalog.h"
#include "records/journal_entry_forms.h"
#include "resources/cards/open_items.h"
#include "resources/shell/accounting_messages.h"

#include <random>

namespace velto::testing {

// Each view covers a whole string literal, so sales.data() ends in a zero and can be used as a C
// string.
inline constexpr std::string_view sales = "08.01.001", costs = "07.01.001", bank = "03.02.001";

class ProceduresTest : public ArchivePrintTest
{
protected:
    // The server keeps no such archive until the end of the scope.
    class ArchiveLeftOut
    {
    public:
        explicit ArchiveLeftOut(const ArchiveLayout& layout) : layout_(layout)
        {
            db::Server::instance().withdraw(layout.tag);
        }
        // The archive is described again here, so later steps of the same test find it.
        ~ArchiveLeftOut() { EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(layout_)), 0); }
        // A copy would describe the archive again at its own end, while the first guard still
        // counts on its absence.
        ArchiveLeftOut(const ArchiveLeftOut&) = delete;
        ArchiveLeftOut& operator=(const ArchiveLeftOut&) = delete;

    private:
        // Held by reference: the layout must outlive the guard.
        const ArchiveLayout& layout_;
    };

    void SetUp() override
    {
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        ArchivePrintTest::SetUp();
        // post_a_seeded_year picks among exactly these three customers and two suppliers; change
        // both together.
        for (std::string_view customer : {"C00001", "C00002", "C00003"})
            add_party(customer, 1);
        for (std::string_view supplier : {"F00001", "F00002"})
            add_party(supplier, 6);
    }

    void add_party(std::string_view code, int16_t position)
    {
        db::CardOf<CustomerSupplier> card;
        card.master.code.assign_cut(code);
        card.master.name.assign_cut("Ditta " + std::string(code));
        card.master.summary_account_position = position;
        // A failure here leaves add_party, but SetUp goes on to the next party.
        ASSERT_GT(db::add_card(card), 0) << code;
    }

    // Looks the code up on index 1 with a key of the field's full width. A missing record fails
    // the test but still returns a blank one, so the caller goes on.
    template <class Record>
    Record record(std::string_view code)
    {
        FixedText<sizeof(Record::code)> key;
        key.assign_cut(code);
        auto found = db::find<Record>(
            1, std::span(reinterpret_cast<const unsigned char*>(key.stored().data()), key.capacity));
        EXPECT_TRUE(found) << code;
        return found ? *found : Record{};
    }
    // Reads the stored status from the server, not the copy in company_state(); the record id is
    // the company index plus one.
    static SystemStatus status()
    {
        SystemStatus out{};
        EXPECT_EQ(
            VDXGetRecordFromRecID(SystemStatus::tag, company_state().company_index + 1, &out, sizeof out), 0);
        return out;
    }
    // Rewrites the record under its own id, so fields the change leaves alone keep their stored
    // values.
    template <class Record, class Change>
    void damage(std::string_view code, Change change)
    {
        Record stored = record<Record>(code);
        change(stored);
        ASSERT_GT(db::put(stored, stored.header.id), 0) << code;
    }

    // A document opens the item of its own number; a payment moves the one it names.
    struct Live
    {
        int32_t id = 0;
        char what = 's'; // s sale, p purchase, e EU purchase, y payment
        // The item is the year's two digits followed by the document number: document 7 has item
        // "267".
        std::string party, item;
    };

    void post_a_seeded_year()
    {
        std::mt19937 random(20260301);
        // Gives 0 to n - 1; n must not be zero, so live is picked from only when it has entries.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        auto amount = [&] { return std::to_string(100 + pick(900)); };
        // Days stop at 28 so that every pick is also a valid date in February.
        auto some_day = [&] { return day(1 + pick(28), 1 + pick(2)); };
        auto document = [&](const Live& live) {
            // Integer division drops the cents: a taxable amount of 155 gives 3410 / 100, a VAT of
            // 34.
            std::string taxable = amount(), vat = std::to_string(std::stoi(taxable) * 22 / 100);
            std::string number = live.item.substr(2);
            if (live.what == 's')
                return post(
                    vat_document("FV", live.party, some_day(), number, {{sales, taxable, "22", vat}}));
            if (live.what == 'p')
                return post(
                    vat_document("FA", live.party, some_day(), number, {{costs, taxable, "22", vat}}));
            return post(eu_document("FAUE", live.party, some_day(), number, {{costs, taxable, "22", vat}}));
        };
        // The amount is 10 to 99, below the smallest taxable amount of 100. For a supplier the
        // bank and the party change places.
        auto payment = [&](const Live& live) {
            std::string paid = std::to_string(10 + pick(90));
            return live.party.front() == 'C'
                       ? general_entry("INC", some_day(), {{bank, live.party, paid, live.item}})
                       : general_entry("PAG", some_day(), {{live.party, bank, paid, live.item}});
        };
        std::vector<Live> live;
        int number = 1;
        for (int step = 0; step < 150; ++step) {
            // With nothing live only documents can be chosen, since the later actions need an
            // entry to work on.
            int action = live.empty() ? pick(3) : pick(8);
            if (action <= 2) {
                Live entry{0, "spe"[action],
                           action == 0 ? "C0000" + std::to_string(1 + pick(3))
                                       : "F0000" + std::to_string(1 + pick(2)),
                           "26" + std::to_string(number++)};
                entry.id = document(entry);
                live.push_back(entry);
            } else if (action == 3) {
                (void)post(takings(some_day(), {{sales, std::to_string(100 + pick(500)), "22", ""}}));
            } else if (action == 4) {
                db::CardOf<DailyTakingsEntry> card;
                fill_header(card, 5, "CORV", some_day());
                card.master.takings = eur(amount());
                (void)post(card);
            } else if (action == 5) {
                const Live& paid = live[size_t(pick(int(live.size())))];
                // Choosing a payment leaves the step without effect. The new element is built
                // before push_back can move the vector, so reading through paid is valid.
                if (paid.what != 'y')
                    live.push_back({post(payment(paid)), 'y', paid.party, paid.item});
            } else {
                size_t at = size_t(pick(int(live.size())));
                Live& entry = live[at];
                // Action 6 changes a payment but deletes a document; action 7 deletes either.
                if (action == 6 && entry.what == 'y') {
                    auto card = payment(entry);
                    changes += db::update_card(card, entry.id) == 0;
                    continue;
                }
                Result deleted = VDXDeleteArc(JournalEntry::tag, entry.id);
                // A document that still has payments may be refused, and then stays live.
                ASSERT_TRUE(deleted == 0 || deleted == msg::payments_on_document) << deleted;
                if (deleted == 0) {
                    ++deletions;
                    live.erase(live.begin() + ptrdiff_t(at));
                }
            }
        }
        // Fails if the seed no longer exercises changes and deletions, for example after the
        // number of steps is altered.
        ASSERT_GT(changes, 0);
        ASSERT_GT(deletions, 2);
    }

    template <typename Card>
    int32_t post(Card card)
    {
        Result id = db::add_card(card);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_GT(id, 0) << "posting " << card.master.causal_code.str();
        return id;
    }

    int changes = 0, deletions = 0;
};

} // namespace velto::testing
