#include "app/cards/card_prints.h"

namespace velto {

CardPrints& card_prints()
{
    static CardPrints prints;
    return prints;
}

} // namespace velto
