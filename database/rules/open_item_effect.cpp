// The open items a journal entry makes: a document that opens one for its
// party, or rows that add to or subtract from the items named. Items move by
// exactly what the entry makes the party owe, so that the ledger and the
// residuals agree.

#include "business/amounts.h"
#include "business/instalments.h"
#include "database/rules/entry_reading.h"
#include "database/rules/open_items.h"
#include "database/rules/table_reads.h"
#include "records/payment_terms.h"

#include <map>
#include <optional>

namespace velto::db {

namespace {

// What the checks look at of a plan: the items, not what the entry moves on them.
enum class PlanDetail : uint8_t
{
    items,
    figures,
};

struct ItemPlan
{
    std::optional<OpenItem> opened;
    // By item key, the rows the entry adds to it, in the entry's order.
    std::map<std::string, std::vector<OpenItemRow>> moves;
};

std::string item_key_of(const OpenItem& item)
{
    return document_key(item.party_code.stored(), std::string(item.document_year.stored()) +
                                                      std::string(item.document_number.stored()));
}

Amount working_half(const EntryView& entry, const AmountPair& pair)
{
    return half_in(pair, entry.settings.get_working_currency());
}

// Instalments sent that miss the total are scaled to it, the last taking the rounding.
void scale_instalments(const EntryView& entry, std::vector<Installment>& list, const Amount& total)
{
    Amount sum;
    for (const Installment& each : list)
        sum += working_half(entry, each.amount);
    if (sum == total)
        return;
    Amount given;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        Amount part = business::divide_amount_by(
            entry.settings,
            business::multiply_amount_by(entry.settings, working_half(entry, list[i].amount), total), sum);
        list[i].amount = entry.pair(part);
        given += part;
    }
    list.back().amount = entry.pair(total - given);
}

Result take_instalments(RuleStore& store, const EntryView& entry, OpenItem& item)
{
    const auto& code = entry.entry.payment_terms_code; // a blank code names no terms: no code is stored blank
    auto terms = code.empty() ? FoundByCode<PaymentTerms>{}
                              : find_table_record(store, PaymentTerms::by_code, code.stored());
    if (failed(terms.error))
        return terms.error;
    bool preset = terms && terms->interval_kind == PaymentTerms::IntervalKind::custom;
    item.due_date_kind = preset ? OpenItem::DueDateKind::preset : OpenItem::DueDateKind::computed;
    if (!preset)
        return 0;
    std::vector<Installment> sent = business::collect_installments(entry.entry.installments);
    if (sent.empty()) {
        item.installments = business::compute_installment_table(
            entry.settings, item.document_date, item.taxable, item.vat, business::instalment_terms(*terms));
        return 0;
    }
    scale_instalments(entry, sent, working_half(entry, item.total));
    std::copy(sent.begin(), sent.end(), item.installments.begin());
    return 0;
}

Result opened_item(RuleStore& store, const EntryView& entry, std::string_view party, PlanDetail detail,
                   std::optional<OpenItem>& out)
{
    OpenItem item{};
    item.party_code.assign_cut(party);
    item.document_year.assign_cut(short_year(entry.document_date()));
    item.document_number = entry.entry.document_number;
    if (detail == PlanDetail::items) {
        out = item;
        return 0;
    }
    item.document_date = entry.document_date();
    item.causal_code = entry.entry.causal_code;
    item.payment_terms_code = entry.entry.payment_terms_code;
    Amount total = owed_by_entry(entry, party);
    Amount vat = entry.is_document() ? total - vat_rows_taxable(entry) : Amount{};
    item.total = entry.pair(total);
    item.vat = entry.pair(vat);
    item.taxable = entry.pair(total - vat);
    item.journal_entry_number = entry.id;
    item.vat_protocol = entry.entry.vat_protocol;
    item.agent_code = entry.entry.agent_code;
    item.payment_state = entry.entry.payment_state == JournalEntry::PaymentState::suspended
                             ? OpenItem::PaymentState::suspended
                             : OpenItem::PaymentState::normal;
    item.traceability_reference = entry.entry.traceability_reference;
    TRY(take_instalments(store, entry, item));
    out = item;
    return 0;
}

OpenItemRow move_row(const EntryView& entry, const JournalRow* source, const Amount& owed)
{
    OpenItemRow row{};
    bool subtracts = entry.handling == ItemHandling::decrease_item;
    row.journal_entry_number = entry.id;
    row.date = entry.entry.registration_date;
    row.document_number = entry.entry.document_number;
    row.causal_code = entry.entry.causal_code;
    if (source)
        row.description = source->description;
    row.flags.set(OpenItemRow::Flags::subtracts, subtracts);
    row.amount = entry.pair(subtracts ? -owed : owed);
    return row;
}

// The one party of a general row, msg::party_rows_unfit when it names two.
Result party_of_row(const JournalRow& row, std::string_view& party)
{
    std::string_view debit = party_in(row.debit_account.stored());
    std::string_view credit = party_in(row.credit_account.stored());
    if (!debit.empty() && !credit.empty())
        return msg::party_rows_unfit;
    party = debit.empty() ? credit : debit;
    return 0;
}

// A general entry opens an item for the party of its first row, and names no other.
Result opening_party(const EntryView& entry, std::string_view& party)
{
    if (entry.rows.empty() || failed(party_of_row(entry.rows[0], party)) || party.empty())
        return msg::party_rows_unfit;
    for (const JournalRow& row : entry.rows) {
        std::string_view other;
        if (failed(party_of_row(row, other)) || (!other.empty() && other != party))
            return msg::party_rows_unfit;
    }
    return 0;
}

Result general_moves(const EntryView& entry, PlanDetail detail, ItemPlan& plan)
{
    for (const JournalRow& row : entry.rows) {
        std::string_view party;
        TRY(party_of_row(row, party));
        if (party.empty())
            continue;
        std::vector<OpenItemRow>& moves = plan.moves[document_key(party, row.open_item_reference.stored())];
        if (detail == PlanDetail::figures)
            moves.push_back(move_row(entry, &row, owed_by_row(row, party)));
    }
    return 0;
}

Result plan_of(RuleStore& store, const EntryView& entry, PlanDetail detail, ItemPlan& plan)
{
    bool general = entry.kind() == JournalEntry::Kind::general;
    if (!general && !entry.is_document())
        return 0; // takings open no items
    std::string_view party = trimmed_code(entry.entry.party_code.stored());
    switch (entry.handling) {
    case ItemHandling::none:
        return 0;
    case ItemHandling::new_item:
        if (general)
            TRY(opening_party(entry, party));
        return party.empty() ? Result{0} : opened_item(store, entry, party, detail, plan.opened);
    case ItemHandling::increase_item:
    case ItemHandling::decrease_item:
        if (general)
            return general_moves(entry, detail, plan);
        if (party.empty())
            return 0;
        std::vector<OpenItemRow>& moves =
            plan.moves[document_key(party, entry.entry.open_item_reference.stored())];
        if (detail == PlanDetail::figures)
            moves.push_back(
                move_row(entry, entry.rows.empty() ? nullptr : &entry.rows[0], owed_by_entry(entry, party)));
        return 0;
    }
    return 0;
}

Result planned(RuleStore& store, const PostedEntry& posted, EntryView& entry, ItemPlan& plan,
               PlanDetail detail = PlanDetail::figures)
{
    TRY(view_entry(store, posted, entry));
    return plan_of(store, entry, detail, plan);
}

using FoundItem = FoundWithRows<OpenItem, OpenItemRow>;

Result find_by_document(RuleStore& store, std::string_view key, FoundItem& out)
{
    return find_with_rows(store, OpenItem::by_party_code_document_year_document_number.number, key, out);
}

// The item the entry opened, while it is still linked to it.
Result find_opened(RuleStore& store, int32_t entry, FoundItem& out)
{
    return find_with_rows(store, OpenItem::by_journal_entry_number.number, integer_key(entry), out);
}

// The id of the item with the key, unread.
Result find_item_id(RuleStore& store, std::string_view key, int32_t& id)
{
    return find_record_id(store, OpenItem::by_party_code_document_year_document_number, key, id);
}

bool others_rows(const FoundItem& item, const EntryView& entry)
{
    return has_rows_of_others(item, entry.id, entry.entry.collection_entry_number);
}

// Items already read with their rows, by key, each taken by the one move that writes it.
using FoundItems = std::map<std::string, FoundItem>;

Result find_once(RuleStore& store, const std::string& key, FoundItems* known, FoundItem& out)
{
    auto found = known ? known->find(key) : FoundItems::iterator{};
    if (!known || found == known->end())
        return find_by_document(store, key, out);
    out = std::move(found->second);
    known->erase(found);
    return 0;
}

// The entry's rows on one item: `made` in place of those it had.
Result move_item(RuleStore& store, int32_t entry, const std::string& key,
                 const std::vector<OpenItemRow>& made, bool must_exist, FoundItems* known = nullptr)
{
    FoundItem found;
    Result result = find_once(store, key, known, found);
    if (result == no_record)
        return must_exist ? msg::open_item_not_found : Result{0};
    if (failed(result))
        return result;
    std::vector<OpenItemRow> rows = rows_replacing(plain_rows(found.rows), entry, made);
    return restore_open_item(store, found, found.record, rows);
}

// Whether any row of the items the entry moved still names it; the items read stay in `found`.
Result moves_linked(RuleStore& store, const EntryView& entry, const ItemPlan& plan, FoundItems& found,
                    bool& linked)
{
    linked = false;
    for (const auto& [key, rows] : plan.moves) {
        FoundItem item;
        Result result = find_by_document(store, key, item);
        if (result == no_record)
            continue;
        if (failed(result))
            return result;
        for (const StoredRow<OpenItemRow>& row : item.rows)
            linked = linked || row.row.journal_entry_number == entry.id;
        found.emplace(key, std::move(item));
    }
    return 0;
}

// An entry before and after a change; either may be missing.
struct Change
{
    EntryView before, after;
    ItemPlan was, will;
};

Result read_change(RuleStore& store, const PostedEntry* before, const PostedEntry* after, Change& out,
                   PlanDetail detail = PlanDetail::figures)
{
    if (before)
        TRY(planned(store, *before, out.before, out.was, detail));
    return after ? planned(store, *after, out.after, out.will, detail) : Result{0};
}

Result check_free(RuleStore& store, const std::string& key, int32_t own)
{
    int32_t id = 0;
    Result result = find_item_id(store, key, id);
    if (result == no_record)
        return 0;
    if (failed(result))
        return result;
    return id == own ? Result{0} : msg::document_already_open;
}

// The item the entry opened may go, or change its key, only while nobody else has rows on it.
Result check_opened(RuleStore& store, const Change& change, const FoundItem& kept)
{
    const std::optional<OpenItem>& next = change.will.opened;
    bool goes = !next || item_key_of(*next) != item_key_of(kept.record);
    if (goes && others_rows(kept, change.before))
        return msg::payments_on_document;
    return next ? check_free(store, item_key_of(*next), kept.id) : Result{0};
}

Result check_moves(RuleStore& store, const ItemPlan& plan)
{
    for (const auto& [key, rows] : plan.moves) {
        int32_t id = 0;
        if (Result result = find_item_id(store, key, id); failed(result))
            return result == no_record ? msg::open_item_not_found : result;
    }
    return 0;
}

Result post_moves(RuleStore& store, const EntryView& entry, const ItemPlan& plan, FoundItems* known = nullptr)
{
    for (const auto& [key, rows] : plan.moves)
        TRY(move_item(store, entry.id, key, rows, true, known));
    return 0;
}

Result reopen(RuleStore& store, const FoundItem& found, OpenItem item)
{
    item.header = found.record.header;
    return restore_open_item(store, found, item, plain_rows(found.rows));
}

// The item opened before is rewritten from the entry as it is now, or goes.
Result update_opened(RuleStore& store, const Change& change, bool& left_alone)
{
    FoundItem found;
    Result result = find_opened(store, change.before.id, found);
    left_alone = result == no_record; // its links were cleared
    if (failed(result))
        return left_alone ? Result{0} : result;
    return change.will.opened ? reopen(store, found, *change.will.opened) : remove_with_rows(store, found);
}

// Rows on items the entry no longer names go; the others take its rows as they are now.
Result update_moves(RuleStore& store, const Change& change)
{
    bool linked = true;
    FoundItems found;
    if (!change.was.moves.empty())
        TRY(moves_linked(store, change.before, change.was, found, linked));
    if (!linked)
        return 0; // its links were cleared: the items are left alone
    for (const auto& [key, rows] : change.was.moves)
        if (!change.will.moves.contains(key))
            TRY(move_item(store, change.before.id, key, {}, false, &found));
    return post_moves(store, change.after, change.will, &found);
}

class OpenItemEffect final : public EntryEffect
{
public:
    Result check(RuleStore& store, const PostedEntry* before, const PostedEntry* after, Checks) override
    {
        Change change;
        TRY(read_change(store, before, after, change, PlanDetail::items));
        if (change.was.opened) {
            FoundItem kept;
            Result result = find_opened(store, change.before.id, kept);
            if (result == no_record)
                return 0; // its links were cleared: the items are left alone
            TRY(failed(result) ? result : check_opened(store, change, kept));
        } else if (change.will.opened) {
            TRY(check_free(store, item_key_of(*change.will.opened), 0));
        }
        return check_moves(store, change.will);
    }

