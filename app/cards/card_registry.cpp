#include "app/cards/card_registry.h"

namespace velto {

namespace {

void register_one(const DeclaredCard& card)
{
    register_card_handler(card.archive, (*card.make)(), card.title);
}

} // namespace

void register_declared_cards()
{
    for (const DeclaredCard& card : declared_cards)
        register_one(card);
}

bool register_declared_card(Tag archive)
{
    for (const DeclaredCard& card : declared_cards)
        if (card.archive == archive) {
            register_one(card);
            return true;
        }
    return false;
}

} // namespace velto
