// The price lists' card: a new list gets a zero price for every article, a
// deleted one takes its prices with it.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/commands.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/discount_classes.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/warehouse/price_lists.h"
#include "app/warehouse/price_variation.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/article.h"
#include "records/price_list.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/price_lists.h"
#include "resources/warehouse/warehouse_messages.h"

#include <string>

namespace velto {

using namespace literals;

namespace {

using L = PriceListPage::tags;
using ListEdit = PageEdit<PriceList>;

Result list_number_found(int16_t number)
{
    return VDXKeyExists(PriceList::tag, PriceList::by_number.number, &number, sizeof number);
}

Result list_number_free(const ListEdit& edit)
{
    Result found = list_number_found(edit.page.number);
    return failed(found) ? found : found > 0 ? msg::duplicate_code : Result{0};
}

// Only a list generated from another one names it.
void lock_base_list(const ListEdit& edit)
{
    edit.lock(L::base_list_number, edit.page.base != PriceList::Base::other_list);
}

Result base_list_named(const ListEdit& edit)
{
    int16_t base = edit.page.base_list_number;
    if (base == 0)
        return 0;
    if (base == edit.page.number)
        return msg::price_list_on_itself;
    Result found = list_number_found(base);
    return failed(found) ? found : found > 0 ? Result{0} : msg::price_list_missing;
}

Result variation_typed(const ListEdit& edit)
{
    return discount_formula_typed(edit.page.variation_formula);
}

constexpr PageCheck<PriceList> price_list_checks[] = {
    {L::number, list_number_free},
    {L::base, accepting<lock_base_list>},
    {L::base_list_number, base_list_named},
    {L::variation_formula, variation_typed},
};

// What a job over a list's prices says when it did not get done: the whole
// job, or some of the prices ("N prezzi su M ...").
struct PricesNotDone
{
    std::string_view job, prices;
};

// A job over every price of a list under a status box; what did not get done is told.
// The box opens on the articles; the gauge follows the prices the job finds.
template <class Job>
void run_over_prices(TextKey text, PricesNotDone not_done, Job job)
{
    int32_t shown = get_record_count(Article::tag);
    StatusBox* box = show_status_box(dictionary_text(text).value_or(""), shown);
    ListPricesOutcome outcome = job([box, &shown](int32_t position, int32_t total) {
        if (total != shown)
            set_status_box_total(box, shown = total);
        step_status_box(box, position);
    });
    if (box)
        close_status_box(box);
    if (failed(outcome.error))
        return show_write_failure(outcome.error, PriceList::tag, not_done.job);
    if (outcome.failed > 0)
        (void)ask_text(std::to_string(outcome.failed) + " prezzi su " +
                           std::to_string(outcome.done + outcome.failed) + std::string(not_done.prices),
                       buttons::ok);
}

class PriceListCard : public ArchiveCard<PriceList>
{
public:
    CardDescription description() const override { return card_of_archive(PriceList::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        PriceList list = master(desc);
        set_notes_title(title, std::to_string(list.number), list.description.view());
    }
    void after_save(ArchiveDesc& desc, bool new_record) override
    {
        PriceList list = master(desc);
        if (new_record)
            run_over_prices(text::price_list_making,
                            {"I prezzi del listino non sono stati creati."_w,
                             " non sono stati creati: il listino è incompleto."_w},
                            [&](const ListPricesStep& step) {
                                return make_list_prices(list.number, list.currency_code.view(), step);
                            });
        // The prices are generated from the base in the list-variation window, which the user runs.
        if (list.base != PriceList::Base::none)
            open_price_list_generation(list.number, static_cast<PriceKind>(list.base), list.base_list_number,
                                       list.variation_formula.view());
    }
    // A list that cannot be read is not deleted: its prices, which go by its number, would stay.
    Result before_delete(ArchiveDesc&, int32_t id) override
    {
        db::Found<PriceList> list = db::find_by_id<PriceList>(id);
        deleted_list_ = list ? list->number : 0;
        return list.error;
    }
    void after_delete(ArchiveDesc&) override
    {
        if (deleted_list_ == 0)
            return;
        run_over_prices(text::price_list_removing,
                        {"I prezzi del listino non sono stati cancellati."_w,
                         " non sono stati cancellati: restano prezzi di un listino che non esiste più."_w},
                        [&](const ListPricesStep& step) { return remove_list_prices(deleted_list_, step); });
        deleted_list_ = 0;
    }

protected:
    Tag stored_code_field() const override { return L::number; }
    std::span<const PageCheck<PriceList>> checks() const override { return price_list_checks; }
    void preset(const ListEdit& edit) override { lock_base_list(edit); }

private:
    int16_t deleted_list_ = 0;
};

} // namespace

const CardMaker declared_card::price_list_card = made_card<PriceListCard>;

} // namespace velto
