// The tables' field checks over a real company: what each refuses, what it
// fills in and which fields it locks.
#include "../cards/card_fixture.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/shell/window_openers.h"
#include "app/tables/payment_terms_page.h"
#include "app/tables/table_rules.h"
#include "app/tables/tables_area.h"
#include "records/combined_nomenclature.h"
#include "records/company.h"
#include "records/cost_centre.h"
#include "records/discount_code.h"
#include "records/document_type.h"
#include "records/eu_balance_item.h"
#include "records/fee_causal.h"
#include "records/party_group.h"
#include "records/product_category.h"
#include "records/vat_register.h"
#include "records/vat_return.h"
#include "records/vat_settlement.h"
#include "records/warehouse_causal.h"
#include "records/zone.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/tables/goods_tables.h"
#include "resources/tables/table_messages.h"
#include "ui/grid/grid_item.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Compares through the difference, rounded to two places, so that two percentages count as equal
// when nothing is left at that precision.
bool same(const Percent& a, const Percent& b)
{
    return subtract(a, b, 2, Rounding::half_up).is_zero();
}

// Opens a company with the tables' own card procedures registered, and puts a zone and a party
// group on file for the tests to clash with or refer to. One view serves every card a test
// touches, and operate sends a page through the same entry point the grid uses.
class TableChecksTest : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        if (HasFatalFailure())
            return;
        open_with({Zone::archive, WarehouseCausal::archive, DiscountCode::archive, CostCentre::archive,
                   FeeCausal::archive, PartyGroup::archive, EuBalanceItem::archive, ProductCategory::archive,
                   DocumentType::archive, CombinedNomenclature::archive, AccountingCausal::archive,
                   VatReturn::archive},
                  [] {
                      register_tables_area();
                      register_declared_cards();
                  });
        if (HasFatalFailure())
            return;
        // Zone N1 and group 01 are the records that the tests on repeated codes and on subgroups
        // count on.
        Zone north = blank_record<Zone>();
        north.code.assign_cut("N1");
        // Putting with id 0 adds a new record and answers with its id, so a success is above zero
        // here.
        ASSERT_GT(db::put(north, 0), 0);
        PartyGroup group = blank_record<PartyGroup>();
        group.code.assign_cut("01");
        set_member(group, &PartyGroup::kind, PartyGroup::Kind::group);
        ASSERT_GT(db::put(group, 0), 0);
    }
    void TearDown() override
    {
        // The descriptors hold the address of the view, which goes away with the fixture. They are
        // released before the base class takes the company down.
        for (ArchiveDesc* desc : attached)
            detach_card_view(*desc);
        CardFixture::TearDown();
    }

    // The page as the grid holds it: an operation on one field, or the preset (0) and final check (-1).
    template <class R>
    Result operate(R& page, Tag field, int32_t operation)
    {
        // For cards whose page is the record itself, the record type gives the table.
        return operate(R::tag, page, field, operation);
    }
    // A page of fields of its own, which the table's record keeps otherwise.
    template <class Page>
    Result operate(Tag table, Page& page, Tag field, int32_t operation)
    {
        ArchiveDesc* desc = card(table);
        // Page 1 throughout. Operation 1 on a tag checks that field as typed; 0 and the negative
        // ones go with an empty tag and concern the whole page.
        return card_page_operation(*desc, 1, record_image(page), field, operation);
    }
    // Finds the card and attaches the view the first time it is asked for. A test may ask for the
    // same card many times, so the list keeps it from being attached, and later detached, more
    // than once.
    ArchiveDesc* card(Tag tag)
    {
        ArchiveDesc* desc = get_archive_desc(tag);
        // An expectation and not an assertion, since a function that returns a value cannot use
        // the asserting form.
        EXPECT_NE(desc, nullptr);
        if (std::find(attached.begin(), attached.end(), desc) == attached.end()) {
            attach_card_view(*desc, &view);
            attached.push_back(desc);
        }
        return desc;
    }
    // Whether the last option the card set on the field locks it.
    std::optional<bool> locked(Tag field) const
    {
        // Searched from the end, because a card may set the same field several times and the
        // latest option is the one in force.
        for (auto it = view.options_given.rbegin(); it != view.options_given.rend(); ++it)
            if (it->field == field)
                return (it->value & field_opt_set) != 0;
        // No option given at all is a third answer, equal to neither true nor false, so a test
        // that expects an unlocked field fails if the card never spoke of it.
        return std::nullopt;
    }

    // Declared before the view because members are built in this order and the view is built from
    // it.
    ArchiveDesc unused; // the view answers no page operations here
    PageView view{unused};
    std::vector<ArchiveDesc*> attached;
};

