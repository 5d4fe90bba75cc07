// The sales agents' card.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/lookups.h"
#include "records/agent.h"
#include "resources/accounts/agents.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

Result agent_code_free(const PageEdit<Agent>& edit)
{
    return refuse_taken_code(Agent::by_code, edit.page.code.view(), msg::duplicate_code);
}

// run_page_check answers 0 for a field without an entry, so of this page's fields only the code
// has a check here.
constexpr PageCheck<Agent> agent_checks[] = {{AgentPage::tags::code, agent_code_free}};

class AgentCard : public ArchiveCard<Agent>
{
public:
    CardDescription description() const override { return card_of_archive(Agent::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        // Held in a local because the views handed to set_notes_title point into it.
        Agent agent = master(desc);
        set_notes_title(title, agent.code.view(), agent.name.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    bool notes_by_code() const override { return true; }
    std::span<const PageCheck<Agent>> checks() const override { return agent_checks; }
};

} // namespace

// AgentCard sits in an unnamed namespace, so other files reach it through this maker.
const CardMaker declared_card::agent_card = made_card<AgentCard>;

} // namespace velto
