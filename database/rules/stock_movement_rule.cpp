// A stock movement (DBMV with its rows DBRM) completed as the server stores it,
// and its rows posted to the stock of their articles in the warehouses it names.
//
// Last prices and dates cannot be taken off by subtraction, so only rows that
// come last in the replay order are applied directly; an update, a delete or
// a back-dated add rebuilds the blocks it touched from their carry-forward.

#include "business/stock.h"
#include "database/rules/journal_entries.h"
#include "database/rules/order_rules.h"
#include "database/rules/rule_records.h"
#include "database/rules/stock_replay.h"
#include "database/rules/warehouse.h"
#include "records/customer_supplier.h"
#include "records/system_status.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"

#include <algorithm>

namespace velto::db {

namespace {

using Flag = StockMovement::Flags;
using Kind = StockMovement::Kind;

// N can't be deduced from the argument, so callers name it, as in code_text<2>("50"); text longer
// than the code is cut.
template <size_t N>
FixedText<N> code_text(std::string_view text)
{
    FixedText<N> code;
    code.assign_cut(text);
    return code;
}

// A transfer, between titles or between warehouses, is both an entry and an exit, so it answers
// true here and in uses_exit; a load has only the entry side, an unload only the exit.
bool uses_entry(Kind kind)
{
    return kind == Kind::load || kind == Kind::between_titles || kind == Kind::between_warehouses;
}
bool uses_exit(Kind kind)
{
    return kind == Kind::unload || kind == Kind::between_titles || kind == Kind::between_warehouses;
}

// ---- Completing what is sent ----------------------------------------------------

struct Completion
{
    // Held by reference: the causal must outlive this object, which callers build just for the
    // call to complete_movement.
    const WarehouseCausal& causal;
    FixedText<2> warehouse; // the client's
    bool others_goods() const { return causal.goods_kind == WarehouseCausal::GoodsKind::third_party; }
    // The defaults agree with others_title: "50" begins with the 5 that marks a title of others'
    // goods and "01" does not, so a title filled in from here passes check_titles.
    FixedText<2> default_title() const { return code_text<2>(others_goods() ? "50" : "01"); }
};

// A code already sent wins, then the causal's proposal, then the fallback.
void fill_blank(FixedText<2>& code, const FixedText<2>& proposed, const FixedText<2>& fallback)
{
    if (code.empty())
        code = proposed.empty() ? fallback : proposed;
}

// A side the kind does not use is blanked even if the client sent codes for it, so a load never
// carries an exit warehouse into the checks or the posting.
void complete_places(StockMovement& movement, const Completion& with)
{
    const WarehouseCausal& causal = with.causal;
    if (uses_entry(movement.kind)) {
        fill_blank(movement.entry_warehouse_code, causal.entry_warehouse_code, with.warehouse);
        fill_blank(movement.entry_depot_code, causal.entry_depot_code, with.default_title());
    } else {
        movement.entry_warehouse_code = {};
        movement.entry_depot_code = {};
    }
    if (uses_exit(movement.kind)) {
        fill_blank(movement.exit_warehouse_code, causal.exit_warehouse_code, with.warehouse);
        fill_blank(movement.exit_depot_code, causal.exit_depot_code, with.default_title());
    } else {
        movement.exit_warehouse_code = {};
        movement.exit_depot_code = {};
    }
    // A move between titles stays in one warehouse.
    if (movement.kind == Kind::between_titles)
        movement.exit_warehouse_code = movement.entry_warehouse_code;
}

// The kind is settled first because complete_places chooses the sides by it. A kind that was sent
// is kept here even when the causal is of another class; the rule's check refuses the mismatch.
void complete_movement(StockMovement& movement, const Completion& with)
{
    if (static_cast<int>(movement.kind) == 0)
        movement.kind = static_cast<Kind>(business::movement_class_of(static_cast<int>(with.causal.type)));
    if (movement.accounting_date.count() == 0)
        movement.accounting_date = movement.date;
    complete_places(movement, with);
    // Set or cleared from the causal each time, whatever the client sent; the rows copy the
    // movement's flags later, in complete_rows.
    movement.flags.set(Flag::third_party_goods, with.others_goods());
}

// Each row takes the movement's date, flags and year, and its article's number.
Result complete_rows(RuleStore& store, const StockMovement& movement, Card& card)
{
    // These bits of a row's flags are the movement's, the others the row's own. With row bits 0x22
    // and movement bits 0x201, the row keeps 0x02 and takes 0x201, giving 0x203.
    constexpr uint32_t from_header = 0x1 | 0x20 | 0x200;
    for (Bytes& bytes : card.rows) {
        StockMovementRow row = record_of<StockMovementRow>(bytes);
        row.date = movement.date;
        row.flags.set_bits((row.flags.bits() & ~from_header) | (movement.flags.bits() & from_header));
        row.year_index = movement.flags.has(Flag::previous_year) ? 1 : 0;
        // Three outcomes: -1 for a descriptive row, 0 for a code that names no article, otherwise
        // the article's id. An unknown code is not an error here; other look-up failures stop the
        // write.
        row.article_id = -1;
        if (!is_descriptive(row.article_code)) {
            int32_t id = 0;
            Result found = find_id_by_code<Article>(store, row.article_code, id);
            if (failed(found) && found != no_record)
                return found;
            row.article_id = found == no_record ? 0 : id;
        }
        bytes = bytes_of_record(row);
    }
    // Runs once every row has been written back to the card, since it works on the rows' bytes and
    // compares their articles with those of the linked order rows.
    return keep_order_links(store, card.rows);
}

// ---- Checks ---------------------------------------------------------------------

bool others_title(const FixedText<2>& title)
{
    return !title.empty() && title.view().front() == '5';
}

// Only the sides the kind uses are tested, and a blank title passes. Title "50" with own goods is
// refused, as is "01" with third-party goods.
Result check_titles(const StockMovement& movement, bool others_goods)
{
    auto unfit = [&](const FixedText<2>& title) {
        return !title.empty() && others_title(title) != others_goods;
    };
    if ((uses_entry(movement.kind) && unfit(movement.entry_depot_code)) ||
        (uses_exit(movement.kind) && unfit(movement.exit_depot_code)))
        return msg::deposit_title_unfit;
    return 0;
}

// A card may lack rows while it is being typed but not when it is saved. A row with an empty
// article code is refused at both levels; a code that names no article passes.
Result check_rows(const Card& card, Checks level)
{
    if (card.rows.empty())
        return level == Checks::full ? msg::entry_without_rows : Result{0};
    for (const StockMovementRow& row : rows_of_card<StockMovementRow>(card))
        if (row.article_code.empty())
            return msg::code_not_found;
    return 0;
}

// Both the stored date and the new one must lie after the last printed stock cards. With cards
// printed through day 90, a movement of day 80 can't be moved to day 95, nor one of day 95 to day
// 80.
Result check_dates(const SystemStatus& status, const StockMovement& movement, const StockMovement* stored)
{
    if (stored && on_or_before(stored->date, status.stock_cards_printed_date))
        return msg::movement_in_printed_cards;
    if (on_or_before(movement.date, status.stock_cards_printed_date))
        return msg::stock_cards_printed;
    if (movement.flags.has(Flag::previous_year) && !status.flags.has(SystemStatus::Flags::two_years_open))
        return msg::previous_year_closed;
    return 0;
}

// The dates that lock movements: the company's status as it is now.
Result status_of(RuleStore& store, SystemStatus& status)
{
    Result read = read_record(store, store.company(), status);
    if (read == no_record) {
        // Its flags are zero too, so two years are not open and check_dates still refuses a
        // movement of the previous year.
        status = zeroed_record<SystemStatus>(); // a company not yet set up locks nothing
        return 0;
    }
    return read;
}

// ---- Posting --------------------------------------------------------------------

// The latest movement date of the year; it never falls.
Result raise_last_movement_date(RuleStore& store, const StockMovement& movement)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    SystemStatus& status = basis->status;
    bool previous = movement.flags.has(Flag::previous_year);
    // A reference into the basis, so raising the date changes that status in place before it is
    // written. Each of the two years has its own date.
    DayNumber& last = previous ? status.previous_last_movement_date : status.last_movement_date;
    // Equal or later dates need no write: with 120 kept, a movement of day 118 leaves 120.
    if (last.count() >= movement.date.count())
        return 0;
    last = movement.date;
    Result written = write_record(store, store.company(), status);
    return failed(written) ? written : Result{0};
}

// The header is completed in to_stored, so that the checks see the final kind, places and titles;
// the rows are completed in before_write, once the flags they copy are settled. After the write,
// an add is posted directly, while an update or a delete replays the stock it touched. Order links
// are followed after the stock in each case. The derived_movement functions below take the same
// steps for movements that don't come through this rule.
class StockMovementRule final : public Rule
{
public:
    Result to_stored(RuleStore& store, Card& card) override
    {
        StockMovement movement = record_of<StockMovement>(card.master);
        WarehouseCausal causal{};
        Result found = find_by_code(store, movement.causal_code, causal);
        if (found == no_record)
            return 0; // the check refuses it
        TRY(found);
        uint16_t warehouse = 0;
        TRY(store.client_warehouse(warehouse));
        // The high byte is the first character: 0x3031 gives '0' and '1', warehouse "01".
        char current[2] = {static_cast<char>(warehouse >> 8), static_cast<char>(warehouse & 0xFF)};
        complete_movement(movement, {causal, code_text<2>(std::string_view(current, 2))});
        card.master = bytes_of_record(movement);
        return 0;
    }

    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override
    {
        StockMovement movement = record_of<StockMovement>(card.master);
        std::optional<StockMovement> before;
        if (stored)
            before = record_of<StockMovement>(stored->master);
        // For a stored movement the stored flag decides, so a client can't unlock one made from a
        // document by sending it without the flag.
        if ((before ? before->flags : movement.flags).has(Flag::automatic))
            return msg::movement_from_document;
        SystemStatus status{};
        TRY(status_of(store, status));
        TRY(check_dates(status, movement, before ? &*before : nullptr));
        // A causal not yet entered is tolerated while typing; one entered but unknown is refused
        // at either level.
        if (movement.causal_code.empty())
            return level == Checks::full ? msg::table_code_not_found : Result{0};
        WarehouseCausal causal{};
        Result found = find_by_code(store, movement.causal_code, causal);
        if (found == no_record)
            return msg::table_code_not_found;
        TRY(found);
        // A kind left at 0 was filled in by to_stored from this same function, so only a kind the
        // client chose itself can differ.
        if (static_cast<int>(movement.kind) != business::movement_class_of(static_cast<int>(causal.type)))
            return msg::causal_unfit_for_document;
        TRY(check_places(store, movement));
        TRY(check_titles(movement, causal.goods_kind == WarehouseCausal::GoodsKind::third_party));
        return check_rows(card, level);
    }