TEST_F(TableChecksTest, a_code_already_in_the_table_refuses_a_new_record)
{
    // N1 is already on file from SetUp, while S1 is not.
    Zone zone = blank_record<Zone>();
    zone.code.assign_cut("N1");
    EXPECT_EQ(operate(zone, Tag("ZOCD"), 1), msg::code_in_table);
    zone.code.assign_cut("S1");
    EXPECT_EQ(operate(zone, Tag("ZOCD"), 1), 0);
}

TEST_F(TableChecksTest, a_subgroup_names_a_group_on_file_by_its_first_two_characters)
{
    struct Case
    {
        const char* code;
        Result answer;
    };
    // Group 01 is on file and 09 is not. The code 01 is as short as 03 but gets the answer for a
    // repeated code, so the search for a repeat comes before the test of the length.
    for (Case c : {Case{"01AB", 0}, Case{"03", msg::subcode_too_short}, Case{"09AB", msg::group_not_found},
                   Case{"01", msg::code_in_table}}) {
        PartyGroup subgroup = blank_record<PartyGroup>();
        subgroup.code.assign_cut(c.code);
        set_member(subgroup, &PartyGroup::kind, PartyGroup::Kind::subgroup);
        EXPECT_EQ(operate(subgroup, Tag("CGCD"), 1), c.answer) << c.code;
        // Refused before the server is asked.
        if (c.answer == msg::subcode_too_short || c.answer == msg::group_not_found) {
            // The final check has to repeat these two refusals, or a save that skips the field
            // would let them through.
            EXPECT_EQ(operate(subgroup, Tag(), -1), c.answer) << c.code;
        }
    }
    // The other kind of record: the preset makes it a group, and then two characters are enough
    // for its code.
    PartyGroup group = blank_record<PartyGroup>();
    group.code.assign_cut("02");
    EXPECT_EQ(operate(group, Tag(), 0), 0);
    EXPECT_EQ(get_member(group, &PartyGroup::kind), PartyGroup::Kind::group);
    EXPECT_EQ(operate(group, Tag("CGCD"), 1), 0);
}

TEST_F(TableChecksTest, a_warehouse_causal_type_says_whether_its_notes_are_invoiced)
{
    struct Case
    {
        uint16_t type;
        uint16_t invoiced;
    };
    // Types 6, 7 and 8 give 2, types 5 and 12 give 1, and 13 and 0 stand for types that give 0.
    for (Case c : {Case{7, 2}, Case{6, 2}, Case{8, 2}, Case{5, 1}, Case{12, 1}, Case{13, 0}, Case{0, 0}}) {
        WarehouseCausal causal = blank_record<WarehouseCausal>();
        // The type is set from a bare number, so the table above can be read without the names of
        // the enumeration.
        set_member(causal, &WarehouseCausal::type, static_cast<WarehouseCausal::Type>(c.type));
        EXPECT_EQ(operate(causal, Tag("CMTP"), 1), 0);
        // Turned into a number so that it can be set against the table.
        EXPECT_EQ(static_cast<uint16_t>(get_member(causal, &WarehouseCausal::to_be_invoiced)), c.invoiced)
            << "type " << c.type;
    }
}

TEST_F(TableChecksTest, a_discount_code_may_not_begin_with_a_digit)
{
    DiscountCode discount = blank_record<DiscountCode>();
    discount.code.assign_cut("1A");
    EXPECT_EQ(operate(discount, Tag("SCCD"), 1), msg::discount_code_digit);
    // A digit is refused in the first place and allowed after it.
    discount.code.assign_cut("A1");
    EXPECT_EQ(operate(discount, Tag("SCCD"), 1), 0);
}

