/*
 * Plays a year of trade through the program's documents. The constructor draws the postings and
 * sales and settles which paper each sale goes out on; run() turns them into dated steps, sorts
 * them and carries them out, stopping at the first one refused. A sale's step takes the order,
 * saves the document and keeps it in made_ under the sale's index, where the later return and
 * payment steps find it. Since goods are picked from the stock left by the steps before, the order
 * of the steps shapes the documents.
 */
#include "tools/demo/demo_sales.h"

#include "app/documents/document_confirmation.h"
#include "app/documents/document_hand_overs.h"
#include "app/documents/document_header.h"
#include "app/documents/document_lots.h"
#include "app/documents/document_rows.h"
#include "app/documents/document_state.h"
#include "app/documents/document_totals_page.h"
#include "app/documents/row_pricing.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/warehouse/stock_movement_rows.h"
#include "database/cards.h"
#include "database/db.h"
#include "platform/files/file_access.h"
#include "records/bill.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "records/lot.h"
#include "records/record_support.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_warehouse.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace velto::demo {
namespace {

using Header = DocumentHeaderPageBuffer;
using Kind = FiscalDocument::Kind;
using DocumentCard = db::CardOf<FiscalDocument, FiscalDocumentRow>;

// header() looks the three type codes up in the open archive, and a sale fails there when its type
// is not found.
constexpr const char* delivery_note_type = "01";
constexpr const char* invoice_type = "02";
constexpr const char* credit_note_type = "03";
constexpr const char* bank_account = "03.02.001";

// What a sale goes out on.
enum class Paper
{
    invoice,             // confirmed, posted, billed
    unconfirmed_invoice, // of the last days, waiting for its confirmation
    note_to_be_invoiced, // a confirmed delivery note the year's end has not invoiced
};

// One row to sell, in whole units and not yet priced. The same list fills the order's rows and the
// document's rows in the same sequence, which is what lets save() link them by position.
struct Goods
{
    std::string article;
    int64_t quantity;
};

// One article row, priced as the card prices a typed article under the document's header.
Result article_row(const FiscalDocument& document, const RowPricingContext& context, const Goods& goods,
                   DocWorkRow& row)
{
    // The article is read for the document's exit warehouse, so header() must have filled the
    // document before any row is made.
    db::Found<Article> stocked = find_article_in(goods.article, document.exit_warehouse_code);
    if (!stocked)
        return stocked.error_or(db::no_record);
    business::CompanySettings company = company_settings();
    business::ArticleCode code;
    code.assign_cut(goods.article);
    row = article_work_row(company, code, *stocked, document.agent_code, false);
    // The pricing call's own result is dropped; a failed read during pricing is caught through
    // this object on the line after.
    Reads reads;
    (void)price_row_in_context(company, row, *stocked, context, reads);
    TRY(reads.error());
    // compute_work_row takes the row as it stands, so the quantity has to be in it by now.
    row.line.quantity = Quantity(goods.quantity, 0);
    compute_work_row(company, row, document.general_discount.view());
    return 0;
}

// The whole units of a quantity: the demo's quantities have no fraction.
int64_t whole_units(const Quantity& quantity)
{
    // Cuts the text at the decimal comma, so "12,50" gives 12. Without a comma, find returns npos
    // and the whole text is read.
    std::string text = quantity.text();
    return std::stoll(text.substr(0, text.find(',')));
}

// The reference of an invoice's open item: two digits of the year, then the document number. An
// invoice of 2026 whose number text is "15" gives "2615", and one of 2005 begins with "05". The
// credit note and the payment both build it here from the stored invoice, so they name the same
// item.
std::string item_reference(const FiscalDocument& document)
{
    int year = document.date.date().year % 100;
    return std::string{char('0' + year / 10), char('0' + year % 10)} + document_number_text(document);
}

// sales_, papers_ and made_ are parallel, one entry to a sale. The steps capture `this`, and three
// lists point into articles_, so an object must stay where it is while it runs.
class Sales
{
public:
    Sales(int year, DayNumber until) : until_(until), articles_(sold_articles())
    {
        DemoYear drawn = demo_year(year, until);
        postings_ = std::move(drawn.postings);
        sales_ = std::move(drawn.sales);
        // Sorts the stocked articles by how they are picked: by lot first, whatever else they are,
        // then tools, then the rest. What is not stocked enters no list and so can't be drawn;
        // goods_of adds the fitting hours by itself.
        for (const SoldArticle& article : articles_)
            if (article.stocked)
                (article.lots ? paints_ : article.tool ? tools_ : fasteners_).push_back(&article);
        papers_.assign(sales_.size(), Paper::invoice);
        made_.resize(sales_.size());
        // The last two invoices wait for their confirmation, and every other
        // sale of the last three weeks went out on a note still to invoice.
        int unconfirmed = 0;
        // Walks from the latest sale back, as sales_ is in date order; the test before the
        // decrement keeps an empty list from wrapping round. With ten sales, 9 and 8 wait for
        // confirmation, then 6, 4 and so on become notes while they are recent enough. With
        // `until` on 1 July, a sale of 10 June still counts and one of 9 June does not.
        for (size_t n = sales_.size(); n-- > 0;) {
            if (unconfirmed < 2) {
                papers_[n] = Paper::unconfirmed_invoice;
                ++unconfirmed;
            } else if (sales_[n].date.plus_days(21) >= until_ && n % 2 == 0)
                papers_[n] = Paper::note_to_be_invoiced;
        }
    }

