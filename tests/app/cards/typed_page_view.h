#pragma once
// A card's one page in place of its window.

#include "app/cards/card_view.h"
#include "storage/layout/record.h"
#include "test_card_view.h"

namespace velto::testing {

// The card's one page as its grid would hold it: typing goes through the
// page's field checks, as leaving a field does.
template <class Buffer>
class TypedPageView : public TestCardView
{
public:
    explicit TypedPageView(ArchiveDesc& desc) : TestCardView(&desc, "Scheda")
    {
        RLClearRecord(record_image(page));
    }

    bool has_page(int page_number) const override { return page_number == 1; }
    RecordImage page_image(int) override { return record_image(page); }
    void preset_page(int) override { preset_blank(1); }

    // The user leaves a field typed into the page: its answer.
    Result leave(Tag field)
    {
        changed = true;
        return type(1, field);
    }
    Result final_check() { return type(1, Tag(), -1); }

    Buffer page{};
};

} // namespace velto::testing
