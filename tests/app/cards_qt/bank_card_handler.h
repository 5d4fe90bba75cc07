#pragma once
// A simple card written on the card machinery: the bank record shown in one
// page, its description as data, its field checks as named functions.

#include "app/cards/card_handler.h"
#include "bank_card.h"
#include "records/bank.h"

namespace velto {

class BankCardHandler : public RecordCard<Bank, BankPageBuffer>
{
public:
    CardDescription description() const override;

protected:
    std::span<const FieldCheck<BankPageBuffer>> checks() const override;
    void defaults(BankPageBuffer& page) override;
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override;
};

BankCardHandler& bank_card_handler();

} // namespace velto