    Result check_delete(RuleStore& store, const Card& stored) override
    {
        StockMovement movement = record_of<StockMovement>(stored.master);
        if (movement.flags.has(Flag::automatic))
            return msg::movement_from_document;
        SystemStatus status{};
        TRY(status_of(store, status));
        if (on_or_before(movement.date, status.stock_cards_printed_date))
            return msg::movement_in_printed_cards;
        return 0;
    }

    // The flags must be final before complete_rows, which copies them and the year into every row.
    // That is why keep_stored or take_party_zone comes first.
    Result before_write(RuleStore& store, Card& card, const Card* stored) override
    {
        StockMovement movement = record_of<StockMovement>(card.master);
        if (stored)
            TRY(keep_stored(record_of<StockMovement>(stored->master), movement));
        else
            TRY(take_party_zone(store, movement));
        card.master = bytes_of_record(movement);
        return complete_rows(store, movement, card);
    }

    Result added(RuleStore& store, const Card& card) override
    {
        TRY(post_movement(store, card));
        TRY(follow_order_links(store, nullptr, &card, 0));
        return raise_last_movement_date(store, record_of<StockMovement>(card.master));
    }

    Result updated(RuleStore& store, const Card& before, const Card& after) override
    {
        // The targets of both versions are gathered: when a row changes from article 7 to article
        // 9, the stock of 7 must lose it and that of 9 gain it. The 0 means no movement is passed
        // over.
        StockTargets targets;
        targets_of(before, targets);
        targets_of(after, targets);
        TRY(replay_targets(store, targets, 0));
        TRY(follow_order_links(store, &before, &after, 0));
        return raise_last_movement_date(store, record_of<StockMovement>(after.master));
    }

