/*
 * Drives the journal entry rule with an effect that logs each call, then checks when effects run
 * as a document with deferred VAT is posted, updated, deleted and refused. The fixture owns the
 * log, the effect holds a reference to it, and the rule registered in SetUp owns the effect. Row
 * counts are read from the store during each call, so the logged text shows which rows existed
 * then.
 */
#include "database/rules/accounting.h"
#include "database/rules/journal_entry_rule.h"
#include "journal_fixture.h"
#include "records/deferred_vat.h"

namespace velto::testing {
namespace {

// Notes what the entry rule asks of it, and opens a deferred VAT record for
// each entry of deferred VAT, as the real effect does.
class NotingEffect final : public db::EntryEffect
{
public:
    explicit NotingEffect(std::vector<std::string>& log) : log_(log) {}

    // With no after entry nothing is refused. The code returned here is the one add_card hands
    // back for document RIFIUTA.
    Result check(db::RuleStore&, const db::PostedEntry*, const db::PostedEntry* after, db::Checks) override
    {
        bool refused = after && record_of(after->stored).document_number == "RIFIUTA";
        return refused ? -2503 : 0;
    }
    Result post(db::RuleStore& store, const db::PostedEntry& entry) override
    {
        JournalEntry header = record_of(entry.stored);
        log_.push_back("post " + std::to_string(entry.stored.id) + " of " +
                       std::to_string(rows(store, entry)) + " rows, sent as " +
                       std::to_string(entry.sent.variant));
        db::Bytes found;
        int32_t id = entry.stored.id;
        auto key = std::span(reinterpret_cast<const unsigned char*>(&id), sizeof id);
        // Undo leaves the record in place, so when an update posts entry 1 again the find succeeds
        // and no second record is written. The collection entry is marked deferred_falls_due and
        // leaves here too.
        if (header.vat_management != JournalEntry::VatManagement::deferred ||
            store.find(DeferredVat::tag, DeferredVat::by_journal_entry_number.number, key, found, nullptr) ==
                0)
            return 0; // one already made keeps its number
        DeferredVat deferred{};
        deferred.journal_entry_number = entry.stored.id;
        // The same 22 as the VAT of the sale in the test, which later expects it as the amount
        // falling due.
        deferred.vat.euro = eur("22");
        db::Bytes bytes(reinterpret_cast<const char*>(&deferred), sizeof deferred);
        Result written = store.write(DeferredVat::tag, 0, bytes);
        // Any result of zero or more becomes 0; only an error passes through.
        return written < 0 ? written : Result{0};
    }
    Result undo(db::RuleStore& store, const db::PostedEntry& entry) override
    {
        log_.push_back("undo " + std::to_string(entry.stored.id) + " of " +
                       std::to_string(rows(store, entry)) + " rows");
        return 0;
    }

private:
    static JournalEntry record_of(const db::Card& card)
    {
        JournalEntry header{};
        // Copying the smaller of the two sizes keeps within both buffers; fields beyond a short
        // card stay zero.
        std::memcpy(&header, card.master.data(), std::min(card.master.size(), sizeof header));
        return header;
    }
    static size_t rows(db::RuleStore& store, const db::PostedEntry& entry)
    {
        std::vector<int32_t> ids;
        int32_t id = entry.stored.id;
        (void)store.list(JournalRow::tag, 1, {reinterpret_cast<const unsigned char*>(&id), sizeof id}, ids);
        return ids.size();
    }
    std::vector<std::string>& log_;
};

class EntryEffects : public JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        std::vector<std::unique_ptr<db::EntryEffect>> effects;
        effects.push_back(std::make_unique<NotingEffect>(log));
        db::Server::instance().rules().add(JournalEntry::tag,
                                           std::make_unique<db::JournalEntryRule>(std::move(effects)));
        add_party("C00001", 1);
    }
    void TearDown() override
    {
        // The rule from SetUp refers to this fixture's log, so the accounting rules are added
        // again before the log is destroyed.
        db::add_accounting_rules(db::Server::instance().rules());
        JournalTest::TearDown();
    }
    std::vector<std::string> log;
};

// Effects run once the rows are stored, before they go, and around the
// collection entry, which then finds what they made.
TEST_F(EntryEffects, EffectsRunAfterTheRowsAreStoredAndBeforeTheyGo)
{
    VatCard sale = vat_document("FVDI", "C00001", jan(10), "1", {{"08.01.001", "100", "22", "22"}});
    sale.master.collection_causal_code.assign_cut("INCC");
    int32_t id = post(sale);
    EXPECT_EQ(log, (std::vector<std::string>{"post 1 of 3 rows, sent as 2", "post 2 of 1 rows, sent as 0"}));
    // Two steps: the sale's stored header gives the number of its collection entry, which is then
    // read itself.
    JournalEntry collection = stored(stored(id).master.collection_entry_number).master;
    EXPECT_EQ(collection.vat_management, JournalEntry::VatManagement::deferred_falls_due);
    EXPECT_GT(+collection.deferred_vat_number, 0) << "it collects the document's deferred VAT";
    EXPECT_EQ(collection.vat_falling_due, eur("22"));

    log.clear();
    ASSERT_EQ(update(sale, id), 0);
    // Undo goes backwards, collection entry 2 before document 1, and posting then goes forwards
    // under the same ids.
    EXPECT_EQ(log, (std::vector<std::string>{"undo 2 of 1 rows", "undo 1 of 3 rows",
                                             "post 1 of 3 rows, sent as 2", "post 2 of 1 rows, sent as 0"}));
    log.clear();
    ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, id), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"undo 2 of 1 rows", "undo 1 of 3 rows"}));

    log.clear();
    VatCard refused = vat_document("FV", "C00001", jan(11), "RIFIUTA", {{"08.01.001", "100", "22", "22"}});
    EXPECT_EQ(db::add_card(refused), -2503) << "an effect's check refuses the entry";
    // The check comes before any post, so a refusal leaves no trace in the log, nor in the party's
    // totals.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(totals("C00001"), (Totals{"0", "0"}));
}

} // namespace
} // namespace velto::testing