    // The year's postings and sales, day by day.
    Result run()
    {
        // The postings are moved out of the object, so run() is good for a single call.
        std::vector<DemoPosting> steps = std::move(postings_);
        for (size_t n = 0; n < sales_.size(); ++n) {
            const DemoSale& sale = sales_[n];
            steps.push_back({sale.date, "sale to " + sale.customer, [this, n] { return sell(n); }});
            // Sales on a note or an unconfirmed invoice get no return and no payment, even if the
            // draw gave them one.
            if (papers_[n] != Paper::invoice)
                continue;
            if (sale.returned_cents > 0)
                steps.push_back(
                    {sale.returned_on, "return from " + sale.customer, [this, n] { return take_back(n); }});
            if (sale.paid_on)
                steps.push_back(
                    {*sale.paid_on, "payment from " + sale.customer, [this, n] { return collect(n); }});
        }
        // The sort must be stable: on equal dates the steps keep the sequence they were added in.
        // The other postings of a day come first, and a sale comes before its own return and that
        // before its payment, so made_[n] is filled when they read it.
        std::stable_sort(steps.begin(), steps.end(),
                         [](const DemoPosting& a, const DemoPosting& b) { return a.date < b.date; });
        for (const DemoPosting& step : steps)
            if (Result made = step.post(); failed(made)) {
                // The steps already carried out are not taken back here; the message says which
                // one stopped the year.
                CalendarDate d = step.date.date();
                std::fprintf(stderr, "velto-demo: %s of %02d/%02d/%d was refused, error %d\n",
                             step.what.c_str(), d.day, d.month, d.year, int(made));
                return made;
            }
        // Comes last because it repeats the goods and the customer of the last sale that went out.
        return open_orders();
    }

private:
    // What a sale left behind for its later steps. Empty rows mean that it did not go out, and
    // then its return and payment do nothing; `returned` stays zero until a credit note is saved.
    struct Made
    {
        FiscalDocument invoice{};
        std::vector<FiscalDocumentRow> rows;
        AmountPair returned{};
    };

