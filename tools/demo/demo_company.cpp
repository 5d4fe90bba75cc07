/*
 * Builds the demonstration firm's archive and draws its year of business from a fixed random seed.
 * make_demo_archive creates the archive file and has play fill it: banks come before the parties
 * that name them, then assets, articles, agreements and the stock movements of the goods traded.
 * Class Year plays the twelve months into three lists: postings held as callables, goods documents
 * and sales. play uses just the goods; demo_year draws the year again for the postings and sales,
 * which its caller posts later. The two agree only when given the same year and last day, since
 * they share no state but the seed.
 */
#include "tools/demo/demo_company.h"

#include "business/tax_ids.h"
#include "database/archive_desc.h"
#include "database/cards.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "database/server.h"
#include "database/vdx.h"
#include "platform/core/text.h"
#include "records/accounting_causal.h"
#include "records/archive_catalog.h"
#include "records/bank.h"
#include "records/common_data.h"
#include "records/company.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "records/system_status.h"
#include "resources/shell/lists.h"
#include "tools/demo/demo_warehouse.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

namespace velto::demo {
namespace {

// Accounts of the starter chart.
constexpr const char* bank = "03.02.001";
constexpr const char* cash = "03.01.001";
constexpr const char* goods_sold = "08.01.001";
constexpr const char* counter_sales = "08.01.003";
constexpr const char* goods_bought = "07.01.001";
constexpr const char* consumables = "07.01.003";
constexpr const char* freight = "07.02.001";
constexpr const char* electricity = "07.02.002";
constexpr const char* telephone = "07.02.003";
constexpr const char* consultancy = "07.02.004";
constexpr const char* rent = "07.02.006";
constexpr const char* wages = "07.03.001";
constexpr const char* social_charges = "07.03.002";
constexpr const char* wages_due = "05.04.002";
constexpr const char* charges_due = "05.04.003";

// A row of the two tables below. The texts are UTF-8 and go through windows_text before they reach
// a record.
struct Party
{
    const char* code;
    const char* name; // UTF-8
    const char* address;
    const char* town;
    const char* postcode;
    const char* province;
    // Its first two letters decide how the party is paid or collected (by_transfer,
    // by_bank_receipt, by_bank), and a "60" anywhere in it makes a customer's sales wait 60 days
    // in sales().
    const char* payment_terms;
};

// sales() draws customers by their position here, and VAT numbers and bank accounts follow the
// running serial, so adding or moving a row changes the whole drawn year.
const Party customers[] = {
    {"C00001", "Edilnord Costruzioni Srl", "Via dell'Industria 14", "Verona", "37135", "VR", "RB3060FM"},
    {"C00002", "Impianti Berici Snc", "Viale Trento 88", "Vicenza", "36100", "VI", "RB60FM"},
    {"C00003", "Falegnameria Colli Euganei", "Via Roma 3", "Este", "35042", "PD", "RD30"},
    {"C00004", "Termoidraulica Garda Srl", "Via Gardesana 201", "Bardolino", "37011", "VR", "BB60"},
    {"C00005", "Comune di Valdadige", "Piazza Municipio 1", "Dolcè", "37020", "VR", "BB30"},
    {"C00006", "Serramenti Lessinia Srl", "Via Monte Baldo 7", "Grezzana", "37023", "VR", "RB3060FM"},
    {"C00007", "Agricola Le Tese Ss", "Località Tese 2", "Sona", "37060", "VR", "RD30"},
    {"C00008", "Manutenzioni Scaligere Srl", "Corso Milano 120", "Verona", "37138", "VR", "BB3060"},
    {"C00009", "Ristrutturazioni Po Srl", "Via Argine 45", "Legnago", "37045", "VR", "RB60FM"},
    {"C00010", "Officina Meccanica Adriatica", "Via del Porto 9", "Chioggia", "30015", "VE", "RD60"},
    {"C00011", "Condominio Le Betulle", "Via Betulle 12", "Villafranca di Verona", "37069", "VR", "RD30"},
    {"C00012", "Elettrica Valpolicella Snc", "Via Valpolicella 60", "Negrar", "37024", "VR", "RB30FM"},
};

// purchases() and monthly_costs() pick suppliers by index: 0 to 2 for goods, 3 for electricity, 4
// for the rent, 5 for the accountant. Keep the order, or change those indexes with it.
const Party suppliers[] = {
    {"F00001", "Utensileria Lombarda Spa", "Via Emilia 300", "Lodi", "26900", "LO", "BB60"},
    {"F00002", "Viterie Riunite Srl", "Via Pastrengo 15", "Brescia", "25126", "BS", "RB3060FM"},
    {"F00003", "Vernici Padane Srl", "Strada Provinciale 11", "Cremona", "26100", "CR", "BB30"},
    {"F00004", "Energia Veneta Spa", "Piazzale Stazione 2", "Padova", "35131", "PD", "RD"},
    {"F00005", "Immobiliare San Zeno Srl", "Piazza San Zeno 4", "Verona", "37123", "VR", "BB"},
    {"F00006", "Studio Contabile Ferri", "Via Mazzini 30", "Verona", "37121", "VR", "BB30"},
};

// An 11-digit VAT number with a right check digit, different for each serial.
std::string vat_number_for(int serial)
{
    // Seven digits from the serial, the fixed 023, the check digit and the final zero fill the
    // twelve places. The remainder by 800000 holds the first part between 1200000 and 1999999, so
    // it stays seven digits wide.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%07d023", 1200000 + serial * 7919 % 800000);
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int digit = digits[i] - '0';
        // Digits at even indexes count as they are, those at odd ones doubled, less 9 when that
        // passes 9. Serial 1 gives 1207919023: 21 from the even places and 17 from the odd ones
        // make 38.
        sum += i % 2 == 0 ? digit : (digit * 2 > 9 ? digit * 2 - 9 : digit * 2);
    }
    // What is missing to the next ten: 38 gives 2, so serial 1 ends as 12079190232. The outer
    // remainder turns a 10 into 0 when the sum is already a multiple of ten.
    digits[10] = char('0' + (10 - sum % 10) % 10);
    digits[11] = 0;
    return digits;
}

// VAT in whole cents, half a cent going up, for amounts not below zero: 1025 cents at 22 make
// 22550, plus 50 is 22600, so 226.
int64_t vat_of(int64_t taxable_cents, int rate)
{
    return (taxable_cents * rate + 50) / 100;
}

// The rate in percent; a code other than "4" and "10" counts as 22, which is how the van fuel's
// "22A" gets its rate.
int rate_of(const std::string& vat_code)
{
    return vat_code == "4" ? 4 : vat_code == "10" ? 10 : 22;
}

// Tests the prefix alone, so the bare "BB" of the landlord counts as well as "BB30" and "BB3060".
bool by_transfer(const Party& party)
{
    return std::string_view(party.payment_terms).starts_with("BB");
}

bool by_bank_receipt(const Party& party)
{
    return std::string_view(party.payment_terms).starts_with("RB");
}

// Wider than the two tests above, as "RD" terms also pass; add_parties gives a bank account to the
// parties it accepts.
bool by_bank(const Party& party)
{
    return by_transfer(party) || by_bank_receipt(party) ||
           std::string_view(party.payment_terms).starts_with("RD");
}

// Draws one year from a fixed seed. The sequence of pick() calls is the year: a draw added,
// removed or moved changes what comes after it, so new variety belongs after the existing draws if
// the rest is to stay.
class Year
{
public:
    Year(int year, DayNumber until) : year_(year), until_(until), bank_month_start_(bank_month_start(until))
    {}

