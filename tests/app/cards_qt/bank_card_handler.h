#pragma once
// A simple card written on the card machinery: the bank record shown in one
// page, its description as data, its field checks as named functions.

#include "app/cards/archive_card.h"
#include "bank_card.h"
#include "records/bank.h"

namespace velto {

class BankCardHandler : public ArchiveCard<Bank, BankPageBuffer>
{
public:
    CardDescription description() const override;

    // An Italian bank's page has ABI and CAB; a foreign bank's shows only what it has.
    enum Kind : int32_t
    {
        italian = 1,
        foreign = 2,
    };
    int32_t kind_of_record(ArchiveDesc& desc) override;
    int32_t kind_in_form(ArchiveDesc& desc, Param form_data) override;
    void kind_changed(ArchiveDesc& desc, int32_t kind) override;
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override;

protected:
    // The foreign page is laid out otherwise than the Italian one the checks and defaults are for.
    bool first_page_is_typed(const ArchiveDesc& desc) const override { return desc.kind != foreign; }
    bool notes_by_code() const override { return true; }
    std::span<const PageCheck<BankPageBuffer>> checks() const override;
    void defaults(const PageEdit<BankPageBuffer>& edit) override;
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override;
};

BankCardHandler& bank_card_handler();

} // namespace velto
