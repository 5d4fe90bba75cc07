#include "app/warehouse/list_prices_archive.h"

#include "app/cards/card_handler.h"
#include "database/vdx.h"
#include "records/list_price.h"

namespace velto {

namespace {

// Headerless, so no typed card: the machinery handles its bytes as they are.
class ListPricesArchive final : public CardHandler
{
public:
    CardDescription description() const override { return {}; }

    // An imported price replaces the one of its list and article.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        if (!image)
            return 0;
        constexpr int32_t key_length = sizeof(ListPrice::list_number) + sizeof(ListPrice::article_id);
        return VDXKey2RecID(ListPrice::tag, ListPrice::by_list_number_article_id.number, image, key_length);
    }
};

} // namespace

void register_list_prices_archive()
{
    static ListPricesArchive archive;
    register_card_handler(ListPrice::tag, archive, "Listini Prezzi");
}

} // namespace velto
