// The cards of open items and deferred VAT. A record made by a journal entry
// keeps what came from the entry, and its rows made by entries stay as they
// are: the entries own them. A copy made on the card belongs to nobody.

#include "database/rules/entry_reading.h"
#include "database/rules/open_items.h"
#include "records/accounting_causal.h"

namespace velto::db {

namespace {

// A row as the card shows it: all but the master's id and the row number, which the server writes.
template <class Row>
Bytes row_content(const Row& row)
{
    // The cut relies on the record's layout: whatever is declared before journal_entry_number is
    // left out of the comparison in check_linked_rows. Moving a field across that point changes
    // which edits are noticed.
    return bytes_of_record(row).substr(offsetof(Row, journal_entry_number));
}

// The rows that journal entries made must come back as they are stored, in their order.
template <class Row>
Result check_linked_rows(const Card& card, const Card* stored)
{
    auto linked = [](const Card& of) {
        std::vector<std::string> rows;
        for (const Row& row : rows_of_card<Row>(of))
            if (row.journal_entry_number != 0)
                rows.push_back(row_content(row));
        return rows;
    };
    // Dropping, altering, reordering or adding a linked row makes the lists differ. Rows without
    // an entry are not in them: with stored rows linked A, free, linked B, a card that sends A, B
    // and a new free row passes.
    std::vector<std::string> sent = linked(card);
    return sent == (stored ? linked(*stored) : std::vector<std::string>{}) ? Result{0}
                                                                           : msg::row_from_registration;
}

template <class Row>
bool any_row_linked(const Card& card)
{
    std::vector<Row> rows = rows_of_card<Row>(card);
    return std::any_of(rows.begin(), rows.end(),
                       [](const Row& row) { return row.journal_entry_number != 0; });
}

// Rewrites the card's own bytes, so a later reading of its rows, as for the balance, sees them
// without links.
template <class Row>
void clear_row_links(Card& card)
{
    for (Bytes& bytes : card.rows) {
        Row row = record_of<Row>(bytes);
        row.journal_entry_number = 0;
        bytes = bytes_of_record(row);
    }
}

Result check_party(std::string_view party, Checks level)
{
    return level == Checks::full && trimmed_code(party).empty() ? msg::party_required : Result{0};
}

// A causal typed on the card must be of the handling its place asks for; none may be typed.
Result check_causal(RuleStore& store, std::string_view code, bool header)
{
    if (trimmed_code(code).empty())
        return 0;
    // A lookup that failed keeps its own error; one that brought no causal without an error is
    // reported as unfit.
    auto causal = find_by_code(store, AccountingCausal::by_code, code);
    if (!causal)
        return failed(causal.error) ? causal.error : msg::causal_unfit_for_items;
    ItemHandling handling = causal->open_item_management;
    // The item's own causal must open a new item, and a row's must raise or lower one, so a causal
    // fit for the one place is refused in the other.
    bool fits = header ? handling == ItemHandling::new_item
                       : handling == ItemHandling::increase_item || handling == ItemHandling::decrease_item;
    return fits ? Result{0} : msg::causal_unfit_for_items;
}

class OpenItemRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override
    {
        OpenItem item = record_of<OpenItem>(card.master);
        std::optional<OpenItem> before;
        if (stored)
            before = record_of<OpenItem>(stored->master);
        TRY(check_party(item.party_code.stored(), level));
        // Only a causal that changed is looked up, so an old one does not block a save that leaves
        // it alone. An item made by an entry skips the test, because kept_of discards the causal
        // sent for it.
        if ((!before || before->causal_code != item.causal_code) && !linked(before))
            TRY(check_causal(store, item.causal_code.stored(), true));
        TRY(check_row_causals(store, card, stored));
        return stored ? check_linked_rows<OpenItemRow>(card, stored) : Result{0};
    }

    Result before_write(RuleStore&, Card& card, const Card* stored) override
    {
        OpenItem item = record_of<OpenItem>(card.master);
        // A new card that carries links is not refused by check; it loses them here, both on the
        // item and on its rows.
        if (!stored) {
            item.journal_entry_number = 0;
            clear_row_links<OpenItemRow>(card);
        } else {
            item = kept_of(record_of<OpenItem>(stored->master), item);
        }
        // The balance sent with the card is replaced. It is worked out last because it depends on
        // the item as kept_of left it and on the rows as they will be stored.
        item.balance = open_item_balance(item, rows_of_card<OpenItemRow>(card));
        card.master = bytes_of_record(item);
        return 0;
    }

