/*
 * Turns codes as typed or scanned into article records, and gathers the customer, agent and
 * article lookups a register row needs before it is applied to the receipt. find_article_named
 * tries the article code, then the alternative code, then the barcode; the walk to a group head
 * and the register rows build on it. Collecting candidates goes another way: it reads the same
 * three keys without the EAN-13 step and keeps every match. A failed read stops either search and
 * is handed back as the answer.
 */
#include "app/shell/articles.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/files/buffer.h"
#include "records/agent.h"
#include "records/customer_supplier.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

namespace velto {

namespace {

constexpr int32_t note_line = 40;

using Options = SystemStatus::BarcodeOptions;

bool has_option(Options option)
{
    return company_state().status.barcode_options.has(option);
}

// The code on one key, then (under its option) brought to EAN-13; a code
// found normalised stays so. 1 when found, 0 when not, or the failed read.
Result find_on_key(const RecordKey<Article>& key, business::ArticleCode& code, Options ean_option,
                   Article& out)
{
    // A hit on the code as given ends the search, and so does a failed read; the EAN-13 form is
    // tried only after a plain miss.
    if (db::Found<Article> found = find_by_code(key, code.stored()); found || failed(found.error)) {
        if (found)
            out = *found;
        return found ? Result{1} : found.error;
    }
    // Normalising works on a copy: `code` changes only once an article is found under the EAN-13
    // form. A code that cannot be normalised counts as not found, not as an error.
    business::ArticleCode ean = code;
    if (!has_option(ean_option) || failed(business::normalize_numeric_ean13(ean)))
        return 0;
    db::Found<Article> found = find_by_code(key, ean.stored());
    if (!found)
        return found.error;
    out = *found;
    code = ean;
    return 1;
}

// Closes the buffer whatever path leaves.
struct NotesBuffer
{
    // Value-initialised because the destructor also runs when DDSInit has failed.
    DDSBuffer buffer{};
    ~NotesBuffer() { DDSFree(&buffer); }
};

Result pad_to_lines(DDSBuffer& buffer)
{
    // 95 bytes leave a rest of 15, so 25 blanks bring them to 120; a length already a multiple of
    // 40, zero included, gets nothing.
    int32_t rest = buffer.length % note_line;
    if (rest == 0)
        return 0;
    std::string blanks(static_cast<size_t>(note_line - rest), ' ');
    return DDSAppendData(&buffer, blanks.data(), static_cast<int32_t>(blanks.size()));
}

Amount working_half(const AmountPair& pair)
{
    return company_settings().get_working_currency() == business::Currency::euro ? pair.euro : pair.lire;
}

// The article a register's row sells, none for a code no article answers, or the failed read.
Result sold_article(const business::ArticleCode& typed, std::optional<business::SoldArticle>& sold)
{
    // A miss must stay apart from both found (0) and a failed read, so 1 stands for it: TRY lets
    // it through and `sold` stays as it was.
    constexpr Result none = 1;
    business::ArticleCode code = typed;
    Article article;
    Result found = find_article_named(code, article, none);
    // The whole code goes first, so an article filed under a code beginning with 2 wins over the
    // weighed-item reading.
    if (found == none && typed.view().starts_with('2')) {
        code = business::weighed_item_code(typed);
        found = find_article_named(code, article, none);
    }
    TRY(found);
    if (found == 0)
        sold = business::SoldArticle{article.code, article.priced_by_weight == YesNo::yes,
                                     working_half(article.sale_price)};
    return 0;
}

} // namespace

Result find_article_named(business::ArticleCode& code, Article& article, Result missing)
{
    // Answered before any read, or an empty code could match an article whose alternative code or
    // barcode is blank.
    if (code.empty())
        return missing;
    business::ArticleCode typed = code;
    Result found = find_on_key(Article::by_code, code, Options::article_code, article);
    if (found == 0)
        found = find_on_key(Article::by_alternative_code, code, Options::alternative_code, article);
    if (found == 0)
        found = find_on_key(Article::by_barcode, code, Options::barcode, article);
    TRY(found);
    // Whichever key matched, the caller gets the article's own code, so a scanned barcode comes
    // back as the code the article is filed under.
    code = found > 0 ? article.code : typed;
    return found > 0 ? Result{0} : missing;
}

Result reach_group_head(business::ArticleCode& code, Article& article, Result missing)
{
    constexpr int most_heads = 16;
    // Up to sixteen lookups are made: a chain whose sixteenth head is of another kind still
    // succeeds, while A under B under A runs into the limit and gives `missing`.
    for (int hops = 0; article.kind == Article::Kind::associated; ++hops) {
        if (hops == most_heads)
            return missing;
        // A copy, since find_article_named overwrites `article` and writes the code it found back
        // through its reference.
        business::ArticleCode head = article.main_article_code;
        TRY(find_article_named(head, article, missing));
        code = head;
    }
    return 0;
}

namespace {

struct Candidates
{
    std::vector<Article> found;
    Result error = 0; // the first read that failed; none is tried after it
    bool has(int32_t id) const
    {
        return std::any_of(found.begin(), found.end(), [id](const Article& a) { return a.header.id == id; });
    }
    void add(const Article& article)
    {
        // One article can match on several keys; the record id keeps it from being listed twice,
        // and its first place stands.
        if (!has(article.header.id))
            found.push_back(article);
    }

