#include "app/journal/journal_area.h"

#include "app/journal/journal_card.h"

namespace velto {

void register_journal_area()
{
    register_journal_card();
}

} // namespace velto
