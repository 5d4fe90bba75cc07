/*
 * Lets the user pick one article out of several that share a code. The outermost call looks for
 * those articles, opens the window when there are at least two and tells its caller whether to go
 * on. The candidates and the callback wait in one static state, filled before the window opens and
 * reset when it closes. The chosen code reaches the caller through the callback, not through a
 * return value.
 */
#include "app/warehouse/alternative_codes.h"

#include "app/cards/list_elements.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/archive_desc.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/member_procs.h"
#include "app/shell/settings.h"
#include "app/shell/window_openers.h"
#include "app/shell/window_routines.h"
#include "database/db.h"
#include "resources/warehouse/alternative_codes.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/control_items.h"

#include <memory>
#include <string>
#include <utility>

namespace velto {

namespace {

namespace items = item::alternative_codes;

struct AlternativeCodes
{
    // In the order of the list's rows: choose() turns the selected row back into an index here.
    std::vector<Article> candidates;
    std::function<void(std::string_view)> take;
    // The articles' list, showing only the candidates.
    std::unique_ptr<ArchiveDesc> list;
};
AlternativeCodes& alternative_codes()
{
    static AlternativeCodes state;
    return state;
}

void created(FormRecord* form)
{
    AlternativeCodes& state = alternative_codes();
    ArchiveDesc* articles = get_archive_desc(Article::tag);
    if (!articles)
        return;
    state.list = list_copy_of(*articles);
    ArchiveDesc& list = *state.list;
    set_list_key(list, 1);
    for (const Article& article : state.candidates)
        list.selection.push_back({article.header.id, 0});
    // The counts describe the selection, not the whole archive, so three candidates give three
    // rows.
    list.sel_count = static_cast<int32_t>(list.selection.size());
    list.list_count = list.sel_count;
    list.record_count = list.sel_count;
    list.list_pos = 1;
    (void)set_list_item_rows<list_row_proc>(form, items::list, &list);
}

void choose(WindowId window, FormRecord* form)
{
    AlternativeCodes& state = alternative_codes();
    int32_t row = selected_list_row(window, form, items::list);
    if (row < 1 || static_cast<size_t>(row) > state.candidates.size())
        return;
    // Row 1 is candidate 0. The code is copied so that it outlives any change the callback makes
    // to the state.
    std::string code(state.candidates[static_cast<size_t>(row - 1)].code.view());
    if (state.take)
        state.take(code);
    form->close_request = 1;
}

int32_t alternative_codes_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                               Param p2)
{
    AlternativeCodes& state = alternative_codes();
    switch (event) {
    case form_event_layout:
        created(form);
        break;
    case form_event_opened:
        (void)FMSendItemMessage(window, form, items::list, WSet, 0,
                                static_cast<Param>(state.candidates.size()));
        break;
    case form_event_action:
        if ((tag == items::buts && p2 == items::acce_button) || (tag == items::list && p1 != 0))
            choose(window, form);
        else if (tag == items::buts)
            form->close_request = 1;
        break;
    case form_event_closed:
        // Frees the list the rows were drawn from, along with the candidates and the callback.
        state = AlternativeCodes{};
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

Result open_alternative_codes(std::vector<Article> candidates,
                              std::function<void(std::string_view code)> take)
{
    // A single candidate leaves nothing to choose, and without the articles' archive the list
    // could not be built.
    if (candidates.size() < 2 || !get_archive_desc(Article::tag))
        return db::bad_argument;
    AlternativeCodes& state = alternative_codes();
    state.candidates = std::move(candidates);
    state.take = std::move(take);
    // While the choice is open only the company menu is offered.
    int32_t member = open_dialog_window(window::alternative_codes);
    return member > 0 ? Result{0} : Result{member};
}

// Gives 1 when the window was opened, 0 when there is nothing to ask (option off, or fewer than
// two articles found) and otherwise the failure.
Result offer_articles_sharing_codes(const Article& article, std::function<void(std::string_view code)> take)
{
    if ((program_config().offer_alternative_codes & 0x1) == 0)
        return 0;
    std::vector<Article> named;
    TRY(find_articles_by_alt_codes(article.code.view(), article.alternative_code.view(),
                                   article.barcode.view(), named));
    if (named.size() < 2)
        return 0;
    TRY(open_alternative_codes(std::move(named), std::move(take)));
    return 1;
}

// No value means the caller goes on with the article it has; 0 means the window is open and the
// choice will come through take; anything else is a failure. just_chosen stops the question from
// coming back for an article picked a moment ago, whose codes are still shared.
std::optional<Result> ask_which_article(const Article& article, bool just_chosen,
                                        std::function<void(std::string_view code)> take)
{
    if (just_chosen)
        return std::nullopt;
    Result offered = offer_articles_sharing_codes(article, std::move(take));
    if (offered == 0)
        return std::nullopt;
    return offered > 0 ? Result{0} : offered;
}

void register_alternative_codes_window()
{
    set_form_proc(proc_slot::alternative_codes, alternative_codes_proc);
}

} // namespace velto
