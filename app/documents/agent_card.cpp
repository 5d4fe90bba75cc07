// The sales agents' card: an agent linked to a supplier takes its name,
// address and tax data from it, and a commission category its base
// percentage; the commissions' total is the fixed and variable ones added.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "records/agent.h"
#include "records/commission_category.h"
#include "records/customer_supplier.h"
#include "resources/documents/agents.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

using AgentPageBuffer = AgentPage::Buffer;
using AgentEdit = PageEdit<AgentPageBuffer>;
using A = AgentPage::tags;

// The total is never typed but added up from the two commissions on the page, so every path that
// fills or changes them has to end here: the preset of a new card, a stored record shown, and
// either cell edited.
void show_total_commissions(AgentPageBuffer& page)
{
    page.total_commissions =
        business::add_amount_pair_to(company_settings(), page.fixed_commissions, page.variable_commissions);
}

Result agent_code_free(const AgentEdit& edit)
{
    return refuse_taken_code(Agent::by_code, edit.page.code.view(), msg::duplicate_code);
}

// A supplier not on file changes nothing: the look-up of the cell decides whether the code is valid.
Result supplier_chosen(const AgentEdit& edit)
{
    db::Found<CustomerSupplier> supplier =
        record_named(CustomerSupplier::by_code, edit.page.supplier_code.view());
    // Both empty results leave by this line: a supplier not on file has a zero error and so
    // passes, while a failed read hands back its code. In either case the page keeps what it held.
    if (!supplier)
        return supplier.error;
    AgentPageBuffer& page = edit.page;
    // From here the supplier's data replaces what was typed, blank fields included, since no field
    // is tested before it is overwritten.
    page.name = supplier->name;
    page.name_2 = supplier->name_2;
    page.address = supplier->address;
    page.town = supplier->town;
    page.postcode = supplier->postcode;
    page.province = supplier->province;
    page.vat_number = supplier->vat_number;
    page.tax_code = supplier->tax_code;
    return 0;
}

Result category_chosen(const AgentEdit& edit)
{
    db::Found<CommissionCategory> category =
        record_named(CommissionCategory::by_code, edit.page.commission_category_code.view());
    // Only the base percentage is taken over, and the total needs no refresh, as the percentage
    // has no part in it. An unknown category leaves the percentage as it was.
    if (category)
        edit.page.commission_percent = category->base_commission;
    return category.error;
}

// Each entry ties a cell to the function run for it. The total's function returns nothing, so it
// is wrapped to fit the table's signature.
constexpr PageCheck<AgentPageBuffer> agent_checks[] = {
    {A::code, agent_code_free},
    {A::supplier_code, supplier_chosen},
    {A::commission_category_code, category_chosen},
    {A::fixed_commissions, accepting<show_total_commissions>},
    {A::variable_commissions, accepting<show_total_commissions>},
};

class AgentCard : public ArchiveCard<Agent, AgentPageBuffer>
{
public:
    CardDescription description() const override { return card_of_archive(Agent::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Agent agent = master(desc);
        set_notes_title(title, agent.code.view(), agent.name.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    bool notes_by_code() const override { return true; }
    Tag stored_code_field() const override { return A::code; }
    std::span<const PageCheck<AgentPageBuffer>> checks() const override { return agent_checks; }
    void preset(const AgentEdit& edit) override { show_total_commissions(edit.page); }
    void record_shown(ArchiveDesc& desc) override
    {
        // The base class goes first, because the total is added up from the amounts of the record
        // being shown.
        ArchiveCard::record_shown(desc);
        edit_page<AgentPageBuffer>(desc, [](const AgentEdit& e) { show_total_commissions(e.page); });
    }
};

} // namespace

const CardMaker declared_card::agent_card = made_card<AgentCard>;

} // namespace velto
