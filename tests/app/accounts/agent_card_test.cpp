// The agents' card: a new agent is saved under a code no other has.

#include "../cards/card_test.h"
#include "app/shell/lookups.h"
#include "records/agent.h"
#include "resources/accounts/agents.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Saves an agent through its card, then offers the same code for a second new record. The view
// gives typed access to the page's buffer, and the test class opens it over the agents' archive
// alone. The second step depends on the first having reached the archive.
class AgentView : public PagesView<PagePreset::blank, Agent>
{
public:
    explicit AgentView(ArchiveDesc& desc) : PagesView(desc, "Agenti") {}
    Agent& page = buffer<1>();
};

class AgentCardTest : public OneCardTest<AgentView>
{
protected:
    AgentCardTest() : OneCardTest(Agent::tag, {Agent::archive}) {}
};

TEST_F(AgentCardTest, ANewAgentIsSavedAndItsCodeIsNotGivenTwice)
{
    start_new_record(*desc, *view);
    view->page.code.assign_cut("A001");
    view->page.name.assign_cut("Rossi Mario");
    view->changed = true;
    save_card(*desc, *view);
    db::Found<Agent> saved = find_by_code(Agent::by_code, "A001");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name.view(), "Rossi Mario");

    start_new_record(*desc, *view);
    view->page.code.assign_cut("A001");
    // The refusal comes as the code is typed, before any save is tried.
    EXPECT_EQ(view->type(1, AgentPage::tags::code), msg::duplicate_code);
}

} // namespace
} // namespace velto::testing
