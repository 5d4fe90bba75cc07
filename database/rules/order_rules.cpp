// Orders and their fulfilment. Only stock movement rows fulfil an order row
// (a document through its movement): the row's fulfilled quantity is what the
// carry-forward kept of it plus the quantities of the movement rows that name
// it, whatever their causal, year or warehouse. Every write of an order or of
// a movement derives it again in the same transaction, so that an update or a
// delete undoes exactly what the write before it did.

#include "database/rules/order_rules.h"

#include "business/order_fulfilment.h"
#include "database/rules/item_rows.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"
#include "database/rules/stock_replay.h"
#include "records/fiscal_document_row.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>

namespace velto::db {

OrderLink order_link_of(const StockMovementRow& row)
{
    bool supplier = (row.order_link & SupplierOrders::link_mark) != 0;
    return {supplier, business::order_number_of_link(row.order_link), row.order_row_number};
}

namespace {

template <class Row>
bool is_article_row(const Row& row)
{
    return !row.article_code.empty() && !business::is_text_row(row);
}

template <class Kind>
int32_t link_of(int32_t order_id)
{
    return business::order_link_of(Kind::link_mark != 0, order_id);
}

using business::CompanySettings;

Result company_of(RuleStore& store, const CompanySettings*& company)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    company = &basis->settings;
    return 0;
}

// The movement rows that name one order row.
Result linked_rows(RuleStore& store, int32_t link, int16_t row_number, std::vector<int32_t>& ids)
{
    StockMovementRow::keys::by_order_link_order_row_number key{link, row_number};
    return store.list(StockMovementRow::tag, StockMovementRow::by_order_link_order_row_number.number,
                      key.bytes(), ids);
}

Result moved_quantity(RuleStore& store, int32_t link, int16_t row_number, int32_t passed_over, Quantity& sum)
{
    const CompanySettings* company = nullptr;
    TRY(company_of(store, company));
    std::vector<int32_t> ids;
    TRY(linked_rows(store, link, row_number, ids));
    for (int32_t id : ids) {
        StockMovementRow row{};
        TRY(read_record(store, id, row));
        if (row.master_id != passed_over)
            sum = business::add_quantity_to(*company, sum, row.quantity);
    }
    return 0;
}

Result has_links(RuleStore& store, int32_t link, int16_t row_number, bool& any)
{
    StockMovementRow::keys::by_order_link_order_row_number key{link, row_number};
    return store.any(StockMovementRow::tag, StockMovementRow::by_order_link_order_row_number.number,
                     key.bytes(), any);
}

// Whether anything has fulfilled the row: a carried quantity or a movement row naming it.
template <class Kind>
Result row_in_use(RuleStore& store, int32_t order_id, const typename Kind::Row& row, bool& used)
{
    used = !row.carried_fulfilled_quantity.is_zero();
    return used ? Result{0} : has_links(store, link_of<Kind>(order_id), row.row_number, used);
}

// Where each stored row's links go when the order is written with `now`: the
// k-th stored row of an article to the k-th new row of that article, or its
// last; -1 when the article is no longer on the order.
template <class Row>
std::vector<int> rows_taking_over(const std::vector<Row>& was, const std::vector<Row>& now)
{
    std::map<std::string, std::vector<int>, std::less<>> new_rows;
    for (size_t i = 0; i < now.size(); ++i)
        if (is_article_row(now[i]))
            new_rows[std::string(now[i].article_code.view())].push_back(static_cast<int>(i));
    std::map<std::string, size_t, std::less<>> seen;
    std::vector<int> to(was.size(), -1);
    for (size_t j = 0; j < was.size(); ++j) {
        if (!is_article_row(was[j]))
            continue;
        std::string code(was[j].article_code.view());
        auto found = new_rows.find(code);
        size_t k = seen[code]++;
        if (found != new_rows.end())
            to[j] = found->second[std::min(k, found->second.size() - 1)];
    }
    return to;
}

// ---- Articles' quantities on order ----------------------------------------------

using OnOrderChanges = std::map<std::string, Quantity, std::less<>>;

template <class Row>
void count_on_order(const CompanySettings& company, const std::vector<Row>& rows, bool removed,
                    OnOrderChanges& changes)
{
    for (const Row& row : rows) {
        Quantity open = business::on_order_quantity(company, row);
        if (open.is_zero())
            continue;
        Quantity& change = changes[std::string(row.article_code.view())];
        change = removed ? business::subtract_quantity_from(company, change, open)
                         : business::add_quantity_to(company, change, open);
    }
}

template <class Kind>
Result post_on_order(RuleStore& store, const std::vector<typename Kind::Row>& was,
                     const std::vector<typename Kind::Row>& now)
{
    const CompanySettings* company = nullptr;
    TRY(company_of(store, company));
    OnOrderChanges changes;
    count_on_order(*company, was, true, changes);
    count_on_order(*company, now, false, changes);
    for (const auto& [code, change] : changes) {
        if (change.is_zero())
            continue;
        FixedText<16> article_code;
        article_code.assign_cut(code);
        Article article{};
        int32_t id = 0;
        Result found = find_by_code(store, article_code, article, &id);
        if (found == no_record)
            continue; // a row of an article since removed puts nothing on order
        TRY(found);
        if (article.kind == Article::Kind::kit || article.kind == Article::Kind::associated)
            continue; // only standard articles keep ordered quantities
        article.*Kind::on_order = business::add_quantity_to(*company, article.*Kind::on_order, change);
        TRY(write_record_once(store, id, article));
    }
    return 0;
}

// ---- Deriving an order ----------------------------------------------------------

// The rows take the header's party, date and number; each is fulfilled by what
// moved against it, and the order's state follows its rows.
template <class Kind>
void derive_order(const CompanySettings& company, typename Kind::Order& order,
                  std::vector<typename Kind::Row>& rows, const std::vector<Quantity>& moved)
{
    using Flag = typename Kind::Order::Flags;
    bool confirmed = order.flags.has(Flag::confirmed);
    for (size_t i = 0; i < rows.size(); ++i) {
        typename Kind::Row& row = rows[i];
        row.*Kind::row_party = order.*Kind::order_party;
        row.order_date = order.date;
        row.order_number = order.number;
        business::fulfil_row(company, row, confirmed, moved[i]);
    }
    business::fulfil_order(order, std::span<const typename Kind::Row>(rows));
    // A customer order's fulfilment selects by a carrier field of its own, which follows the one its writers
    // set.
    if constexpr (std::is_same_v<typename Kind::Order, CustomerOrder>)
        order.fulfilment_carrier_code = order.carrier_code;
}

// The stored order fulfilled again from the movement rows stored now.
template <class Kind>
Result refresh_order(RuleStore& store, int32_t order_id, int32_t passed_over)
{
    using Order = typename Kind::Order;
    using Row = typename Kind::Row;
    Order order{};
    Result read = read_record(store, order_id, order);
    if (read == no_record)
        return 0; // a link to an order not yet imported does nothing
    TRY(read);
    std::vector<StoredRow<Row>> stored;
    TRY(read_rows(store, order_id, stored));
    const Order was_order = order;
    const std::vector<Row> was = plain_rows(stored);
    std::vector<Row> rows = was;
    std::vector<Quantity> moved(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        TRY(moved_quantity(store, link_of<Kind>(order_id), rows[i].row_number, passed_over, moved[i]));
    const CompanySettings* company = nullptr;
    TRY(company_of(store, company));
    derive_order<Kind>(*company, order, rows, moved);
    if (std::memcmp(&order, &was_order, sizeof order) != 0)
        TRY(write_record_once(store, order_id, order));
    TRY(write_rows(store, order_id, stored, rows));
    return post_on_order<Kind>(store, was, rows);
}

// A document's rows name the customer order row as its movement's rows do.
Result move_document_links(RuleStore& store, int32_t document_id, int32_t order_id,
                           const std::map<int16_t, int16_t>& numbers)
{
    std::vector<StoredRow<FiscalDocumentRow>> rows;
    TRY(read_rows(store, document_id, rows));
    for (StoredRow<FiscalDocumentRow>& stored : rows) {
        auto renumbered = numbers.find(stored.row.order_row_number);
        if (stored.row.order_id != order_id || renumbered == numbers.end())
            continue;
        stored.row.order_row_number = renumbered->second;
        TRY(write_record_once(store, stored.id, stored.row));
    }
    return 0;
}

// The movement rows naming stored rows whose number changes follow them, and
// for a customer order the rows of the documents those movements belong to.
template <class Kind>
Result move_links(RuleStore& store, int32_t order_id, const std::vector<typename Kind::Row>& was,
                  const std::vector<typename Kind::Row>& now)
{
    std::vector<int> to = rows_taking_over(was, now);
    std::vector<std::pair<int32_t, int16_t>> moves; // every one listed before any is written
    for (size_t j = 0; j < was.size(); ++j) {
        if (to[j] < 0 || now[static_cast<size_t>(to[j])].row_number == was[j].row_number)
            continue;
        std::vector<int32_t> ids;
        TRY(linked_rows(store, link_of<Kind>(order_id), was[j].row_number, ids));
        for (int32_t id : ids)
            moves.emplace_back(id, now[static_cast<size_t>(to[j])].row_number);
    }
    std::map<int32_t, std::map<int16_t, int16_t>>
        documents; // a document's rows renumbered with its movement's
    for (auto [id, number] : moves) {
        StockMovementRow row{};
        TRY(read_record(store, id, row));
        if constexpr (Kind::link_mark == 0) {
            StockMovement movement{};
            TRY(read_record(store, row.master_id, movement));
            if (movement.document_id != 0)
                documents[movement.document_id][row.order_row_number] = number;
        }
        row.order_row_number = number;
        TRY(write_record_once(store, id, row));
    }
    for (const auto& [document, numbers] : documents)
        TRY(move_document_links(store, document, order_id, numbers));
    return 0;
}

// The movement rows that name the order carry its progressive number, which its confirmation gives.
template <class Row>
Result follow_order_number(RuleStore& store, int32_t link, const std::vector<Row>& rows, int32_t number)
{
    for (const Row& row : rows) {
        std::vector<int32_t> ids;
        TRY(linked_rows(store, link, row.row_number, ids));
        for (int32_t id : ids) {
            StockMovementRow moved{};
            TRY(read_record(store, id, moved));
            moved.order_number = number;
            TRY(write_record_once(store, id, moved));
        }
    }
    return 0;
}

template <class Kind>
class OrderRule final : public Rule
{
    using Order = typename Kind::Order;
    using Row = typename Kind::Row;

public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override
    {
        Order order = record_of<Order>(card.master);
        std::vector<Row> rows = rows_of_card<Row>(card);
        if (level == Checks::full &&
            std::none_of(rows.begin(), rows.end(), [](const Row& row) { return !row.article_code.empty(); }))
            return msg::entry_without_rows;
        for (const Row& row : rows) {
            int32_t id = 0;
            if (is_article_row(row) && find_id_by_code<Article>(store, row.article_code, id) == no_record)
                return msg::code_not_found;
        }
        if (level == Checks::full && (order.*Kind::order_party).empty())
            return msg::party_required;
        return stored ? check_rows_kept(store, *stored, rows) : Result{0};
    }

    Result check_delete(RuleStore& store, const Card& stored) override
    {
        for (const Row& row : rows_of_card<Row>(stored)) {
            bool used = false;
            TRY(row_in_use<Kind>(store, stored.id, row, used));
            if (used)
                return msg::order_fulfilled_in_part;
        }
        return 0;
    }

    Result before_write(RuleStore& store, Card& card, const Card* stored) override
    {
        Order order = record_of<Order>(card.master);
        std::vector<Row> rows = rows_of_card<Row>(card);
        std::vector<Quantity> moved(rows.size());
        const CompanySettings* company = nullptr;
        TRY(company_of(store, company));
        if (stored) {
            // What fulfilled a stored row goes with its links to the row that takes them over.
            std::vector<Row> was = rows_of_card<Row>(*stored);
            std::vector<int> to = rows_taking_over(was, rows);
            for (Row& row : rows)
                row.carried_fulfilled_quantity = {};
            for (size_t j = 0; j < was.size(); ++j) {
                if (to[j] < 0)
                    continue;
                auto i = static_cast<size_t>(to[j]);
                rows[i].carried_fulfilled_quantity = business::add_quantity_to(
                    *company, rows[i].carried_fulfilled_quantity, was[j].carried_fulfilled_quantity);
                TRY(moved_quantity(store, link_of<Kind>(stored->id), was[j].row_number, 0, moved[i]));
            }
        }
        derive_order<Kind>(*company, order, rows, moved);
        card.master = bytes_of_record(order);
        card.rows.clear();
        for (const Row& row : rows)
            card.rows.push_back(bytes_of_record(row));
        return 0;
    }

    // An imported order may find movement rows already naming it.
    Result added(RuleStore& store, const Card& card) override
    {
        TRY(post_on_order<Kind>(store, {}, rows_of_card<Row>(card)));
        return refresh_order<Kind>(store, card.id, 0);
    }

    Result updated(RuleStore& store, const Card& before, const Card& after) override
    {
        std::vector<Row> was = rows_of_card<Row>(before), now = rows_of_card<Row>(after);
        TRY(move_links<Kind>(store, after.id, was, now));
        int32_t number = record_of<Order>(after.master).number;
        if (number != record_of<Order>(before.master).number)
            TRY(follow_order_number(store, link_of<Kind>(after.id), now, number));
        return post_on_order<Kind>(store, was, now);
    }

    Result deleted(RuleStore& store, const Card& before) override
    {
        return post_on_order<Kind>(store, rows_of_card<Row>(before), {});
    }

private:
    // A row that something fulfilled keeps its article on the order.
    static Result check_rows_kept(RuleStore& store, const Card& stored, const std::vector<Row>& rows)
    {
        std::vector<Row> was = rows_of_card<Row>(stored);
        std::vector<int> to = rows_taking_over(was, rows);
        for (size_t j = 0; j < was.size(); ++j) {
            if (to[j] >= 0 || !is_article_row(was[j]))
                continue;
            bool used = false;
            TRY(row_in_use<Kind>(store, stored.id, was[j], used));
            if (used)
                return msg::order_row_fulfilled;
        }
        return 0;
    }
};

// ---- Movement rows' links -------------------------------------------------------

void clear_link(StockMovementRow& row)
{
    row.order_link = 0;
    row.order_row_number = 0;
    row.order_number = 0;
}

template <class Kind>
Result keep_link(RuleStore& store, const OrderLink& link, StockMovementRow& row)
{
    typename Kind::Order order{};
    Result read = read_record(store, link.order_id, order);
    if (read == no_record)
        return 0; // kept until that order is imported
    TRY(read);
    std::vector<StoredRow<typename Kind::Row>> rows;
    TRY(read_rows(store, link.order_id, rows));
    auto same_article = [&](const StoredRow<typename Kind::Row>& stored) {
        return is_article_row(stored.row) && stored.row.article_code == row.article_code;
    };
    auto named = std::find_if(rows.begin(), rows.end(),
                              [&](const auto& stored) { return stored.row.row_number == link.row_number; });
    if (named == rows.end() || !same_article(*named))
        named = std::find_if(rows.begin(), rows.end(), same_article);
    if (named == rows.end()) {
        clear_link(row);
        return 0;
    }
    row.order_row_number = named->row.row_number;
    row.order_number = order.number;
    return 0;
}

// After the stock carry-forward took movements away, what they fulfilled stays
// on each row as carried: fulfilled less what the remaining rows moved.
template <class Kind>
Result carry_fulfilment(RuleStore& store)
{
    std::vector<int32_t> ids;
    Result listed = store.list(Kind::Order::tag, 1, {}, ids);
    if (listed == no_archive)
        return 0;
    TRY(listed);
    const CompanySettings* company = nullptr;
    TRY(company_of(store, company));
    for (int32_t id : ids) {
        std::vector<StoredRow<typename Kind::Row>> rows;
        TRY(read_rows(store, id, rows));
        for (StoredRow<typename Kind::Row>& stored : rows) {
            Quantity remaining;
            TRY(moved_quantity(store, link_of<Kind>(id), stored.row.row_number, 0, remaining));
            Quantity carried =
                business::subtract_quantity_from(*company, stored.row.fulfilled_quantity, remaining);
            if (carried == stored.row.carried_fulfilled_quantity)
                continue;
            stored.row.carried_fulfilled_quantity = carried;
            TRY(write_record_once(store, stored.id, stored.row));
        }
    }
    return 0;
}

} // namespace

Result carry_order_fulfilment(RuleStore& store)
{
    TRY(carry_fulfilment<CustomerOrders>(store));
    return carry_fulfilment<SupplierOrders>(store);
}

Result keep_order_links(RuleStore& store, std::vector<Bytes>& rows)
{
    for (Bytes& bytes : rows) {
        StockMovementRow row = record_of<StockMovementRow>(bytes);
        OrderLink link = order_link_of(row);
        if (!link)
            continue;
        if (row.article_code.empty() || is_descriptive(row.article_code))
            clear_link(row);
        else
            TRY(link.supplier ? keep_link<SupplierOrders>(store, link, row)
                              : keep_link<CustomerOrders>(store, link, row));
        bytes = bytes_of_record(row);
    }
    return 0;
}

Result follow_order_links(RuleStore& store, const Card* before, const Card* after, int32_t passed_over)
{
    std::set<std::pair<bool, int32_t>> orders;
    for (const Card* card : {before, after})
        if (card)
            for (const StockMovementRow& row : rows_of_card<StockMovementRow>(*card))
                if (OrderLink link = order_link_of(row))
                    orders.emplace(link.supplier, link.order_id);
    for (auto [supplier, id] : orders)
        TRY(supplier ? refresh_order<SupplierOrders>(store, id, passed_over)
                     : refresh_order<CustomerOrders>(store, id, passed_over));
    return 0;
}

std::unique_ptr<Rule> customer_order_rule()
{
    return std::make_unique<OrderRule<CustomerOrders>>();
}

std::unique_ptr<Rule> supplier_order_rule()
{
    return std::make_unique<OrderRule<SupplierOrders>>();
}

} // namespace velto::db