    // Goods about worth the sale, in whole quantities at their price, as a shop's counter sells them: a few
    // tools at a time, boxes of screws by the dozen. The firm sells what it has: of a few articles drawn,
    // the first whose stock covers the row, else as much as the best stocked one still has.
    std::vector<Goods> goods_of(const DemoSale& sale, const FixedText<2>& warehouse)
    {
        // Counts the drawn rows; the fitting hours may add one more after them.
        constexpr size_t most_rows = 8;
        std::vector<Goods> goods;
        int64_t left_cents = sale.goods_cents;
        while (left_cents > 0 && goods.size() < most_rows) {
            // Up to eight draws for each row. An article already on the document uses up a draw,
            // so no article is drawn onto two rows.
            std::optional<Goods> best;
            int64_t best_cents = 0;
            for (int tries = 0; tries < 8; ++tries) {
                const SoldArticle* article = drawn_article(random_());
                if (std::any_of(goods.begin(), goods.end(),
                                [&](const Goods& g) { return g.article == article->code; }))
                    continue;
                int64_t price = article->price_cents;
                // Half a price is added so that the division rounds to the nearest unit: 10000
                // cents left at 1500 each give 10750 / 1500 = 7. The row is then worth 10500, the
                // rest falls to -500 and the loop ends. The price must not be zero.
                int64_t wanted =
                    std::clamp<int64_t>((left_cents + price / 2) / price, 1, article->tool ? 12 : 40);
                int64_t left = std::min(wanted, in_stock(article->code, warehouse));
                // Draws are compared by their worth in cents, not by units. The first one is kept
                // even with nothing in stock, which is why the quantity is tested after the loop.
                if (!best || left * price > best_cents)
                    best = Goods{article->code, left}, best_cents = left * price;
                if (left == wanted)
                    break;
            }
            // No candidate when every draw hit an article already on the document, and a zero
            // quantity when the stock had nothing to give. The sale then goes out for less than
            // was drawn.
            if (!best || best->quantity == 0)
                break;
            goods.push_back(*best);
            left_cents -= best_cents;
        }
        // One sale in three takes tins of paint, from the oldest lots, while they last.
        if (!goods.empty() && paint_random_() % 3 == 0) {
            // The remainder needs at least one paint among the sold articles.
            const SoldArticle* paint = paints_[paint_random_() % paints_.size()];
            // The paint takes the place of the first row and is sized to an even share of the
            // goods' worth: 60000 cents over 4 rows at 2500 a tin give 6 tins.
            int64_t tins =
                std::clamp<int64_t>(sale.goods_cents / int64_t(goods.size()) / paint->price_cents, 1, 12);
            // All the tins or none: if the lots hold fewer, the row keeps the goods drawn before,
            // so take_from_lots can cover a paint row in full.
            if (tins_left(paint->code) >= tins)
                goods.front() = {paint->code, tins};
        }
        // 1750 is half of 3500, so this rounds to the nearest: 10000 cents give 3, and small sums
        // still give 1. The row is added even when no goods were found, so a sale of work alone
        // goes out.
        if (sale.services_cents > 0)
            goods.push_back({fitting_article, std::max<int64_t>(1, (sale.services_cents + 1750) / 3500)});
        return goods;
    }

    // Five rows in nine are of a tool, as the goods bought are: drawn evenly among the
    // articles, nearly every row would be of one of the many sizes of screws.
    const SoldArticle* drawn_article(uint32_t draw) const
    {
        // One random number makes both choices: the remainder by 9 picks the list and the quotient
        // picks the article. A draw of 100 has remainder 1, a tool, and quotient 11, which among 8
        // tools is index 3. Neither list may be empty.
        const std::vector<const SoldArticle*>& from = draw % 9 < 5 ? tools_ : fasteners_;
        return from[draw / 9 % from.size()];
    }

    // The whole units the article has in the warehouse.
    static int64_t in_stock(const std::string& code, const FixedText<2>& warehouse)
    {
        // Asked again at every draw and not kept here, because each sale before has changed the
        // stock. An unknown article counts as none in stock.
        std::optional<Article> article = read_article_in(code, warehouse);
        if (!article)
            return 0;
        business::ArticleCode key;
        key.assign_cut(code);
        return whole_units(article_work_row(company_settings(), key, *article, {}, false).stock);
    }

