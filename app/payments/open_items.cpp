/*
 * Turns a causal code into the effect it has on an open item, and gives movement rows an answer
 * that keeps an unsuitable causal apart from a failed read.
 */
#include "app/payments/open_items.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "records/accounting_causal.h"
#include "resources/cards/open_items.h"

namespace velto {

Result check_pa_causal(std::string_view causal_code, bool header, int* sign)
{
    AccountingCausal causal{};
    if (Result kind = get_tbcc_kind(causal_code, &causal); kind <= 0)
        return failed(kind) ? kind : msg::causal_unfit_for_items;
    // Cleared only once the causal has been found, so a caller's variable must start at 0, as the
    // one in ItemRowSign does.
    if (sign)
        *sign = 0;
    using Management = AccountingCausal::OpenItemManagement;
    Management management = causal.open_item_management;
    if (header)
        return management == Management::new_item ? Result{0} : msg::causal_unfit_for_items;
    if (management != Management::increase_item && management != Management::decrease_item)
        return msg::causal_unfit_for_items;
    if (sign)
        *sign = management == Management::increase_item ? 1 : -1;
    return 0;
}

ItemRowSign item_row_sign(std::string_view causal_code)
{
    ItemRowSign answer;
    Result fit = check_pa_causal(causal_code, false, &answer.sign);
    // An unfit causal is an ordinary answer for a row: it leaves both sign and error at 0.
    if (failed(fit) && fit != msg::causal_unfit_for_items)
        answer.error = fit;
    return answer;
}

} // namespace velto