TEST_F(TableChecksTest, warehouses_are_never_saved_from_their_card)
{
    Warehouse warehouse = blank_record<Warehouse>();
    warehouse.code.assign_cut("02");
    // The code is an ordinary one, so the refusal comes from the table and not from what was
    // typed. Both operations on the whole page must refuse, or one of them would still let a save
    // through.
    EXPECT_EQ(operate(warehouse, Tag(), -1), msg::warehouses_fixed);
    EXPECT_EQ(operate(warehouse, Tag(), -2), msg::warehouses_fixed);
}

TEST_F(TableChecksTest, a_new_fee_causal_starts_at_full_taxable_and_locks_inps_until_managed)
{
    FeeCausal fee = blank_record<FeeCausal>();
    // The preset fills in both percentages, 100 and 95, and sets the first locks, since INPS is
    // not managed on a blank record.
    EXPECT_EQ(operate(fee, Tag(), 0), 0);
    EXPECT_TRUE(same(get_member(fee, &FeeCausal::taxable_percentage), Percent(100, 0)));
    EXPECT_TRUE(same(get_member(fee, &FeeCausal::inps_taxable_percentage), Percent(95, 0)));
    EXPECT_EQ(locked(Tag("QCPI")), true);
    EXPECT_EQ(locked(Tag("QCPP")), true);

    set_member(fee, &FeeCausal::inps_managed, YesNo::yes);
    // The locks are worked out again when the field that governs them is checked; setting the
    // member alone changes nothing on the view.
    EXPECT_EQ(operate(fee, Tag("QCGI"), 1), 0);
    EXPECT_EQ(locked(Tag("QCPI")), false);
    EXPECT_EQ(locked(Tag("QCPP")), false);
}

TEST_F(TableChecksTest, a_new_cost_centre_is_a_direct_cost)
{
    CostCentre centre = blank_record<CostCentre>();
    // Set to the other value first, so the test fails if the preset leaves the field as it finds
    // it.
    set_member(centre, &CostCentre::cost_type, CostCentre::CostType::indirect);
    EXPECT_EQ(operate(centre, Tag(), 0), 0);
    EXPECT_EQ(get_member(centre, &CostCentre::cost_type), CostCentre::CostType::direct);
}

TEST_F(TableChecksTest, payment_terms_keep_their_split_as_one_number)
{
    struct Case
    {
        SplitChoice shown;
        int stored;
    };
    // Three choices share one stored number. For the cases that begin with 2 the values fit 2 +
    // (second - 1) + 2 * (third - 1): {2, 2, 3} gives 2 + 1 + 4 = 7 and {2, 2, 1} gives 3. A first
    // choice of 1 is stored as 1 and a first choice of 3 as 8.
    for (Case c : {Case{{2, 2, 3}, 7}, Case{{2, 1, 1}, 2}, Case{{2, 2, 1}, 3}, Case{{3, 1, 1}, 8},
                   Case{{1, 1, 1}, 1}}) {
        EXPECT_EQ(encode_split_kind(c.shown), c.stored) << c.stored;
        // Each number must also lead back to the same choices, since the card shows the record
        // through this way back.
        EXPECT_EQ(decode_split_kind(c.stored), c.shown) << c.stored;
    }
    // Reading accepts 0 but writing does not bring it back: {1, 1, 1} is stored as 1.
    EXPECT_EQ(decode_split_kind(0), (SplitChoice{1, 1, 1})) << "a stored 0 reads as evenly";
    // Zeros in the second and third place give the same number as {2, 1, 1}.
    EXPECT_EQ(encode_split_kind({2, 0, 0}), 2) << "an unset spread counts as the first";
}