    // The tins the paint's lots still hold.
    static int64_t tins_left(const std::string& paint)
    {
        // Each lot is cut to whole units before adding, just as take_from_lots does, so the two
        // agree on what can be taken.
        int64_t left = 0;
        for (const Lot& lot : lots_of(paint))
            left += whole_units(lot.stock_quantity);
        return left;
    }
    static std::vector<Lot> lots_of(const std::string& paint)
    {
        std::vector<Lot> lots;
        FixedText<16> code;
        code.assign_cut(paint);
        (void)db::each<Lot>(Lot::by_article_code_lot_code.number, db::key_bytes(code.stored()),
                            [&](const Lot& lot) {
                                // The index runs by article and then by lot code, so the first lot
                                // of another article ends the reading. The lots come back in lot
                                // code order, on which taking the oldest first relies.
                                if (lot.article_code != code)
                                    return false;
                                lots.push_back(lot);
                                return true;
                            });
        return lots;
    }
    // The row's tins taken from the paint's lots, oldest first (the lots are named by the day they were
    // made).
    static void take_from_lots(const Goods& goods, LotList& taken)
    {
        // Counts down what is still to be found: for 7 tins and lots of 5 and 4, the first gives 5
        // and the second 2. If the lots run out, `taken` covers less than the row, and the check
        // of the rows' lots in save() comes after.
        int64_t wanted = goods.quantity;
        for (const Lot& lot : lots_of(goods.article)) {
            int64_t tins = std::min(wanted, whole_units(lot.stock_quantity));
            // An emptied lot is passed over, so no entry of zero tins is made.
            if (tins <= 0)
                continue;
            LotEntry entry;
            entry.lot_id = lot.header.id;
            entry.code = lot.lot_code;
            entry.production_date = lot.production_date;
            entry.expiry_date = lot.expiry_date;
            entry.quantity = entry.current_quantity = Quantity(tins, 0);
            taken.push_back(entry);
            if ((wanted -= tins) == 0)
                return;
        }
    }

