// The card of relevant VAT operations over a real archive, with a view of its
// page in place of the window.

#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_view.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/customer_supplier.h"
#include "records/relevant_vat_operation.h"
#include "resources/assets/relevant_operations.h"
#include "storage/layout/record.h"
#include "ui/grid/grid_item.h"

#include <gtest/gtest.h>
#include <map>

namespace velto::testing {
namespace {

using namespace literals;
using Page = RelevantOperationPageBuffer;
using tags = RelevantOperationPage::tags;

// The one-argument type() hides the inherited overloads of that name, which is why it calls the
// base's by its qualified name, with page 1 filled in.
class OperationView : public PagesView<PagePreset::zeroed, Page>
{
public:
    explicit OperationView(ArchiveDesc& desc) : PagesView(desc, "Operazioni IVA Rilevanti") {}
    Result type(Tag field) { return TestCardView::type(1, field); }

    Page& page = buffer<1>();
};

class RelevantOperationCardTest : public OneCardTest<OperationView>
{
protected:
    RelevantOperationCardTest() : OneCardTest(RelevantVatOperation::tag) {}

    // The second party is a copy of the first, so tax code, VAT number and address are the same in
    // both. What sets it apart is the code, the names, the town and above all the foreign state
    // code, which the first party leaves unset.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        CustomerSupplier local{};
        local.apply_defaults();
        local.code.assign_cut("C00001");
        local.tax_code.assign_cut("RSSMRA80A01H501U");
        local.vat_number.assign_cut("01234567890");
        local.address.assign_cut("Via Roma 1");
        add(local);
        CustomerSupplier foreign = local;
        foreign.code.assign_cut("C00002");
        foreign.name.assign_cut("Müller"_w);
        foreign.name_2.assign_cut("GmbH");
        foreign.town.assign_cut("München"_w);
        foreign.foreign_state_code.assign_cut("094");
        add(foreign);
    }
    void SetUp() override
    {
        OneCardTest::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function. Without this test
        // the next line would go on to use a descriptor and a view that may not have been set.
        if (HasFatalFailure())
            return;
        start_new_record(*desc, *view);
    }
};

// The expected date, 10 March 2026, is the day on which the fixture's company works, and the year
// follows from it. The surname starts shut and the VAT number open, since a new operation is in
// section fe.
TEST_F(RelevantOperationCardTest, ANewOperationStartsInTheFirstSectionWithTodaysDate)
{
    EXPECT_EQ(view->page.number, 1);
    EXPECT_EQ(view->page.section, Page::Section::fe);
    EXPECT_EQ(view->page.registration_date, DayNumber::from_date(10, 3, 2026).value());
    EXPECT_EQ(view->page.year, 2026);
    EXPECT_EQ(view->page.reverse_charge, YesNo::no);
    EXPECT_EQ(view->page.vat_list_kind, Page::VatListKind::taxable);
    EXPECT_TRUE(view->locked(tags::surname));
    EXPECT_TRUE(view->locked(tags::vehicle_type));
    EXPECT_FALSE(view->locked(tags::vat_number));
}

TEST_F(RelevantOperationCardTest, TheSectionDecidesWhatMayBeTyped)
{
    struct Case
    {
        Page::Section section;
        std::vector<Tag> open, shut;
    };
    using S = Page::Section;
    // The sections run one after another on the same card, so each must also undo what the one
    // before it left. The surname is open in fn, shut in fr and open again in tu; the tax code is
    // shut in fn and open in df.
    const Case cases[] = {
        {S::fn,
         {tags::surname, tags::company_name, tags::direction, tags::vat},
         {tags::tax_code, tags::reverse_charge}},
        {S::fr,
         {tags::summary_document, tags::reverse_charge, tags::vat_number},
         {tags::surname, tags::tax_code}},
        {S::tu, {tags::surname, tags::office_town}, {tags::company_name, tags::vat_number}},
        {S::df, {tags::tax_code, tags::leasing}, {tags::vat_number, tags::vat}},
    };
    for (const Case& c : cases) {
        view->page.section = c.section;
        // The locks are worked out when the section is announced as typed, not when the buffer
        // changes, so type() has to follow the assignment.
        ASSERT_EQ(view->type(tags::section), 0);
        for (Tag field : c.open)
            EXPECT_FALSE(view->locked(field)) << field.text() << " in " << static_cast<int>(c.section);
        for (Tag field : c.shut)
            EXPECT_TRUE(view->locked(field)) << field.text() << " in " << static_cast<int>(c.section);
    }
}

TEST_F(RelevantOperationCardTest, TheVehicleIsTypedOnlyForARentalInEverySection)
{
    for (Page::Section section : {Page::Section::fe, Page::Section::fn, Page::Section::bl}) {
        view->page.section = section;
        // The rental is set before the section is announced, so the first check shows that a
        // change of section takes the rental into account. The second announces the rental field
        // itself, which must shut the vehicle again without any change of section.
        view->page.leasing = YesNo::yes;
        ASSERT_EQ(view->type(tags::section), 0);
        EXPECT_FALSE(view->locked(tags::vehicle_type)) << static_cast<int>(section);
        view->page.leasing = YesNo::no;
        ASSERT_EQ(view->type(tags::leasing), 0);
        EXPECT_TRUE(view->locked(tags::vehicle_type)) << static_cast<int>(section);
    }
}

TEST_F(RelevantOperationCardTest, TheCounterpartGivesItsCodesAndAForeignCompanyItsSeat)
{
    view->page.party_code.assign_cut("C00001");
    ASSERT_EQ(view->type(tags::party_code), 0);
    EXPECT_EQ(view->page.tax_code.view(), "RSSMRA80A01H501U");
    EXPECT_EQ(view->page.vat_number.view(), "01234567890");
    EXPECT_NE(view->page.office_address.view(), "Via Roma 1") << "an Italian party has no foreign seat";

    view->page.party_code.assign_cut("C00002");
    ASSERT_EQ(view->type(tags::party_code), 0);
    // The company name joins two fields at fixed places: the first name starts at 0 and the second
    // at 40, whatever the length of the first. The _w literal has one byte for each letter, so
    // "Müller" fills exactly the 6 bytes compared.
    EXPECT_EQ(view->page.company_name.view().substr(0, 6), std::string_view("Müller"_w));
    EXPECT_EQ(view->page.company_name.view().substr(40), "GmbH");
    EXPECT_EQ(view->page.office_town.view(), "München"_w);
    EXPECT_EQ(view->page.office_state_code.view(), "094");

    // Only the VAT is announced as typed, yet the total needs both amounts: 100.00 + 22.00 =
    // 122.00.
    view->page.taxable = Amount(10000, 2);
    view->page.vat = Amount(2200, 2);
    ASSERT_EQ(view->type(tags::vat), 0);
    EXPECT_EQ(view->page.total, Amount(12200, 2));
}

} // namespace
} // namespace velto::testing
