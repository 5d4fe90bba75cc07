#include "app/areas.h"
#include "app/cards/card_handler.h"
#include "app/shell/window_openers.h"
#include "records/archive_catalog.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// A card finds its windows in its archive's declaration, and a declared card
// is registered by its area: either missing leaves a card that cannot open.
TEST(ProgramAreas, EveryCardAndItsDeclaredWindowsMeet)
{
    register_program_areas();
    for (const StoredFields& archive : stored_archive_fields())
        if (CardHandler* handler = find_card_handler(archive.tag)) {
            CardDescription card = handler->description();
            EXPECT_NE(card.card_window_id, 0) << archive.tag.text();
            if (const ArchiveWindows* windows = archive_windows_of(archive.tag)) {
                EXPECT_EQ(card.card_member, windows->card_member) << archive.tag.text();
            }
        }
    for (const ArchiveWindows& windows : archive_windows())
        if (windows.card_window != 0) {
            EXPECT_NE(find_card_handler(windows.archive), nullptr) << windows.archive.text();
        }
}

} // namespace
} // namespace velto
