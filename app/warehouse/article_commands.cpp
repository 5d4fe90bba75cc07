/*
 * Links the article card's print buttons and special keys to what they do. One table ties each
 * print to its button group, its enabling bit and the right it needs; the card uses it to
 * recognise a button, to turn the buttons on or off, and to run a print. The price print is built
 * here from the lists, prices and currencies, while the others hand the stored article's code to
 * print functions elsewhere. A print therefore needs a saved article, and the user's right is
 * checked when it is run.
 */
#include "app/warehouse/article_commands.h"

#include "app/cards/card_controls.h"
#include "app/print/print_run.h"
#include "app/shell/commands.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/users.h"
#include "app/warehouse/lot_prints.h"
#include "app/warehouse/order_situation_prints.h"
#include "app/warehouse/stock_cards.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/graphics/cursors.h"
#include "records/article.h"
#include "records/currency.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "resources/warehouse/article_prints.h"
#include "resources/warehouse/articles.h"
#include "ui/forms/item_messages.h"

#include <array>
#include <vector>

namespace velto {

using namespace literals;

namespace {

namespace button = item::article_card;

// A button is addressed by its group's tag and enabled by its bit within that group.
struct PrintButton
{
    ArticlePrint print;
    Tag group;
    uint32_t bit;
    Tag right; // the command whose right the print needs
};
// A further print needs both a row here and a case in run_article_print; without the row its
// button isn't recognised and the print never starts.
constexpr PrintButton print_buttons[] = {
    {ArticlePrint::lots, button::lott, button::lott_bit, Tag("LILO")},
    {ArticlePrint::customer_orders, button::sioc, button::sioc_bit, Tag("SIAO")},
    {ArticlePrint::supplier_orders, button::siof, button::siof_bit, Tag("SIAA")},
    {ArticlePrint::prices, button::prez, button::prez_bit, Tag("LILI")},
    {ArticlePrint::stock_card, button::schd, button::schd_bit, Tag("SCHE")},
};

constexpr Tag prices_print{"LILI"};

ArticlePriceLine price_line(const business::CompanySettings& company, const PriceList& list,
                            const ListPrice& price, Reads& reads)
{
    ArticlePriceLine line{};
    line.list_number = list.number;
    line.description.assign_cut(list.description.view());
    // A list whose currency isn't found keeps a blank symbol and still gets its line; read errors
    // collect in reads, for the caller to look at.
    if (std::optional<Currency> currency = reads.named(Currency::by_code, list.currency_code.view()))
        line.currency.assign_cut(currency->symbol.view());
    bool euro = company.get_working_currency() == business::Currency::euro;
    // Each price is stored in both currencies, and the company's working currency picks the one
    // printed, whatever the list's own currency.
    line.price = euro ? price.price.euro : price.price.lire;
    return line;
}

// The article's price in each list, in the lists' order; a list without one is left out.
Result article_price_lines(int32_t article_id, std::vector<ArticlePriceLine>& lines)
{
    std::vector<PriceList> lists;
    TRY(db::each<PriceList>(PriceList::by_number.number,
                            [&](const PriceList& list) { lists.push_back(list); }));
    Reads reads;
    for (const PriceList& list : lists) {
        // The key pairs a list with the article, so each list has its own lookup. With lists 1, 2
        // and 3 and prices in 1 and 3, two lines come out, in that order.
        ListPrice::keys::by_list_number_article_id key{list.number, article_id};
        db::Found<ListPrice> price = db::find<ListPrice>(1, key.bytes());
        if (price.error)
            return price.error;
        if (price)
            lines.push_back(price_line(company_settings(), list, *price, reads));
    }
    // An error met while looking up a currency surfaces only here, after all the lists, and makes
    // the whole result a failure.
    return reads.error();
}

// The article a print is for; a failed read or a removed article is told.
db::Found<Article> stored_article(int32_t article_id)
{
    db::Found<Article> article = db::find_by_id<Article>(article_id);
    // The user is told here, so callers that get nothing back just stop, without a message of
    // their own.
    if (!article)
        report_print_failure(article.error ? article.error : db::no_record);
    return article;
}

Result print_article_prices(int32_t article_id)
{
    db::Found<Article> article = stored_article(article_id);
    if (!article)
        return article.error ? article.error : db::no_record;
    std::vector<ArticlePriceLine> lines;
    // The lines are gathered before the print starts, so a failed read is reported without leaving
    // a partly printed list.
    if (Result read = article_price_lines(article_id, lines); failed(read)) {
        report_print_failure(read);
        return read;
    }
    using Sections = ArticlePriceLists::sections;
    PrintRequest request{.busy = prices_print,
                         .report = prices_print,
                         .layout = ArticlePriceLists::id,
                         .count = static_cast<int32_t>(lines.size())};
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        run.edit<ArticlePriceListsHeading>(Sections::heading, [&](ArticlePriceListsHeading& heading) {
            heading.article.assign_cut(std::string(article->code.view()) + "  " +
                                       std::string(article->description.view()));
        });
        // An article priced in no list still gets a printout, with the heading and the section
        // kept for that case.
        if (lines.empty())
            return run.print(Sections::empty) ? Result{0} : print_stopped;
        for (size_t n = 0; n < lines.size(); ++n) {
            run.step(static_cast<int32_t>(n));
            // A section that can't be printed ends the run at once with print_stopped, and the
            // remaining lines are skipped.
            if (!run.print(Sections::row, lines[n]))
                return print_stopped;
        }
        return 0;
    });
}

} // namespace