    void own_code(std::string_view code)
    {
        if (failed(error))
            return;
        std::string key = key_text(code, Article::by_code.length());
        db::Found<Article> article = db::find<Article>(Article::by_code.number, db::key_bytes(key));
        if (article)
            add(*article);
        error = article.error;
    }
    // The articles whose code of `key` is `code`, from the first on.
    void by_key(const RecordKey<Article>& key, FixedText<16> Article::*field, std::string_view code)
    {
        if (failed(error))
            return;
        std::string bytes = key_text(code, key.length());
        // Reading starts at the first entry for the code and ends at the first article whose code
        // differs, so articles sharing the code are all collected.
        error = db::each<Article>(key.number, db::key_bytes(bytes), [&](const Article& article) {
            if (key_text((article.*field).view(), key.length()) != bytes)
                return false;
            add(article);
            return true;
        });
    }
    void every_key(std::string_view code)
    {
        by_key(Article::by_alternative_code, &Article::alternative_code, code);
        by_key(Article::by_barcode, &Article::barcode, code);
    }
};

} // namespace

Result find_articles_by_alt_codes(std::string_view code, std::string_view alternative,
                                  std::string_view barcode, std::vector<Article>& found)
{
    Candidates candidates;
    candidates.own_code(code);
    candidates.every_key(code);
    auto other = [&](std::string_view more, std::initializer_list<std::string_view> before) {
        // Codes are compared as key text, so two spellings that give the same key are not looked
        // up twice.
        std::string text = key_text(more, Article::by_code.length());
        // No code, blank or left as zeros by a record written past the cards, names no other article.
        if (text.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos)
            return;
        for (std::string_view earlier : before)
            if (key_text(earlier, Article::by_code.length()) == text)
                return;
        candidates.every_key(more);
        candidates.own_code(more);
    };
    // With code A, alternative B and barcode B, the second B is skipped here.
    other(alternative, {code});
    other(barcode, {code, alternative});
    // After a failure the caller's list is emptied, keeping neither the partial matches nor its
    // earlier contents.
    found = failed(candidates.error) ? std::vector<Article>{} : std::move(candidates.found);
    return candidates.error;
}

Result read_article_notes(std::string& notes, size_t max_size, std::string_view article_code, bool pad)
{
    NotesBuffer read;
    if (failed(DDSInit(&read.buffer)))
        return -1;
    std::string key = key_text(article_code, Article::by_code.length());
    if (failed(VDXRead_Notes2(Article::tag, key.data(), static_cast<int32_t>(key.size()), &read.buffer)))
        return -1;
    if (pad) {
        // Failed padding is only reported: the notes are still returned, perhaps without a full
        // last line.
        if (Result padded = pad_to_lines(read.buffer); failed(padded))
            (void)report_error(padded, Tag("DDSS"), {}, 0);
    }
    // The cut comes after the padding: 120 padded bytes with a `max_size` of 100 give 100 bytes,
    // ending inside a line.
    auto length = std::min(max_size, static_cast<size_t>(read.buffer.length));
    notes.assign(length, ' ');
    if (length > 0 && failed(DDSReadData(&read.buffer, 0, notes.data(), static_cast<int32_t>(length))))
        return -1;
    return 0;
}

int build_receipt_row(business::ReceiptMode mode, const business::RegisterRow& row,
                      business::ReceiptHeaderWords header, business::Receipt& receipt)
{
    // Only a failed read ends the row here. A customer or agent that does not exist is passed on
    // as false to settle_receipt_parties.
    Result customer = code_found(CustomerSupplier::by_code, header.customer_code.stored());
    if (failed(customer))
        return customer;
    Result agent = code_found(Agent::by_code, header.agent_code.stored());
    if (failed(agent))
        return agent;
    business::settle_receipt_parties(header, customer > 0, agent > 0,
                                     program_state().fiscal_meter.customer_code);
    // Stays empty when the option is off or no article answers the code; the row is applied all
    // the same.
    std::optional<business::SoldArticle> article;
    if (company_state().status.cash_register_options.has(SystemStatus::CashRegisterOptions::normalise_codes))
        TRY(sold_article(row.article_code, article));
    return business::apply_receipt_row(company_settings(), mode, row, header, article, receipt);
}

} // namespace velto