    // The header of a new document of the type for the customer, as the card fills it.
    Result header(const char* type_code, const std::string& customer, DayNumber date,
                  FiscalDocument& document, RowPricingContext& context)
    {
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, type_code);
        db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, customer);
        // A failed read of the type is told before one of the party; when neither failed but one
        // is missing, the answer is db::no_record.
        if (!type || !party)
            return failed(type.error) ? type.error : failed(party.error) ? party.error : db::no_record;
        Header page{};
        page.type_code = type->code;
        page.number = next_number_of_type(*type);
        page.suffix = type->suffix;
        page.date = page.transport_start_date = date;
        page.customer_code = party->code;
        page.credit_status = Header::CreditStatus::within_credit;
        // These calls work on the page as filled so far, so the type, the customer, the charges
        // and the total have to keep this order.
        TRY(take_type_causals(page, *type));
        take_customer(page, *party);
        TRY(update_collection_charges(page));
        update_expenses_total(page);
        document = cleared_record<FiscalDocument>();
        // Copies the fields that page and document share by tag. Those set below follow the copy,
        // so that it can't overwrite them.
        copy_by_tag(page, document);
        document.type_code = type->code;
        document.kind = static_cast<Kind>(type->kind);
        document.transport_by = transport_shown(page);
        document.zone_code = party->zone_code;
        document.customer_group_code = party->group_code;
        // Built from the finished document, since the price list, currency and agent are there
        // only after the customer was taken.
        context = {};
        context.price_list_number = document.price_list_number;
        context.currency_code = document.currency_code;
        context.customer_code = document.customer_code;
        context.agent_code = document.agent_code;
        context.forced_vat_code = party->vat_code;
        CustomerClass customer_class = customer_discount_class(customer);
        TRY(customer_class.error);
        context.customer_has_class = customer_class.has_class();
        // The document's own date stands for today, so pricing does not depend on the day the demo
        // is made.
        context.today = date;
        return 0;
    }

    // The document saved through the archive's rules, as the card saves it, and confirmed when asked.
    Result save(FiscalDocument& document, const RowPricingContext& context, const std::vector<Goods>& goods,
                int32_t order_id, bool confirm, std::vector<FiscalDocumentRow>& rows)
    {
        // goods, work, lots and later rows go by the same index; adding or dropping a row in one
        // of them alone would pair tins and order rows with the wrong article.
        std::vector<DocWorkRow> work;
        for (const Goods& one : goods)
            TRY(article_row(document, context, one, work.emplace_back()));
        DocumentLots lots;
        DocumentLotTerms terms = document_lot_terms(document);
        for (size_t n = 0; n < work.size(); ++n) {
            if (work[n].lot_kind == 2 && document_keeps_lots(terms))
                take_from_lots(goods[n], lots.at(n));
            mark_document_row_lots(work[n], terms, lots.at(n));
        }
        // Both checks come before the transaction, so a document they refuse writes nothing.
        TRY(check_document_rows_lots(work, terms));
        TRY(check_document_rows(work, document.kind));
        business::CompanySettings company = company_settings();
        rows = stored_rows_of(company, work, document.general_discount.view());
        if (order_id > 0)
            for (size_t n = 0; n < rows.size(); ++n) {
                // take_order wrote its rows from the same goods and in the same sequence, so row 0
                // here fulfils order row 1. An order id of 0 means no order, as for credit notes.
                rows[n].order_id = order_id;
                rows[n].order_row_number = static_cast<int16_t>(n + 1);
            }
        // Worked out once the rows are final, and used twice: stored in the document, and handed
        // to the confirmation as its figures.
        DocumentMoney money = compute_document_money(document, rows, false);
        store_document_money(document, money);
        // The lots go with the document, in its save's own transaction.
        db::Transaction transaction;
        TRY(transaction.status());
        // The id returned by add_card is what the lots are saved under, so the card has to go
        // first.
        DocumentCard card{document, rows};
        Result id = db::add_card(card);
        if (failed(id))
            return id;
        TRY(lots.save(id, work, terms, true));
        TRY(transaction.commit());
        // Runs after the commit, so a refused confirmation leaves the document stored but
        // unconfirmed, and run() stops there.
        if (confirm)
            TRY(confirm_fiscal_document_unattended({id, figures_of(money)}));
        // Read back because saving and confirming change the stored record; later steps need its
        // final number and total.
        db::Found<FiscalDocument> stored = db::find_by_id<FiscalDocument>(id);
        if (!stored)
            return failed(stored.error) ? stored.error : db::no_record;
        document = *stored;
        return 0;
    }

    // The paper decides the type, the flag and the confirmation: a note is confirmed but marked to
    // be invoiced, and an unconfirmed invoice is saved and left at that.
    Result sell(size_t n)
    {
        const DemoSale& sale = sales_[n];
        Paper paper = papers_[n];
        FiscalDocument document;
        RowPricingContext context;
        const char* type = paper == Paper::note_to_be_invoiced ? delivery_note_type : invoice_type;
        TRY(header(type, sale.customer, sale.date, document, context));
        if (paper == Paper::note_to_be_invoiced)
            document.to_be_invoiced = YesNo::yes;
        std::vector<Goods> goods = goods_of(sale, document.exit_warehouse_code);
        if (goods.empty())
            return 0; // nothing of it in stock: the sale is lost
        // Every fourth order asked for more than went, and stays open for the rest.
        int32_t order = 0;
        // The order comes before the document, which needs its id. orders_ is raised in the call
        // itself, so take_order already numbers with the new value; orders 4, 8, 12 ask for more
        // than goes out. A lost sale has returned above and uses up no number.
        TRY(take_order(document, goods, ++orders_ % 4 == 0, sale.date.plus_days(-3), order));
        Made& made = made_[n];
        TRY(save(document, context, goods, order, paper != Paper::unconfirmed_invoice, made.rows));
        made.invoice = document;
        last_goods_ = goods;
        last_customer_ = sale.customer;
        return 0;
    }

    // Part of the invoice's first goods came back: a credit note against its open item.
    Result take_back(size_t n)
    {
        const DemoSale& sale = sales_[n];
        Made& made = made_[n];
        if (made.rows.empty())
            return 0;
        // The first row may be a paint that replaced the drawn goods, or the fitting hours when
        // there were no goods; neither is returned.
        const FiscalDocumentRow& first = made.rows.front();
        std::string article(first.article_code.view());
        if (article == fitting_article || first.article_code.view().starts_with("SM"))
            return 0; // the paints never come back
        int64_t price = 0;
        for (const SoldArticle& sold : articles_)
            if (sold.code == article)
                price = sold.price_cents;
        int64_t went = whole_units(first.quantity);
        // 5000 cents returned at a price of 1500 give 3 units, at least 1 and at most what went
        // out. An article not in the list counts as 1.
        int64_t back = std::clamp<int64_t>(price > 0 ? sale.returned_cents / price : 1, 1, went);
        FiscalDocument note;
        RowPricingContext context;
        TRY(header(credit_note_type, sale.customer, sale.returned_on, note, context));
        note.open_item_reference.assign_cut(item_reference(made.invoice));
        std::vector<FiscalDocumentRow> rows;
        TRY(save(note, context, {{article, back}}, 0, true, rows));
        // The total of the note as stored after its confirmation, which collect() takes off the
        // payment.
        made.returned = note.total;
        return 0;
    }

    // The customer pays the invoice, less what came back, into the bank; the
    // bills it was sent on are then paid too.
    Result collect(size_t n)
    {
        const DemoSale& sale = sales_[n];
        const Made& made = made_[n];
        if (made.rows.empty())
            return 0;
        // An invoice of 1220,00 with 122,00 returned leaves 1098,00. If the goods come back after
        // the payment, nothing is taken off here yet. run() adds this step only when paid_on is
        // set.
        Amount due = made.invoice.total.euro - made.returned.euro;
        db::CardOf<GeneralEntryHeader, GeneralEntryRow> card;
        card.variant = 1;
        card.master.kind = 1;
        card.master.registration_date = *sale.paid_on;
        card.master.causal_code.assign_cut("INC");
        GeneralEntryRow row;
        row.debit_account.assign_cut(bank_account);
        row.credit_account.assign_cut(sale.customer);
        // One amount on both sides, so the single row balances: the bank is debited and the
        // customer credited.
        row.debit_amount = row.credit_amount = due;
        row.open_item_reference.assign_cut(item_reference(made.invoice));
        card.rows.push_back(row);
        Result posted = db::add_card(card);
        if (failed(posted))
            return posted;
        return bills_paid(made.invoice, *sale.paid_on);
    }

    // Bills are matched by customer, number and date of their first document. An invoice without
    // bills finds none, and that is a success.
    static Result bills_paid(const FiscalDocument& invoice, DayNumber paid_on)
    {
        std::string number = document_number_text(invoice);
        std::vector<Bill> paid;
        // The matching bills are gathered first and written afterwards, so the index is not
        // changed while it is being read.
        TRY(db::each<Bill>(Bill::by_due_date.number, {}, [&](const Bill& bill) {
            if (bill.customer_code == invoice.customer_code &&
                bill.documents[0].document_number.view() == number &&
                bill.documents[0].document_date == invoice.date)
                paid.push_back(bill);
        }));
        for (Bill& bill : paid) {
            for (Bill::Flags flag : {Bill::Flags::issued, Bill::Flags::presented, Bill::Flags::paid})
                bill.flags.set(flag);
            bill.journal_date = paid_on;
            db::CardOf<Bill> card{bill};
            Result written = db::update_card(card, bill.header.id);
            if (failed(written))
                return written;
        }
        return 0;
    }

    // The customer's order of the goods, three days before they went, written through the archive's rules.
    Result take_order(const FiscalDocument& document, const std::vector<Goods>& goods, bool more_than_went,
                      DayNumber ordered_on, int32_t& id)
    {
        db::CardOf<CustomerOrder, CustomerOrderRow> order;
        CustomerOrder& o = order.master;
        // The defaults go in first, so that they don't undo the fields set below.
        o.apply_defaults();
        o.type_code.assign_cut("09");
        o.document_type_code = document.type_code;
        // The caller raises orders_ before calling; otherwise two orders would carry the same
        // number.
        o.number = orders_;
        o.date = ordered_on;
        o.delivery_date = document.date;
        o.customer_code = o.destination_code = document.customer_code;
        o.party_name = o.destination_name = document.party_name;
        o.party_address = o.destination_address = document.party_address;
        o.party_town = o.destination_town = document.party_town;
        o.party_postcode = o.destination_postcode = document.party_postcode;
        o.party_province = o.destination_province = document.party_province;
        o.party_vat_number = document.party_vat_number;
        o.payment_terms_code = document.payment_terms_code;
        o.warehouse_causal_code = document.warehouse_causal_code;
        o.exit_warehouse_code = document.exit_warehouse_code;
        o.exit_depot_code = document.exit_depot_code;
        o.fulfilment_kind = CustomerOrder::FulfilmentKind::fiscal_document;
        o.flags.set(CustomerOrder::Flags::confirmed);
        for (const Goods& one : goods) {
            std::optional<Article> article = read_article_in(one.article, document.exit_warehouse_code);
            if (!article)
                return db::no_record;
            CustomerOrderRow row{};
            row.apply_defaults();
            row.article_code = article->code;
            row.description = article->description;
            row.unit = article->unit;
            // On such an order a row of 5 asks for 7, and 2 stay open once the sale has gone out.
            int64_t wanted = one.quantity + (more_than_went ? 2 : 0);
            row.quantity = row.fiscal_quantity = Quantity(wanted, 0);
            row.vat_code = article->vat_code;
            // The article's own sale price, not the one worked out for the customer on the
            // document.
            row.unit_price = row.net_unit_price = row.fiscal_unit_price = article->sale_price;
            row.delivery_date = document.date;
            order.rows.push_back(row);
        }
        Result added = db::add_card(order);
        if (failed(added))
            return added;
        id = added;
        return 0;
    }

    // Two orders taken in the last days, of the last sale's goods, still to go out.
    Result open_orders()
    {
        if (last_goods_.empty())
            return 0;
        FiscalDocument document;
        RowPricingContext context;
        // This document is not saved; it only lends the order its customer, terms and warehouse.
        TRY(header(invoice_type, last_customer_, until_, document, context));
        for (int n = 0; n < 2; ++n) {
            int32_t id = 0;
            ++orders_;
            TRY(take_order(document, last_goods_, false, until_, id));
        }
        return 0;
    }

    DayNumber until_;
    std::vector<DemoPosting> postings_;
    std::vector<DemoSale> sales_;
    std::vector<Paper> papers_;
    std::vector<Made> made_;
    // tools_, fasteners_ and paints_ point into this vector, so it must not grow or be reassigned
    // after the constructor.
    std::vector<SoldArticle> articles_;
    std::vector<const SoldArticle*> tools_, fasteners_; // what is sold from the stock, not by lot
    std::vector<const SoldArticle*> paints_;
    // A fixed seed, and the standard fixes this generator's sequence, so the draws repeat from run
    // to run.
    std::mt19937 random_{20260102};
    std::mt19937 paint_random_{20261231}; // apart, so that the other goods stay as they are
    // Both the count of orders taken and the number of the latest one.
    int32_t orders_ = 0;
    std::vector<Goods> last_goods_;
    std::string last_customer_;
};

} // namespace

Result post_demo_year(int year, DayNumber until)
{
    Sales sales(year, until);
    return sales.run();
}

Result post_in_demo_archive(const std::string& path, DayNumber until)
{
    FileSpec archive;
    TRY(FAPathToFileSpec(&archive, path, true));
    TRY(open_archive(false, &archive));
    // The year comes from `until`, so the archive must have been made for that same year.
    Result sold = post_demo_year(until.date().year, until);
    // Unloads even when the posting failed; that earlier error is then the one returned.
    Result unloaded = unload_archive();
    return failed(sold) ? sold : unloaded;
}

} // namespace velto::demo