std::optional<ArticlePrint> article_print_of(Tag control)
{
    // A control that belongs to no print gives nullopt, which lets ArticleCard::command go on to
    // its other buttons.
    for (const PrintButton& b : print_buttons)
        if (b.group == control)
            return b.print;
    return std::nullopt;
}

void offer_article_prints(const ArchiveDesc& desc, bool offered)
{
    // A mask of 0 disables a group. The user's rights play no part here, so an enabled button may
    // still do nothing when pressed.
    for (const PrintButton& b : print_buttons)
        send_card_control(desc, b.group, WEnableParts, 0, offered ? b.bit : 0);
}

void run_article_print(ArticlePrint print, int32_t article_id)
{
    const PrintButton* chosen = nullptr;
    for (const PrintButton& b : print_buttons)
        if (b.print == print)
            chosen = &b;
    // The right is checked before any read: a user without it gets no print, and this function
    // shows no message of its own.
    if (!chosen || check_user_right(chosen->right, static_cast<int32_t>(Right::enabled)) == 0)
        return;
    switch (print) {
    // This print takes the id and reads the article itself; the other cases read it first, because
    // their functions want its code.
    case ArticlePrint::prices:
        (void)print_article_prices(article_id);
        return;
    case ArticlePrint::lots:
        if (db::Found<Article> article = stored_article(article_id))
            (void)print_article_lots(article->code.view());
        return;
    case ArticlePrint::customer_orders:
        if (db::Found<Article> article = stored_article(article_id))
            (void)print_mg_or_situation(article->code.view());
        return;
    case ArticlePrint::supplier_orders:
        if (db::Found<Article> article = stored_article(article_id))
            (void)print_mg_aq_situation(article->code.view());
        return;
    case ArticlePrint::stock_card:
        if (db::Found<Article> article = stored_article(article_id))
            (void)print_article_stock_card(article->code.view());
        return;
    }
}

ArticleKey article_key_of(int32_t modifiers, int32_t character)
{
    // Tested before the Alt check below, since is_unlock_key looks at the modifiers itself.
    if (is_unlock_key(modifiers, character))
        return ArticleKey::unlock_lots;
    if ((modifiers & (modifier_alt | modifier_right_alt)) == 0)
        return ArticleKey::none;
    // Alt with '/' gives clear_carry_forward, and '/' alone was already turned away above. Alt
    // with '1' falls to none, which lets ArticleCard::key treat it as a choice of kind.
    switch (character) {
    case '*':
        return ArticleKey::recompute_take_up;
    case '/':
        return ArticleKey::clear_carry_forward;
    case '|':
        return ArticleKey::stock_check;
    default:
        return ArticleKey::none;
    }
}

bool carry_forward_clear_confirmed()
{
    // Only the answer 0 counts as consent; any other leaves the figures alone.
    return ask_text("Volete azzerare i dati dell'ultima ripresa giacenze?"_w, buttons::no_yes) == 0;
}

} // namespace velto