    Result check_delete(RuleStore&, const Card& stored) override
    {
        bool linked = record_of<OpenItem>(stored.master).journal_entry_number != 0;
        return linked || any_row_linked<OpenItemRow>(stored) ? msg::master_page_read_only : Result{0};
    }

private:
    static bool linked(const std::optional<OpenItem>& item)
    {
        return item && item->journal_entry_number != 0;
    }

    // Of an item an entry made, the card changes only the state and the instalments.
    static OpenItem kept_of(const OpenItem& stored, const OpenItem& sent)
    {
        // A typed item is taken as sent, but its entry number is forced to 0, so that a card
        // cannot claim an entry. For an entry's item the stored record is the base: a changed
        // party is dropped, a changed payment state stays.
        if (stored.journal_entry_number == 0) {
            OpenItem typed = sent;
            typed.journal_entry_number = 0;
            return typed;
        }
        OpenItem kept = stored;
        kept.payment_state = sent.payment_state;
        kept.installments = sent.installments;
        return kept;
    }

    // Rows are matched by position, not by identity. With stored causals A, B and sent C, A, B,
    // each place differs or is new, so all three are looked up; a blank one passes in
    // check_causal.
    static Result check_row_causals(RuleStore& store, const Card& card, const Card* stored)
    {
        std::vector<OpenItemRow> rows = rows_of_card<OpenItemRow>(card);
        std::vector<OpenItemRow> before =
            stored ? rows_of_card<OpenItemRow>(*stored) : std::vector<OpenItemRow>{};
        for (size_t i = 0; i < rows.size(); ++i) {
            bool same = i < before.size() && before[i].causal_code == rows[i].causal_code;
            if (!same)
                TRY(check_causal(store, rows[i].causal_code.stored(), false));
        }
        return 0;
    }
};

// Follows the same scheme as OpenItemRule, but has no causals to check, and an entry's record
// keeps its whole master: only rows without an entry can change.
class DeferredVatRule final : public Rule
{
public:
    Result check(RuleStore&, const Card& card, const Card* stored, Checks level) override
    {
        DeferredVat record = record_of<DeferredVat>(card.master);
        TRY(check_party(record.party_code.stored(), level));
        return stored ? check_linked_rows<DeferredVatRow>(card, stored) : Result{0};
    }

    Result before_write(RuleStore&, Card& card, const Card* stored) override
    {
        DeferredVat record = record_of<DeferredVat>(card.master);
        if (!stored) {
            record.journal_entry_number = 0;
            clear_row_links<DeferredVatRow>(card);
        } else if (DeferredVat before = record_of<DeferredVat>(stored->master);
                   before.journal_entry_number != 0) {
            record = before; // all of it came from the entry
        } else {
            record.journal_entry_number = 0;
        }
        std::vector<DeferredVatRow> rows = rows_of_card<DeferredVatRow>(card);
        // Each row repeats the master's register kind, so this runs after the choice above has
        // settled which master is stored, and before the balance is taken from the rows.
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].vat_register_kind = static_cast<uint16_t>(record.vat_register_kind);
            card.rows[i] = bytes_of_record(rows[i]);
        }
        record.balance = deferred_vat_balance(record, rows);
        card.master = bytes_of_record(record);
        return 0;
    }

    // One linked row is enough to refuse the deletion, even when the record itself was typed by
    // hand.
    Result check_delete(RuleStore&, const Card& stored) override
    {
        bool linked = record_of<DeferredVat>(stored.master).journal_entry_number != 0;
        return linked || any_row_linked<DeferredVatRow>(stored) ? msg::master_page_read_only : Result{0};
    }
};

} // namespace

std::unique_ptr<Rule> make_open_item_rule()
{
    return std::make_unique<OpenItemRule>();
}

std::unique_ptr<Rule> make_deferred_vat_rule()
{
    return std::make_unique<DeferredVatRule>();
}

} // namespace velto::db
