#include "app/areas.h"

#include "app/cards/cards_area.h"

namespace velto {

void register_program_areas()
{
    register_cards_area();
}

} // namespace velto