    // Plays all twelve months whatever the last day is and only then drops what falls after it, so
    // a different last day leaves the draws alone. Call it once: it moves events_ out, and a
    // second call would add to the goods and sales already there. Until it has run, sales() and
    // goods() are empty.
    std::vector<DemoPosting> events()
    {
        opening();
        for (int month = 1; month <= 12; ++month) {
            sales(month);
            purchases(month);
            counter_takings(month);
            monthly_costs(month);
        }
        // Stable, so postings of the same day keep the order they were added in: the opening entry
        // stays ahead of the rent invoice, also dated 1 January.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const DemoPosting& a, const DemoPosting& b) { return a.date < b.date; });
        std::erase_if(events_, [&](const DemoPosting& e) { return e.date > until_; });
        std::erase_if(goods_, [&](const GoodsDocument& g) { return g.date > until_; });
        std::erase_if(sales_, [&](const DemoSale& s) { return s.date > until_; });
        // A sale made in time may have a return or a payment still to come on the last day; the
        // sale stays and just that part is taken off.
        for (DemoSale& sale : sales_) {
            if (sale.returned_cents > 0 && sale.returned_on > until_)
                sale.returned_cents = 0;
            if (sale.paid_on && *sale.paid_on > until_)
                sale.paid_on.reset();
        }
        return std::move(events_);
    }
    const std::vector<DemoSale>& sales() const { return sales_; }
    // The goods bought and sold up to the last day played, as the invoices carry them.
    const std::vector<GoodsDocument>& goods() const { return goods_; }

private:
    // Both ends are included: pick(8, 12) is 8 plus a remainder by 5. The plain remainder is used
    // with mt19937, whose sequence the C++ standard fixes, whereas the standard distributions may
    // differ between libraries. high must not be below low.
    int pick(int low, int high) { return low + int(random_() % unsigned(high - low + 1)); }