TEST_F(TableChecksTest, custom_instalments_keep_only_the_days_typed_and_come_back_in_their_places)
{
    PaymentTermsPageBuffer page{};
    set_member(page, &PaymentTermsPageBuffer::interval_kind, TermsInterval::custom);
    set_member(page, &PaymentTermsPageBuffer::computation, TermsComputation::by_percentages);
    // The gap in the second place is the point of the test: packing closes it, so 30, 0, 60 is
    // stored as 30, 60.
    std::array<int16_t, 12> days{30, 0, 60};
    set_member(page, &PaymentTermsPageBuffer::days, days);
    // Each share belongs to the day in the same place, so the 50 percent of the third place must
    // move to the second along with its day.
    std::array<Percent, 12> shares{Percent(50, 0), Percent(), Percent(50, 0)};
    set_member(page, &PaymentTermsPageBuffer::percentages, shares);

    PaymentTerms terms = blank_record<PaymentTerms>();
    std::array<int16_t, 12> stale{};
    // The record is filled with 90s beforehand, so a place that packing does not overwrite shows
    // up as 90 instead of 0.
    stale.fill(90);
    set_member(terms, &PaymentTerms::days, stale);
    set_member(terms, &PaymentTerms::interval_kind, PaymentTerms::IntervalKind::custom);
    pack_payment_terms(page, terms);
    std::array<int16_t, 12> stored = get_member(terms, &PaymentTerms::days);
    EXPECT_EQ(stored[0], 30);
    EXPECT_EQ(stored[1], 60);
    EXPECT_EQ(stored[2], 0) << "nothing of the record before is left";
    // 8 is the number for a split by percentages, the same as {3, 1, 1} above.
    EXPECT_EQ(get_member(terms, &PaymentTerms::split_kind), 8);
    std::array<Percent, 12> kept = get_member(terms, &PaymentTerms::percentages);
    EXPECT_TRUE(same(kept[1], Percent(50, 0)));

    PaymentTermsPageBuffer shown{};
    unpack_payment_terms(terms, shown);
    EXPECT_EQ(get_member(shown, &PaymentTermsPageBuffer::computation), TermsComputation::by_percentages);
    // The page gets the days as they were packed: 60 now stands in the second place, and the gap
    // first typed is gone.
    EXPECT_EQ(get_member(shown, &PaymentTermsPageBuffer::days)[1], 60);
}

TEST_F(TableChecksTest, periodic_instalments_keep_the_first_day_and_the_interval)
{
    PaymentTermsPageBuffer page{};
    set_member(page, &PaymentTermsPageBuffer::interval_kind, TermsInterval::periodic);
    set_member(page, &PaymentTermsPageBuffer::first_days, int16_t{30});
    set_member(page, &PaymentTermsPageBuffer::interval, int16_t{31});
    // Days left on the page from another kind of terms. With a periodic interval they must not be
    // stored.
    std::array<int16_t, 12> typed{15, 45};
    set_member(page, &PaymentTermsPageBuffer::days, typed);
    PaymentTerms terms = blank_record<PaymentTerms>();
    pack_payment_terms(page, terms);
    // The same array has two uses: for periodic terms its first place holds the first day and its
    // second the interval, here 30 and 31.
    EXPECT_EQ(get_member(terms, &PaymentTerms::days)[0], 30);
    EXPECT_EQ(get_member(terms, &PaymentTerms::days)[1], 31);
}