    // The rows are still stored: the replay passes over them.
    Result deleted(RuleStore& store, const Card& before) override
    {
        // The id goes to the replay and to the order links alike, so neither counts the rows of
        // the movement being deleted. The year's last movement date is left as it is.
        StockTargets targets;
        targets_of(before, targets);
        TRY(replay_targets(store, targets, before.id));
        return follow_order_links(store, &before, nullptr, before.id);
    }

private:
    static Result check_places(RuleStore& store, const StockMovement& movement)
    {
        // Blank codes pass, as complete_places blanks the side a kind does not use.
        for (const FixedText<2>* code : {&movement.entry_warehouse_code, &movement.exit_warehouse_code}) {
            int32_t id = 0;
            if (!code->empty() && find_id_by_code<Warehouse>(store, *code, id) == no_record)
                return msg::table_code_not_found;
        }
        return 0;
    }

    // Flags, link and fields that no page shows stay as stored.
    static Result keep_stored(const StockMovement& stored, StockMovement& movement)
    {
        // The year and the automatic mark can't be changed by an update. The zone, agent and
        // agreement codes below differ: a code sent replaces the stored one, and a blank keeps it.
        movement.flags.set(Flag::previous_year, stored.flags.has(Flag::previous_year));
        movement.flags.set(Flag::automatic, stored.flags.has(Flag::automatic));
        movement.document_id = stored.document_id;
        if (movement.zone_code.empty())
            movement.zone_code = stored.zone_code;
        if (movement.agent_code.empty())
            movement.agent_code = stored.agent_code;
        if (movement.agreement_code.empty())
            movement.agreement_code = stored.agreement_code;
        return 0;
    }

