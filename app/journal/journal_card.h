#pragma once
// The journal entry card: five kinds of entry, each with its header page and
// rows page. The window sends the entry in its kind's form; the server stores
// its rows, balances, protocol, open items and deferred VAT.

namespace velto {

class CardHandler;

CardHandler& journal_card();

} // namespace velto