    // A day past the month's end becomes its last day: day(31, 6) is 30 June. The month itself is
    // not adjusted and must be 1 to 12.
    DayNumber day(int day, int month)
    {
        int last = DayNumber::from_date(1, month, year_)->month_end().date().day;
        return DayNumber::from_date(std::min(day, last), month, year_).value();
    }

    // Writes nothing to the archive; the entry is made when the holder of the DemoPosting calls
    // post, after the list has been sorted and trimmed.
    void add(DayNumber date, std::string what, std::function<Result()> post)
    {
        events_.push_back({date, std::move(what), std::move(post)});
    }

    // The kind goes both into the card's variant and into its header and must suit the card's
    // type: 1 for general entries, 2 for VAT entries, 4 for takings.
    template <typename Card>
    static void head(Card& card, uint16_t kind, const char* causal, DayNumber date)
    {
        card.variant = static_cast<int16_t>(kind);
        card.master.kind = kind;
        card.master.registration_date = date;
        card.master.causal_code.assign_cut(causal);
    }

    struct Line
    {
        const char* account;
        int64_t taxable;
        std::string vat_code;
    };

    // A purchase invoice; returns what it totals, VAT included.
    int64_t document(const char* causal, const Party& party, DayNumber date, const std::string& number,
                     std::vector<Line> lines, const char* about)
    {
        db::CardOf<VatEntryHeader, VatEntryRow> card;
        head(card, 2, causal, date);
        card.master.party_code.assign_cut(party.code);
        card.master.document_number.assign_cut(number);
        card.master.document_date = date;
        card.master.payment_terms_code.assign_cut(party.payment_terms);
        // What the journal window proposes from the causal.
        bool purchase = std::string_view(causal) == "FA";
        // The register follows the causal: "02" for "FA", "01" for another one.
        card.master.vat_register_code.assign_cut(purchase ? "02" : "01");
        card.master.vat_management = static_cast<uint16_t>(AccountingCausal::VatManagement::normal);
        card.master.services = YesNo::no;
        card.master.variation_note = YesNo::no;
        int64_t total = 0;
        for (const Line& line : lines) {
            // Compares pointers, not text: a line counts as goods only if its account was given
            // through the named constant. The supplier's index is likewise its distance from the
            // start of the table, so party must refer to the table's own row, not to a copy.
            if (line.account == goods_sold || line.account == goods_bought)
                goods_.push_back({date, party.code, line.taxable, purchase, false,
                                  purchase ? int(&party - suppliers) : 0, number});
            VatEntryRow row;
            row.counter_account.assign_cut(line.account);
            row.taxable = euros(line.taxable);
            row.vat_code.assign_cut(line.vat_code);
            // VAT is rounded row by row and the total adds up the rounded figures. The rent's
            // 145000 cents carry 31900 of VAT, so 176900 is returned, and the payment is posted
            // for that same figure.
            int64_t vat = vat_of(line.taxable, rate_of(line.vat_code));
            row.vat = euros(vat);
            row.description.assign_cut(windows_text(about));
            card.rows.push_back(row);
            total += line.taxable + vat;
        }
        // The card is captured by value because the local one is gone when the posting runs;
        // mutable lets add_card work on that copy.
        add(date, std::string(causal) + " " + number + " " + party.code,
            [card]() mutable { return db::add_card(card); });
        return total;
    }