TEST_F(TableChecksTest, a_choice_of_split_locks_what_does_not_count)
{
    PaymentTermsPageBuffer page{};
    page.code.assign_cut("30-60");
    // The preset fills in the defaults and sets the locks that go with them. The three checked
    // below are closed until a choice makes their fields count.
    EXPECT_EQ(operate(PaymentTerms::tag, page, Tag(), 0), 0);
    EXPECT_EQ(get_member(page, &PaymentTermsPageBuffer::skipped_month_1), Month::none);
    EXPECT_EQ(locked(Tag("CPIV")), true);
    EXPECT_EQ(locked(Tag("CPQ1")), true);
    EXPECT_EQ(locked(Tag("CPI1")), true) << "periodic terms take no days of their own";

    set_member(page, &PaymentTermsPageBuffer::computation, TermsComputation::vat_apart);
    // Chosen together with a new way of computing, to show that the spread goes back to its first
    // value when that way changes.
    set_member(page, &PaymentTermsPageBuffer::vat_spread, TermsVatSpread::halved);
    EXPECT_EQ(operate(PaymentTerms::tag, page, Tag("CPTC"), 1), 0);
    EXPECT_EQ(get_member(page, &PaymentTermsPageBuffer::vat_spread), TermsVatSpread::first)
        << "a new choice starts over";
    EXPECT_EQ(locked(Tag("CPIV")), false);
    // Set again after the reset. The computation is the same as at the last check, so this time
    // the spread must be kept.
    set_member(page, &PaymentTermsPageBuffer::vat_spread, TermsVatSpread::halved);
    EXPECT_EQ(operate(PaymentTerms::tag, page, Tag("CPTC"), 1), 0);
    EXPECT_EQ(get_member(page, &PaymentTermsPageBuffer::vat_spread), TermsVatSpread::halved)
        << "the card remembers the choice: the same one again resets nothing";

    // Percentages count as soon as the taxable part is split by them, so their field opens even
    // though the computation itself has not changed.
    set_member(page, &PaymentTermsPageBuffer::taxable_spread, TermsTaxableSpread::by_percentages);
    EXPECT_EQ(operate(PaymentTerms::tag, page, Tag("CPIM"), 1), 0);
    EXPECT_EQ(locked(Tag("CPQ1")), false);
}

TEST_F(TableChecksTest, a_fiscal_year_spans_at_most_twenty_three_month_changes)
{
    auto day = [](int d, int m, int y) { return *DayNumber::from_date(d, m, y); };
    struct Case
    {
        DayNumber start, end;
        Result answer;
    };
    // The span is counted in changes of month. January 2016 to December 2017 makes 12 + 11 = 23
    // and passes; one day more reaches January 2018, which makes 24 and is refused.
    for (Case c : {Case{day(1, 1, 2016), day(31, 12, 2017), 0},
                   Case{day(1, 1, 2016), day(1, 1, 2018), msg::year_too_long},
                   Case{day(1, 7, 2016), day(30, 6, 2016), msg::year_ends_before_start},
                   Case{DayNumber{}, day(1, 1, 2030), 0}})
        EXPECT_EQ(check_period_span(c.start, c.end), c.answer) << c.end.count();
}

TEST_F(TableChecksTest, the_company_card_refuses_a_fiscal_year_too_long_and_locks_a_person_s_fields)
{
    Company company = blank_record<Company>();
    // January 2026 to January 2028 makes 24 changes of month, one too many.
    set_member(company, &Company::current_year_start, *DayNumber::from_date(1, 1, 2026));
    set_member(company, &Company::current_year_end, *DayNumber::from_date(1, 1, 2028));
    EXPECT_EQ(operate(company, Tag("UTFC"), 1), msg::year_too_long);
    set_member(company, &Company::natural_person, YesNo::no);
    // The year is still too long here, yet the preset answers 0: the span is judged when its own
    // field is checked. What matters now are the locks for a company that is not a person.
    EXPECT_EQ(operate(company, Tag(), 0), 0);
    EXPECT_EQ(locked(Tag("UTCG")), true);
    EXPECT_EQ(locked(Tag("UTC2")), true);
    set_member(company, &Company::natural_person, YesNo::yes);
    // Checking the field that holds the choice is what opens the others again.
    EXPECT_EQ(operate(company, Tag("UTPF"), 1), 0);
    EXPECT_EQ(locked(Tag("UTCG")), false);
}

TEST_F(TableChecksTest, a_causal_proposes_sub_accounts_and_its_kind_the_vat_management)
{
    AccountingCausal causal = blank_record<AccountingCausal>();
    set_member(causal, &AccountingCausal::kind, AccountingCausal::Kind::supplier_invoice);
    EXPECT_EQ(operate(causal, Tag("CATI"), 1), 0);
    EXPECT_EQ(get_member(causal, &AccountingCausal::vat_management), AccountingCausal::VatManagement::normal);
    // The kind moves from an invoice to a general one on the same record, so the VAT management
    // left at normal by the first step has to be taken back.
    set_member(causal, &AccountingCausal::kind, AccountingCausal::Kind::general);
    EXPECT_EQ(operate(causal, Tag("CATI"), 1), 0);
    EXPECT_EQ(get_member(causal, &AccountingCausal::vat_management), AccountingCausal::VatManagement::none);

    // Two levels are refused with or without the dot, while a blank field passes, since a proposal
    // is optional, and so does #1.
    for (auto [account, answer] :
         std::initializer_list<std::pair<const char*, Result>>{{"01.02", msg::account_not_subaccount},
                                                               {"0102", msg::account_not_subaccount},
                                                               {"", 0},
                                                               {"#1", 0}}) {
        // Place 3 of the array is the fourth line of the card, the one that tag CAA4 names.
        causal.proposed_accounts[3].credit_account.assign_cut(account);
        EXPECT_EQ(operate(causal, Tag("CAA4"), 1), answer) << account;
    }
}