    static Result take_party_zone(RuleStore& store, StockMovement& movement)
    {
        // A movement added through the rule is never automatic nor tied to a document, whatever
        // was sent. complete_derived_movement leaves both fields as its caller set them.
        movement.flags.set(Flag::automatic, false);
        movement.document_id = 0;
        if (!movement.zone_code.empty() || movement.party_code.empty())
            return 0;
        CustomerSupplier party{};
        Result found = find_by_code(store, movement.party_code, party);
        // An unknown party does not stop the add; the zone just stays blank.
        if (found == no_record)
            return 0;
        TRY(found);
        movement.zone_code = party.zone_code;
        return 0;
    }
};

} // namespace

// Does the work of to_stored and complete_rows in one call, without the rule's checks. Unlike
// to_stored, it fails when the causal is not found, since no later check would refuse the card.
Result complete_derived_movement(RuleStore& store, Card& card)
{
    StockMovement movement = record_of<StockMovement>(card.master);
    WarehouseCausal causal{};
    TRY(find_by_code(store, movement.causal_code, causal));
    uint16_t warehouse = 0;
    TRY(store.client_warehouse(warehouse));
    char current[2] = {static_cast<char>(warehouse >> 8), static_cast<char>(warehouse & 0xFF)};
    complete_movement(movement, {causal, code_text<2>(std::string_view(current, 2))});
    card.master = bytes_of_record(movement);
    return complete_rows(store, movement, card);
}

// A null `before` means an add, posted directly; otherwise the stock of both versions is replayed,
// as in the rule's updated.
Result derived_movement_written(RuleStore& store, const Card* before, const Card& after)
{
    if (!before)
        TRY(post_movement(store, after));
    else {
        StockTargets targets;
        targets_of(*before, targets);
        targets_of(after, targets);
        TRY(replay_targets(store, targets, 0));
    }
    TRY(follow_order_links(store, before, &after, 0));
    return raise_last_movement_date(store, record_of<StockMovement>(after.master));
}

// Call it while the movement's rows are still stored: as in the rule's deleted, they are passed
// over by id, not expected to be gone.
Result derived_movement_removed(RuleStore& store, const Card& before)
{
    StockTargets targets;
    targets_of(before, targets);
    TRY(replay_targets(store, targets, before.id));
    return follow_order_links(store, &before, nullptr, before.id);
}

std::unique_ptr<Rule> stock_movement_rule()
{
    return std::make_unique<StockMovementRule>();
}

} // namespace velto::db