    // A general entry of rows "debit / credit amount", a side left as "#" when the row has one.
    void general(const char* causal, DayNumber date,
                 std::vector<std::tuple<const char*, const char*, int64_t>> rows, std::string item = {})
    {
        // Builds one card out of all the rows. Nothing here checks that debits equal credits, so
        // the caller's rows must balance, and there must be at least one, since the label reads
        // the first.
        db::CardOf<GeneralEntryHeader, GeneralEntryRow> card;
        head(card, 1, causal, date);
        for (auto [debit, credit, cents] : rows) {
            GeneralEntryRow row;
            row.debit_account.assign_cut(debit);
            row.credit_account.assign_cut(credit);
            // A row naming two accounts puts the same amount on both sides, as a supplier's
            // payment does with the supplier and the bank; a side marked "#" gets zero, leaving
            // other rows to balance it.
            row.debit_amount = euros(std::string_view(debit) == "#" ? 0 : cents);
            row.credit_amount = euros(std::string_view(credit) == "#" ? 0 : cents);
            row.open_item_reference.assign_cut(item);
            card.rows.push_back(row);
        }
        add(date, std::string(causal) + " " + std::get<0>(rows.front()),
            [card]() mutable { return db::add_card(card); });
    }

    // The reference that ties a payment to its invoice: the year's last two digits, then the
    // document number, so A7 of 2026 is "26A7".
    std::string item_of(const std::string& number) const { return std::to_string(year_ % 100) + number; }

    // A supplier paid by bank transfer is paid by the month's payment run
    // from the bank month on; the others, and earlier months, by hand.
    void pay(const Party& supplier, DayNumber date, int64_t total, const std::string& number)
    {
        // The date tested is the payment's, not the invoice's. With 15 June as the last day the
        // bank month starts on 1 May: a transfer dated 30 April is posted here, one dated 1 May is
        // left open for the payment run.
        if (by_transfer(supplier) && date >= bank_month_start_)
            return;
        general("PAG", date, {{supplier.code, bank, total}}, item_of(number));
    }