TEST_F(TableChecksTest, a_final_settlement_is_shown_locked_and_its_copy_is_not_final)
{
    ArchiveDesc* desc = card(VatSettlement::tag);
    VatSettlement settlement = blank_record<VatSettlement>();
    FlagSet<VatSettlement::Flags> final_print;
    // The flag and the date both mark the settlement as final, so both have to be gone from the
    // copy.
    final_print.set(VatSettlement::Flags::final_print);
    set_member(settlement, &VatSettlement::flags, final_print);
    set_member(settlement, &VatSettlement::final_print_date, *DayNumber::from_date(16, 1, 2026));
    // The record goes into the descriptor before the event is sent, because the event names just
    // what happened and the card looks for the record there.
    set_card_master(*desc, settlement);
    (void)send_card_event(*desc, CARD_EV_RECORD_SHOWN);
    // The lock is kept as the code of the message that explains it, and 0 means the page is open.
    EXPECT_EQ(desc->page1_lock_code, msg::settlement_final);

    (void)send_card_event(*desc, CARD_EV_DUPLICATED);
    // Read back from the descriptor, since the card changes its own master record and not the
    // local settlement.
    VatSettlement copy = card_master<VatSettlement>(*desc);
    EXPECT_FALSE(get_member(copy, &VatSettlement::flags).has(VatSettlement::Flags::final_print));
    EXPECT_TRUE(get_member(copy, &VatSettlement::final_print_date).is_null());
    EXPECT_EQ(desc->page1_lock_code, 0);
}

TEST_F(TableChecksTest, a_saved_register_is_offered_at_once_by_the_register_lists)
{
    VatRegister sales = blank_record<VatRegister>();
    sales.code.assign_cut("R9");
    sales.description.assign_cut("Vendite estero");
    // Written straight to the database, so no card event has told the lists of it yet.
    ASSERT_GT(db::put(sales, 0), 0);
    // An index of 0 or less means the code is not in the list.
    EXPECT_LE(get_code_list_index(Tag("lrgv"), "R9"), 0) << "not offered before the save";
    (void)send_card_event(*card(VatRegister::tag), CARD_EV_AFTER_SAVE, 1);
    // The event sent after a save is what brings the list up to date, within the same session.
    EXPECT_GT(get_code_list_index(Tag("lrgv"), "R9"), 0);
}

TEST_F(TableChecksTest, an_eu_balance_item_has_a_dot_for_each_level_above_it)
{
    // Item 1 has to be on file, or 1.2 would be refused for want of the level above.
    EuBalanceItem group = blank_record<EuBalanceItem>();
    group.code.assign_cut("1");
    ASSERT_GT(db::put(group, 0), 0);
    struct Case
    {
        const char* code;
        int level;
        Result answer;
    };
    // One dot makes level 2, so 1.2 does not fit level 3. The code 1.2. is refused for its last
    // dot whatever its level, 7.2 because there is no item 7, and 1 passes at level 1 even though
    // it is on file: repeats are not looked for here.
    for (Case c :
         {Case{"1.2", 2, 0}, Case{"1.2.", 2, msg::code_ends_with_dot},
          Case{"1.2", 3, msg::code_levels_differ}, Case{"7.2", 2, msg::upper_level_missing}, Case{"1", 1, 0}})
        EXPECT_EQ(check_eu_item_code(c.code, c.level), c.answer) << c.code << " level " << c.level;
}

