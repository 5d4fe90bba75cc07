#pragma once
// The standard article card's own commands: its prints, each behind the
// user's right to it, and the keys with AltGr.

#include "app/shell/archive_desc.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <optional>

namespace velto {

enum class ArticlePrint
{
    lots,
    customer_orders,
    supplier_orders,
    prices,
    stock_card,
};
// The print of the card's button `control`; none for another control.
std::optional<ArticlePrint> article_print_of(Tag control);
// The prints' buttons enabled, or all disabled: a stored standard article has them.
void offer_article_prints(const ArchiveDesc& desc, bool offered);
// The print for the stored article, once the user's right to it is checked.
void run_article_print(ArticlePrint print, int32_t article_id);

enum class ArticleKey
{
    none,
    unlock_lots,         // AltGr+Up: the lots flag of a stored article may change
    recompute_take_up,   // AltGr+*
    clear_carry_forward, // AltGr+/
    stock_check,         // AltGr+|
};
ArticleKey article_key_of(int32_t modifiers, int32_t character);

// The question before the year's carry-forward is cleared: true for Yes.
bool carry_forward_clear_confirmed();

} // namespace velto