    void opening()
    {
        // Debits and credits both come to 15,330,000 cents, that is 153,300.00 euros; a figure
        // changed on one side needs its match on the other.
        DayNumber first = day(1, 1);
        general("APE", first,
                {{bank, "#", 6'850'000},
                 {cash, "#", 120'000},
                 {"02.04.001", "#", 3'800'000},
                 {"01.01.002", "#", 1'800'000},
                 {"01.01.004", "#", 360'000},
                 {"01.01.005", "#", 2'400'000},
                 {"#", "06.01.002", 720'000},
                 {"#", "06.01.004", 72'000},
                 {"#", "06.01.005", 960'000},
                 {"#", "04.01.001", 5'000'000},
                 {"#", "04.01.002", 400'000},
                 {"#", "04.01.003", 8'178'000}});
    }

    // The sales are made as documents of the firm's articles, with their payments, once the program is up:
    // here they are drawn, in the same draws as ever, so that the rest of the year stays as it was.
    void sales(int month)
    {
        // Eight to twelve sales a month, on days up to 28 so that each date exists in February
        // too.
        int count = pick(8, 12);
        std::vector<int> days;
        for (int n = 0; n < count; ++n)
            days.push_back(pick(1, 28));
        // Sorted before the customers are drawn, so that sales_ comes out in date order over the
        // year; events() sorts the postings but not this list.
        std::sort(days.begin(), days.end());
        for (int d : days) {
            const Party& customer = customers[pick(0, int(std::size(customers)) - 1)];
            DemoSale sale{.date = day(d, month), .customer = customer.code};
            sale.goods_cents = pick(180, 4200) * 100 + pick(0, 99);
            if (pick(0, 3) == 0)
                sale.services_cents = pick(60, 480) * 100;
            // The goods and services drawn above are thrown away for this customer, but their
            // draws have been made; the services are then drawn anew, between 200 and 900 euros.
            if (std::string_view(customer.code) == "C00011") { // repairs in a dwelling
                sale.goods_cents = 0;
                sale.services_cents = pick(200, 900) * 100;
            }
            // About one sale in fifteen has a return. At most 150 euros come back, less than the
            // smallest sale of 180.
            if (pick(0, 14) == 0) {
                sale.returned_cents = pick(20, 150) * 100;
                sale.returned_on = sale.date.plus_days(pick(3, 12));
            }
            // "60" anywhere in the terms means 60 days, so "RB3060FM" waits 60 and not 30.
            int wait =
                std::string_view(customer.payment_terms).find("60") != std::string_view::npos ? 60 : 30;
            bool late = pick(0, 9) == 0; // one in ten pays late, after the year
            if (!late) {
                // Drawn before the test on bank receipts, so a sale left without a payment date
                // uses up the same draws as one that has it. Here the sale's own date is compared
                // with the bank month, unlike in pay(), which looks at the payment's.
                DayNumber paid = sale.date.plus_days(wait + pick(0, 10));
                // The bank month's bank receipts are collected through their bills.
                if (!by_bank_receipt(customer) || sale.date < bank_month_start_)
                    sale.paid_on = paid;
            }
            sales_.push_back(sale);
        }
    }

    void purchases(int month)
    {
        // One purchase that may occur in a month: supplier is an index into suppliers, low and
        // high are whole euros, turned into cents when drawn.
        struct Buy
        {
            int supplier;
            const char* account;
            int low, high;
            const char* vat_code;
            const char* about;
        };
        const Buy buys[] = {
            {0, goods_bought, 2000, 9000, "22", "Utensili"},
            {1, goods_bought, 1000, 5000, "22", "Viteria e bulloneria"},
            {2, goods_bought, 800, 3000, "22", "Vernici e solventi"},
            {0, freight, 80, 240, "22", "Trasporto merci"},
            {2, consumables, 40, 160, "22A", "Carburante furgone"},
        };
        for (const Buy& buy : buys) {
            // Goods are bought each month, the rest about every other month. The account is tested
            // first, so goods rows make no draw here; swapping the two tests would shift the whole
            // year.
            if (buy.account != goods_bought && pick(0, 1) == 0)
                continue;
            const Party& supplier = suppliers[buy.supplier];
            DayNumber date = day(pick(2, 27), month);
            // The counter runs on across the letters A, E, L and P, so no two purchase documents
            // of the year share a number even without the letter.
            std::string number = "A" + std::to_string(++purchase_number_);
            int64_t total = document("FA", supplier, date, number,
                                     {{buy.account, pick(buy.low, buy.high) * 100, buy.vat_code}}, buy.about);
            pay(supplier, date.plus_days(pick(30, 62)), total, number);
        }
        // Electricity comes in even months and is posted as paid twenty days later without pay(),
        // which would not hold it back either: this supplier's terms are not by transfer.
        if (month % 2 == 0) {
            std::string number = "E" + std::to_string(++purchase_number_);
            DayNumber date = day(10, month);
            int64_t total =
                document("FA", suppliers[3], date, number, {{electricity, pick(380, 620) * 100, "22"}},
                         "Energia elettrica bimestre");
            general("PAG", date.plus_days(20), {{suppliers[3].code, bank, total}}, item_of(number));
        }
    }

    void counter_takings(int month)
    {
        for (int saturday = 1; saturday <= 31; ++saturday) {
            // Empty for a day the month does not have, such as 30 February, which the next test
            // skips.
            auto date = DayNumber::from_date(saturday, month, year_);
            if (!date || date->weekday() != 6)
                continue;
            db::CardOf<TakingsEntryHeader, TakingsEntryRow> card;
            head(card, 4, "COR", *date);
            TakingsEntryRow row;
            row.counter_account.assign_cut(counter_sales);
            int64_t gross = pick(450, 1600) * 100 + pick(0, 99);
            row.takings = euros(gross);
            row.vat_code.assign_cut("22");
            card.rows.push_back(row);
            add(*date, "COR", [card]() mutable { return db::add_card(card); });
            // Two days later the takings go to the bank in multiples of 50 euros and the rest
            // stays in cash: of 123456 cents, 120000 are paid in and 3456 remain. The smallest
            // takings are 450 euros, so the entry is never zero.
            general("GIRO", date->plus_days(2), {{bank, cash, gross - gross % 5000}});
        }
    }

    void monthly_costs(int month)
    {
        // The rent is invoiced on the 1st and paid on the 5th. The landlord is paid by transfer,
        // so from the bank month on pay() posts nothing and the invoice waits for the payment run.
        std::string number = "L" + std::to_string(++purchase_number_);
        DayNumber first = day(1, month);
        int64_t total =
            document("FA", suppliers[4], first, number, {{rent, 1'450'00, "22"}}, "Canone locazione");
        pay(suppliers[4], first.plus_days(4), total, number);
        if (month % 3 == 0) {
            std::string advice = "P" + std::to_string(++purchase_number_);
            DayNumber date = day(20, month);
            int64_t fee = document("FA", suppliers[5], date, advice, {{consultancy, 900'00, "22"}},
                                   "Tenuta contabilità trimestre");
            pay(suppliers[5], date.plus_days(30), fee, advice);
            general("SPB", day(31, month), {{"07.02.005", bank, pick(45, 90) * 100}});
        }
        DayNumber payday = day(27, month);
        // Wages and charges are first booked as owed, then cleared from the bank by the same
        // amounts, wages the next day and charges on the 16th of the next month. Change an amount
        // in both places, or the accounts due keep a balance.
        general("GIRO", payday, {{wages, wages_due, 5'240'00}, {social_charges, charges_due, 1'690'00}});
        general("GIRO", payday.plus_days(1), {{wages_due, bank, 5'240'00}});
        if (month < 12) // December's fall due in the new year
            general("GIRO", day(16, month + 1), {{charges_due, bank, 1'690'00}});
        if (month == 3 || month == 9)
            general("GIRO", day(15, month), {{telephone, bank, pick(90, 160) * 100}});
    }

    int year_;
    DayNumber until_;
    DayNumber bank_month_start_;
    std::mt19937 random_{20260101};
    std::vector<DemoPosting> events_;
    std::vector<GoodsDocument> goods_;
    std::vector<DemoSale> sales_;
    int purchase_number_ = 0;
};

// The IBAN's two check digits of an Italian account: 98 less the remainder by 97
// of the account with the country and "00" moved to its end, letters as 10 to 35.
std::string iban_check_digits(std::string_view bban)
{
    // The number is too long for an integer, so just its remainder is carried along. A digit
    // shifts it by one place and a letter by two: from 5, 'T' (29) gives 529, which leaves 44.
    // Only digits and capital letters may come in.
    int remainder = 0;
    for (char c : std::string(bban) + "IT00") {
        int value = c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0';
        remainder = (value >= 10 ? remainder * 100 : remainder * 10) + value;
        remainder %= 97;
    }
    int check = 98 - remainder; // 2 to 98
    // Tens and units are written apart, so a check of 5 comes out as "05".
    return {char('0' + check / 10), char('0' + check % 10)};
}

// The branches the customers and suppliers paid or collected through the bank keep their accounts at.
struct Branch
{
    // The abi and cab are kept as five-character text because their leading zeros count: with the
    // twelve-digit account they make the 22 digits give_account computes on.
    const char* code;
    const char* name;
    const char* town;
    const char* abi;
    const char* cab;
};

// The codes start at B00002 because add_banks uses B00001 for the firm's own bank.
const Branch branches[] = {
    {"B00002", "Banca Atesina del Lavoro", "Trento", "05034", "01801"},
    {"B00003", "Credito Cooperativo della Lessinia", "Grezzana", "08315", "59390"},
};

Result add_branches()
{
    for (const Branch& branch : branches) {
        db::CardOf<Bank> card;
        Bank& b = card.master;
        b.code.assign_cut(branch.code);
        b.description.assign_cut(branch.name);
        b.town.assign_cut(branch.town);
        b.abi.assign_cut(branch.abi);
        b.cab.assign_cut(branch.cab);
        b.iban_country.assign_cut("IT");
        TRY(db::add_card(card));
    }
    return 0;
}

// A party paid or collected through the bank gets an account at one of the branches.
void give_account(CustomerSupplier& p, int serial)
{
    // The serial alternates the branches: serial 1 goes to the second one, B00003, with account
    // 4100000 + 7321, written as 000004107321.
    const Branch& branch = branches[serial % std::size(branches)];
    char account[13];
    std::snprintf(account, sizeof account, "%012d", 4'100'000 + serial * 7'321);
    std::string bban = std::string(branch.abi) + branch.cab + account;
    // The CIN must come first: it is computed on the 22 digits, and the IBAN check digits are then
    // computed with it in front of them.
    char cin = business::compute_cin(bban);
    p.bank_code.assign_cut(branch.code);
    p.bank_account.assign_cut(account);
    p.cin.assign_cut(std::string(1, cin));
    p.iban_check_digits.assign_cut(iban_check_digits(std::string(1, cin) + bban));
}

Result add_parties()
{
    TRY(add_branches());
    // Raised before use, so the first customer has 1; 0 is left for the firm's own VAT number in
    // make_demo_archive. It runs on from customers to suppliers, and F00001 gets 12, as C00011
    // takes none.
    int serial = 0;
    auto add = [&](const Party& party) -> Result {
        db::CardOf<CustomerSupplier> card;
        CustomerSupplier& p = card.master;
        p.code.assign_cut(party.code);
        p.name.assign_cut(windows_text(party.name));
        p.address.assign_cut(windows_text(party.address));
        p.town.assign_cut(windows_text(party.town));
        p.postcode.assign_cut(party.postcode);
        p.province.assign_cut(party.province);
        p.payment_terms_code.assign_cut(party.payment_terms);
        p.summary_account_position = 1;
        // This customer gets a VAT code of 10 in place of a VAT number. sales() tests the same
        // code to give it services only, so change the two together.
        if (std::string_view(party.code) != "C00011")
            p.vat_number.assign_cut(vat_number_for(++serial));
        else
            p.vat_code.assign_cut("10"); // its work is repairs in a dwelling
        // The customers' bank receipts go to the firm's bank.
        if (party.code[0] == 'C')
            p.company_bank_code.assign_cut("01");
        if (by_bank(party))
            give_account(p, serial);
        return db::add_card(card);
    };
    for (const Party& party : customers)
        TRY(add(party));
    for (const Party& party : suppliers)
        TRY(add(party));
    return 0;
}

// The firm's bank, where its current account is kept, and the branch the
// customers' bank receipts go to.
Result add_banks()
{
    db::CardOf<Bank> branch;
    Bank& b = branch.master;
    b.code.assign_cut("B00001");
    b.description.assign_cut("Banca Popolare Scaligera");
    b.address.assign_cut("Corso Porta Nuova 45");
    b.town.assign_cut("Verona");
    b.postcode.assign_cut("37122");
    b.province.assign_cut("VR");
    b.abi.assign_cut("03069");
    b.cab.assign_cut("09606");
    b.iban_country.assign_cut("IT");
    TRY(db::add_card(branch));
    db::CardOf<CompanyBank> own;
    CompanyBank& o = own.master;
    // add_parties writes this code on the customers, and the bank month's payment, bill and
    // presentation runs select by it, so it must stay the same in all of them.
    o.code.assign_cut("01");
    o.description.assign_cut(b.description.view());
    o.bank_code.assign_cut("B00001");
    o.bank_account.assign_cut("000000123456");
    o.cin.assign_cut("X");
    o.iban_check_digits.assign_cut("60");
    o.account_code.assign_cut(bank);
    Result added = db::add_card(own);
    // A result that is not a failure is returned as plain 0.
    return failed(added) ? added : Result{0};
}

// The firm has been opened and copied before, as a real one would have been: it opens onto its desk,
// keeping its accounts, with no question of a first opening and no reminder of a copy.
Result finish_first_opening(DayNumber until)
{
    constexpr int32_t company = 1, common_id = 1;
    db::Found<SystemStatus> status = db::find_by_id<SystemStatus>(company);
    db::Found<CommonData> common = db::find_by_id<CommonData>(common_id);
    // A failed read returns its own error; a record that simply is not there gives no_record.
    if (!status || !common)
        return failed(status.error) ? status.error : failed(common.error) ? common.error : db::no_record;
    // The stored record is copied, changed and put back under the same id, so the fields not set
    // here keep their values.
    SystemStatus opened = *status;
    opened.flags.set(SystemStatus::Flags::new_company_handled);
    opened.flags.set(SystemStatus::Flags::keeps_accounts);
    opened.active_price_list = 1; // the resellers' list shows on the articles' card
    // The paints are kept by lot, in and out, since the year began.
    opened.lot_handling.set(SystemStatus::LotHandling::loads);
    opened.lot_handling.set(SystemStatus::LotHandling::unloads);
    opened.load_lots_start_date = opened.unload_lots_start_date =
        DayNumber::from_date(1, 1, until.date().year).value();
    TRY(db::put(opened, company));
    CommonData copied = *common;
    copied.last_backup_date = until;
    Result written = db::put(copied, common_id);
    return failed(written) ? written : Result{0};
}

// The firm's seat, which its documents print under its name; it settles its VAT every month.
Result settle_monthly()
{
    constexpr int32_t company = 1;
    db::Found<Company> found = db::find_by_id<Company>(company);
    if (!found)
        return failed(found.error) ? found.error : db::no_record;
    Company monthly = *found;
    monthly.address.assign_cut(windows_text("Via dell'Artigianato 22"));
    monthly.town.assign_cut("Verona");
    monthly.postcode.assign_cut("37135");
    monthly.province.assign_cut("VR");
    monthly.vat_periodicity = Company::VatPeriodicity::monthly;
    Result written = db::put(monthly, company);
    return failed(written) ? written : Result{0};
}

// The archive must be loaded, the client logged in and the firm chosen before records are added. A
// failure ends the run at once, leaving a half-filled archive that make_demo_archive removes.
Result play(const std::string& path, int year, DayNumber until)
{
    TRY(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0));
    int32_t client = 0;
    TRY(VDXInternalLogin(0, 0, 0, &client));
    TRY(VDXClientSetCurrentAzienda(1));
    if (Result added = add_banks(); failed(added)) {
        std::fprintf(stderr, "velto-demo: the bank was refused, error %d\n", int(added));
        return added;
    }
    if (Result added = add_parties(); failed(added)) {
        std::fprintf(stderr, "velto-demo: a customer or supplier was refused, error %d\n", int(added));
        return added;
    }
    if (Result added = add_fixed_assets(year); failed(added)) {
        std::fprintf(stderr, "velto-demo: a fixed asset was refused, error %d\n", int(added));
        return added;
    }
    if (Result added = add_warehouse_articles(); failed(added)) {
        std::fprintf(stderr, "velto-demo: an article was refused, error %d\n", int(added));
        return added;
    }
    if (Result added = add_framework_agreements(year); failed(added)) {
        std::fprintf(stderr, "velto-demo: a framework agreement was refused, error %d\n", int(added));
        return added;
    }
    // events() is run for what it leaves in the object: goods() is empty before it, so the stock
    // movements must come after.
    Year business(year, until);
    (void)business.events(); // posted with the sales, once the program is up
    if (Result moved = add_stock_year(business.goods(), year, until); failed(moved)) {
        std::fprintf(stderr, "velto-demo: a stock movement was refused, error %d\n", int(moved));
        return moved;
    }
    TRY(settle_monthly());
    return finish_first_opening(until);
}

} // namespace

// The first day of the month before the last day's: 15 June gives 1 May, a month already over. In
// January that month would lie in the year before, so the day after `until` is returned:
// keep_bank_month sees a start past the end and does nothing.
DayNumber bank_month_start(DayNumber until)
{
    CalendarDate day = until.date();
    if (day.month == 1)
        return until.plus_days(1);
    return DayNumber::from_date(1, day.month - 1, day.year).value();
}

// Draws the year afresh, so pass the year and last day given to make_demo_archive, or the sales
// will not match the stock movements there. events() must come before sales(), which it fills.
DemoYear demo_year(int year, DayNumber until)
{
    Year business(year, until);
    DemoYear drawn{business.events(), {}};
    drawn.sales = business.sales();
    return drawn;
}

Result make_demo_archive(const std::string& path, int year, DayNumber until)
{
    // The server is given the layouts of the stored archives before the new file is created.
    for (const ArchiveLayout* layout : stored_archives())
        TRY(db::Server::instance().describe(db::stored_archive_desc(*layout)));
    db::ArchiveSettings settings{company_name, vat_number_for(0), year, 1, 2};
    TRY(db::create_archive(path, settings));
    Result played = play(path, year, until);
    (void)VDXLogout();
    // Logout and unload run after a failure too, and before the file is removed, so that the
    // server no longer holds it.
    db::Server::instance().unload();
    if (failed(played)) {
        // With an error code, remove does not throw; whether or not it succeeds, the caller gets
        // the error that stopped play.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return played;
}

} // namespace velto::demo
