#pragma once
// Every built card's handler, registered by one line in the card's source:
//
//     const CardMaker declared_card::bank_card = made_card<BankCard>;
//
// The resources' `card` declarations list the makers, so that a card declared
// and not written fails the link, and the shell registers them all at start
// in the order the resources declare them.

#include "app/cards/card_handler.h"
#include "resources/archive_windows.h"

namespace velto {

// The card of type `Card`, made on first use.
template <class Card>
CardHandler& made_card()
{
    static Card card;
    return card;
}

// A card object that is built with its own settings.
template <auto& card>
CardHandler& card_object()
{
    return card;
}

// Every declared card answers its archive's card events from now on.
void register_declared_cards();
// One of them, as a test of that card registers it; false for an archive without a built card.
bool register_declared_card(Tag archive);

} // namespace velto
