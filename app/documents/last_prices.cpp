/*
 * Keeps the last unit price of each article for one customer and one date limit at a time, and
 * answers lookups from a map. A lookup reads the documents when nothing is built or when the
 * customer or the limit differs from the last ones; forgetting merely empties the map, so the next
 * lookup pays for the reading. Codes are trimmed both when stored and when looked up, so that they
 * match.
 */
#include "app/documents/last_prices.h"

#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"

namespace velto {

namespace {

std::string trimmed(std::string_view code)
{
    // The view is given its length, or it would end at the zero byte and trim spaces alone.
    size_t end = code.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string() : std::string(code.substr(0, end + 1));
}

// A null limit lets in every date. Otherwise the date must be strictly earlier: with a limit of 10
// May, a note of 9 May counts and one of 10 May does not.
bool counts(const FiscalDocument& document, DayNumber limit)
{
    bool kind = document.kind == FiscalDocument::Kind::delivery_note ||
                document.kind == FiscalDocument::Kind::invoice;
    return kind && (limit.is_null() || document.date < limit);
}

} // namespace

std::optional<LastPrice> LastPriceCache::find(std::string_view article, std::string_view customer,
                                              DayNumber limit)
{
    std::string code = trimmed(article), party = trimmed(customer);
    if (code.empty() || party.empty())
        return std::nullopt;
    if (!built_ || party != customer_ || limit != limit_)
        build(party, limit);
    auto found = prices_.find(code);
    return found == prices_.end() ? std::nullopt : std::optional(found->second);
}

void LastPriceCache::forget()
{
    built_ = false;
    prices_.clear();
}

// By the customer's key, whose order puts the customer's latest document last:
// a later document's price replaces an earlier one's. Documents that do not
// read are shown once, and give no last prices.
void LastPriceCache::build(std::string_view customer, DayNumber limit)
{
    prices_.clear();
    customer_ = customer;
    limit_ = limit;
    // Set before the reading, so a failure leaves an empty map that still counts as built: lookups
    // answer none, without reading again, until forget or another customer or limit.
    built_ = true;
    ++builds_;
    FixedText<6> code;
    code.assign_cut(customer);
    auto key = db::key_bytes(code.stored());
    Result read = db::each<FiscalDocument>(
        FiscalDocument::by_customer_code_id.number, key, [&](const FiscalDocument& document) -> Result {
            // The scan starts at this customer's key and would run on into the next customer's
            // documents.
            if (document.customer_code != code)
                return db::end_of_scan;
            if (!counts(document, limit))
                return 0;
            return db::for_each_detail<FiscalDocumentRow>(
                document.header.id, [&](const FiscalDocumentRow& row) {
                    std::string article = trimmed(row.article_code.stored());
                    if (!article.empty() && article.front() != '#')
                        prices_[article] = {row.unit_price, document.header.id, document.date};
                    return Result{0};
                });
        });
    if (failed(read)) {
        prices_.clear();
        report_read_failure(read, FiscalDocument::tag);
    }
}

} // namespace velto
