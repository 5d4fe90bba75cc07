/*
 * Fills or empties a price list in two stages: a key walk first gathers the record ids, then one
 * transaction writes or deletes by those ids. Finishing the walk first means rows added or removed
 * by the job never shift the key being walked. A write that fails is counted and the rest go on,
 * while a failed walk, transaction start or commit comes back as an error with nothing done.
 */
#include "app/warehouse/price_lists.h"

#include "database/db.h"
#include "records/article.h"
#include "records/list_price.h"

#include <vector>

namespace velto {

namespace {

// The ids a key holds from `from` on while `more` accepts its bytes; the walk reads no record.
template <class Accept>
Result gather_ids(Tag tag, int32_t key, std::span<const unsigned char> from, Accept more,
                  std::vector<int32_t>& ids)
{
    return db::walk_keys(tag, key, from, [&](int32_t id, std::span<const unsigned char> bytes) {
        if (!more(bytes))
            return false;
        ids.push_back(id);
        return true;
    });
}

// `write(id)` for each of `ids`, all in one transaction, with `step` told after each; a failed commit
// counts every one as failed.
template <class Write>
ListPricesOutcome write_each(const std::vector<int32_t>& ids, const ListPricesStep& step, Write write)
{
    db::Transaction transaction;
    if (failed(transaction.status()))
        return {0, 0, transaction.status()};
    ListPricesOutcome outcome;
    for (size_t n = 0; n < ids.size(); ++n) {
        ++(succeeded(write(ids[n])) ? outcome.done : outcome.failed);
        if (step)
            step(static_cast<int32_t>(n + 1), static_cast<int32_t>(ids.size()));
    }
    // With 500 ids of which 3 failed, the outcome so far is 497 done and 3 failed; a failed commit
    // turns that into 0 done and 500 failed.
    if (Result done = transaction.commit(); failed(done))
        return {0, outcome.done + outcome.failed, done};
    return outcome;
}

} // namespace

ListPricesOutcome make_list_prices(int16_t list_number, std::string_view currency_code,
                                   const ListPricesStep& step)
{
    std::vector<int32_t> articles;
    auto every = [](std::span<const unsigned char>) { return true; };
    if (Result walked = gather_ids(Article::tag, Article::by_code.number, {}, every, articles);
        failed(walked))
        return {0, 0, walked};
    ListPrice price{};
    price.list_number = list_number;
    price.currency_code.assign_cut(currency_code);
    return write_each(articles, step, [&](int32_t article) {
        price.article_id = article;
        price.price = AmountPair{};
        ListPrice row = price;
        return db::put(row, 0);
    });
}

ListPricesOutcome remove_list_prices(int16_t list_number, const ListPricesStep& step)
{
    // Article id 0 only fills the struct: the walk starts from the list number alone.
    ListPrice::keys::by_list_number_article_id start{list_number, 0};
    std::vector<int32_t> prices;
    // Keys of one list lie together, so the first key whose leading bytes differ from the list
    // number ends the walk.
    auto same_list = [&](std::span<const unsigned char> bytes) {
        return bytes.size() >= sizeof list_number &&
               std::memcmp(bytes.data(), &list_number, sizeof list_number) == 0;
    };
    if (Result walked = gather_ids(ListPrice::tag, ListPrice::by_list_number_article_id.number,
                                   start.first(1), same_list, prices);
        failed(walked))
        return {0, 0, walked};
    return write_each(prices, step, [](int32_t id) { return VDXKillArchFromRecID(ListPrice::tag, id); });
}

} // namespace velto
