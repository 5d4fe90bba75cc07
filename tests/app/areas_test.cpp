#include "app/areas.h"
#include "app/cards/card_handler.h"
#include "app/shell/clients_window.h"
#include "app/shell/config_form.h"
#include "app/shell/member_procs.h"
#include "app/shell/window_openers.h"
#include "app/shell/xopl_window.h"
#include "records/archive_catalog.h"
#include "records/list_price.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velto {
namespace {

// A card finds its windows in its archive's declaration, and a declared card
// is registered by its area: either missing leaves a card that cannot open.
// The lists' prices alone are an archive without windows, reached only by
// the exchanges.
TEST(ProgramAreas, EveryCardAndItsDeclaredWindowsMeet)
{
    register_program_areas();
    constexpr Tag windowless[] = {ListPrice::tag};
    for (const StoredFields& archive : stored_archive_fields())
        if (CardHandler* handler = find_card_handler(archive.tag)) {
            CardDescription card = handler->description();
            bool has_windows = std::ranges::find(windowless, archive.tag) == std::end(windowless);
            EXPECT_EQ(card.card_window_id != 0, has_windows) << archive.tag.text();
            if (const ArchiveWindows* windows = archive_windows_of(archive.tag)) {
                EXPECT_EQ(card.card_member, windows->card_member) << archive.tag.text();
            }
        }
    for (const ArchiveWindows& windows : archive_windows())
        if (windows.card_window != 0) {
            EXPECT_NE(find_card_handler(windows.archive), nullptr) << windows.archive.text();
        }
}

// Every procedure that a window or member names is put in its slot by the
// program; a slot left empty would open its window without a procedure.
TEST(ProgramAreas, EveryNamedSlotHasItsProcedure)
{
    register_program_areas();
    register_config_windows();
    register_clients_window();
    register_xopl_window();
    FormProcTable table = form_proc_table();
    ASSERT_EQ(table.size(), static_cast<size_t>(proc_slot::count));
    for (const proc_slot::Named& named : proc_slot::named) {
        if (named.name.empty())
            continue;
        ASSERT_LT(named.slot, proc_slot::count) << named.name;
        const ProcSlot& slot = table[static_cast<size_t>(named.slot)];
        if (named.member_handler) {
            EXPECT_NE(slot.member, nullptr) << named.name;
        } else {
            EXPECT_NE(slot.form, nullptr) << named.name;
        }
    }
}

} // namespace
} // namespace velto