    Result post(RuleStore& store, const PostedEntry& posted) override
    {
        EntryView entry;
        ItemPlan plan;
        TRY(planned(store, posted, entry, plan));
        if (plan.opened)
            TRY(store_open_item(store, *plan.opened, {}, {}));
        return post_moves(store, entry, plan);
    }

    Result undo(RuleStore& store, const PostedEntry& before) override
    {
        EntryView entry;
        ItemPlan plan;
        TRY(planned(store, before, entry, plan));
        if (plan.opened) {
            FoundItem found;
            Result result = find_opened(store, entry.id, found);
            if (result == no_record)
                return 0; // its links were cleared
            return failed(result) ? result : remove_with_rows(store, found);
        }
        for (const auto& [key, rows] : plan.moves)
            TRY(move_item(store, entry.id, key, {}, false));
        return 0;
    }

    // The item keeps its number and the rows of others; the entry's rows keep their places.
    Result update(RuleStore& store, const PostedEntry& before, const PostedEntry& after) override
    {
        Change change;
        TRY(read_change(store, &before, &after, change));
        if (change.was.opened) {
            bool left_alone = false;
            if (Result kept = update_opened(store, change, left_alone); failed(kept) || left_alone)
                return kept;
        } else if (change.will.opened) {
            TRY(store_open_item(store, *change.will.opened, {}, {}));
        }
        return update_moves(store, change);
    }
};

} // namespace

AmountPair open_item_balance(const OpenItem& item, const std::vector<OpenItemRow>& rows)
{
    AmountPair balance = item.total;
    for (const OpenItemRow& row : rows) {
        bool subtracts = row.flags.has(OpenItemRow::Flags::subtracts);
        balance.lire = subtracts ? balance.lire - row.amount.lire : balance.lire + row.amount.lire;
        balance.euro = subtracts ? balance.euro - row.amount.euro : balance.euro + row.amount.euro;
    }
    return balance;
}

Result store_open_item(RuleStore& store, OpenItem& item, const std::vector<StoredRow<OpenItemRow>>& now,
                       const std::vector<OpenItemRow>& rows)
{
    item.balance = open_item_balance(item, rows);
    return write_with_rows(store, item, now, rows);
}

Result restore_open_item(RuleStore& store, const FoundWithRows<OpenItem, OpenItemRow>& found, OpenItem item,
                         const std::vector<OpenItemRow>& rows)
{
    item.balance = open_item_balance(item, rows);
    return rewrite_with_rows(store, found, item, rows);
}

std::unique_ptr<EntryEffect> make_open_item_effect()
{
    return std::make_unique<OpenItemEffect>();
}

} // namespace velto::db