TEST_F(TableChecksTest, a_product_category_takes_its_group_from_its_first_two_characters)
{
    // The card's page holds the record and the group's description beside it.
    auto operate_page = [&](ProductCategoryPageBuffer& page, Tag field) {
        // The image is built by hand with the fields of the record but the size of the whole page,
        // so the card can also reach the description that lies beyond the record.
        RecordImage image{ProductCategory::fields, sizeof page, reinterpret_cast<uint8_t*>(&page)};
        return card_page_operation(*card(ProductCategory::tag), 1, image, field, 1);
    };
    // The group holds the values a new subgroup should inherit: the formula 30 and department 7.
    ProductCategory group = blank_record<ProductCategory>();
    group.code.assign_cut("01");
    group.markup_formula.assign_cut("30");
    set_member(group, &ProductCategory::kind, ProductCategory::Kind::group);
    set_member(group, &ProductCategory::department, int16_t{7});
    ASSERT_GT(db::put(group, 0), 0);
    struct Case
    {
        const char* code;
        Result answer;
    };
    for (Case c : {Case{"01AB", 0}, Case{"03", msg::subcode_too_short}, Case{"09AB", msg::group_not_found}}) {
        ProductCategoryPageBuffer category{};
        // The blank record is laid over the base part of the page; the description beside it keeps
        // the empty value from its initialisation.
        static_cast<ProductCategory&>(category) = blank_record<ProductCategory>();
        category.code.assign_cut(c.code);
        set_member(category, &ProductCategory::kind, ProductCategory::Kind::subgroup);
        EXPECT_EQ(operate_page(category, Tag("CTCD")), c.answer) << c.code;
        // Just an accepted code has a group to inherit from, so the values are looked at in that
        // case alone.
        if (c.answer == 0) {
            EXPECT_EQ(trimmed_field(category.markup_formula.view()), "30");
            EXPECT_EQ(get_member(category, &ProductCategory::department), 7);
        }
    }
    ProductCategoryPageBuffer category{};
    static_cast<ProductCategory&>(category) = blank_record<ProductCategory>();
    // A department with too many digits, tried on its own field, so the missing code does not get
    // in the way.
    set_member(category, &ProductCategory::department, int16_t{1000});
    EXPECT_EQ(operate_page(category, Tag("CTRP")), msg::department_out_of_range);
}

TEST_F(TableChecksTest, a_document_type_posts_with_a_customer_causal_and_prints_one_to_ninety_nine_copies)
{
    // Two causals on file that differ in kind, so the test can tell a causal of the wrong kind
    // from one that does not exist.
    AccountingCausal invoice = blank_record<AccountingCausal>();
    invoice.code.assign_cut("FV");
    set_member(invoice, &AccountingCausal::kind, AccountingCausal::Kind::customer_invoice);
    ASSERT_GT(db::put(invoice, 0), 0);
    AccountingCausal payment = blank_record<AccountingCausal>();
    payment.code.assign_cut("PG");
    set_member(payment, &AccountingCausal::kind, AccountingCausal::Kind::general);
    ASSERT_GT(db::put(payment, 0), 0);

    DocumentTypePageBuffer page{};
    // FV is a customer invoice and passes, PG is found but is of another kind, and ZZ is not on
    // file; the last two get different messages.
    for (auto [code, answer] : std::initializer_list<std::pair<const char*, Result>>{
             {"FV", 0}, {"PG", msg::causal_not_for_documents}, {"ZZ", msg::code_not_found}}) {
        page.accounting_causal_code.assign_cut(code);
        EXPECT_EQ(operate(DocumentType::tag, page, Tag("TDCC"), 1), answer) << code;
    }
    // Both limits are tried from either side: 0 and 100 are refused, 1 and 99 accepted.
    for (auto [copies, answer] : std::initializer_list<std::pair<int, Result>>{
             {0, msg::copies_out_of_range}, {1, 0}, {99, 0}, {100, msg::copies_out_of_range}}) {
        set_member(page, &DocumentTypePageBuffer::copies, static_cast<int16_t>(copies));
        EXPECT_EQ(operate(DocumentType::tag, page, Tag("TDNC"), 1), answer) << copies;
    }
}

