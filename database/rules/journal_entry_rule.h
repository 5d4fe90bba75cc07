#pragma once
// The rule of journal entries (DBPN with its rows DBRN).

#include "database/rules/entry_effect.h"
#include "records/journal_entry.h"

#include <memory>
#include <vector>

namespace velto::db {

class JournalEntryRule final : public Rule
{
public:
    // The effects run in order after the entry's own postings, and in reverse before they go.
    explicit JournalEntryRule(std::vector<std::unique_ptr<EntryEffect>> effects);
    ~JournalEntryRule() override;

    Result to_stored(RuleStore& store, Card& card) override;
    Result as_read(RuleStore& store, Card& card) override;
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override;
    Result added(RuleStore& store, const Card& card) override;
    Result updated(RuleStore& store, const Card& before, const Card& after) override;
    Result deleted(RuleStore& store, const Card& before) override;
    Result check_delete(RuleStore& store, const Card& stored) override;

private:
    class Posting;
    std::shared_ptr<const Card> as_sent(RuleStore& store, const Card& card);
    Result show_item_installments(RuleStore& store, const JournalEntry& stored, Card& sent);
    Result keep_image(RuleStore& store, const Card& card);
    Result post_effects(RuleStore& store, const Card& card);
    Result undo_effects(RuleStore& store, const Card& card);

    std::vector<std::unique_ptr<EntryEffect>> effects_;
};

} // namespace velto::db
