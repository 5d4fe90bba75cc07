#pragma once
// What a journal entry derives beyond its own rows, balances and protocol: open
// items, deferred VAT. The entry rule runs every effect inside the entry's
// transaction, so a failure anywhere leaves nothing of the entry behind.

#include "database/rules/rule.h"

namespace velto::db {

// An entry as the client sent it (its variant: general, VAT document, EU
// document, takings, takings to ventilate) and as it is stored (the journal
// header with every stored row). `stored.id` is the entry's id.
struct PostedEntry
{
    const Card& sent;
    const Card& stored;
};

class EntryEffect
{
public:
    virtual ~EntryEffect() = default;
    // `before` is the entry as stored now (null for a new one), `after` the
    // entry about to be stored (null for a delete). Runs before anything is
    // written; a failure refuses the request.
    virtual Result check(RuleStore&, const PostedEntry* /*before*/, const PostedEntry* /*after*/, Checks)
    {
        return 0;
    }
    // Runs once the entry's rows are stored.
    virtual Result post(RuleStore&, const PostedEntry& entry) = 0;
    // Runs before the entry's rows go, for a delete.
    virtual Result undo(RuleStore&, const PostedEntry& before) = 0;
    // An update; an effect whose records keep their ids across it overrides this.
    virtual Result update(RuleStore& store, const PostedEntry& before, const PostedEntry& after)
    {
        TRY(undo(store, before));
        return post(store, after);
    }
};

} // namespace velto::db