TEST_F(TableChecksTest, a_stored_nomenclature_code_is_saved_again_but_never_twice)
{
    CombinedNomenclature chapter = blank_record<CombinedNomenclature>();
    chapter.code.assign_cut("84");
    chapter.description.assign_cut("Macchine");
    set_member(chapter, &CombinedNomenclature::level, CombinedNomenclature::Level::chapter);
    // The id is kept to play the stored record being opened again further down.
    int32_t id = db::put(chapter, 0);
    ASSERT_GT(id, 0);

    ArchiveDesc* desc = card(CombinedNomenclature::tag);
    CombinedNomenclaturePageBuffer page{};
    // At this level the code is made of two parts, and the chapter has to be on file already.
    set_member(page, &CombinedNomenclaturePageBuffer::level, NomenclatureLevel::heading);
    page.chapter.assign_cut("84");
    page.heading.assign_cut("71");
    EXPECT_EQ(operate(CombinedNomenclature::tag, page, Tag("CAPI"), 1), 0);
    EXPECT_EQ(trimmed_field(page.chapter_description.view()), "Macchine") << "the level above is shown";
    EXPECT_EQ(operate(CombinedNomenclature::tag, page, Tag("VOCE"), 1), 0);
    // The parts are joined in order, 84 and 71 giving 8471, when the heading is checked.
    EXPECT_EQ(trimmed_field(page.code.view()), "8471");
    // No chapter 99 is on file, so there is no level above to take the code from.
    page.chapter.assign_cut("99");
    EXPECT_EQ(operate(CombinedNomenclature::tag, page, Tag("CAPI"), 1), msg::code_not_found);

    CombinedNomenclaturePageBuffer again{};
    set_member(again, &CombinedNomenclaturePageBuffer::level, NomenclatureLevel::chapter);
    again.chapter.assign_cut("84");
    // A record id of 0 marks a new record, for which finding the code on file means a repeat.
    desc->record_id = 0;
    EXPECT_EQ(operate(CombinedNomenclature::tag, again, Tag(), -1), msg::code_in_table)
        << "a new record with a code on file";
    // With the id of the stored chapter the code that is found is its own, so saving it again is
    // no repeat.
    desc->record_id = id;
    // What is checked is that this one refusal is absent; the test does not say what else the
    // final check may answer.
    EXPECT_NE(operate(CombinedNomenclature::tag, again, Tag(), -1), msg::code_in_table)
        << "the record itself";
    desc->record_id = 0;
}

TEST_F(TableChecksTest, a_vat_return_splits_its_balance_and_pays_nothing_below_zero)
{
    VatReturn model = blank_record<VatReturn>();
    set_member(model, &VatReturn::kind, VatReturn::Kind::annual_return);
    // 100 payable less 150 deducted is -50, which goes to the credit side as 50 while the debit
    // stays at zero.
    set_member(model, &VatReturn::vat_payable, Amount(100, 0));
    set_member(model, &VatReturn::vat_deducted, Amount(150, 0));
    EXPECT_EQ(operate(model, Tag("DP25"), 1), 0);
    EXPECT_TRUE(get_member(model, &VatReturn::vat_debit).is_zero());
    EXPECT_EQ(get_member(model, &VatReturn::vat_credit), Amount(50, 0));

    // Now 100 - 90 leaves 10 due, and special credits of 30 would bring it to -20. The amount to
    // pay stops at zero, and the amount paid follows it.
    set_member(model, &VatReturn::vat_deducted, Amount(90, 0));
    set_member(model, &VatReturn::special_credits, Amount(30, 0));
    EXPECT_EQ(operate(model, Tag("DP25"), 1), 0);
    EXPECT_EQ(get_member(model, &VatReturn::total_vat_due), Amount(10, 0));
    EXPECT_TRUE(get_member(model, &VatReturn::amount_to_pay).is_zero());
    EXPECT_TRUE(get_member(model, &VatReturn::amount_paid).is_zero());
}

} // namespace
} // namespace velto::testing
