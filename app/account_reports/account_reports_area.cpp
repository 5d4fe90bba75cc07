/*
 * Gathers the registration of the accounting print windows in one place: each call hands over the
 * window of one print, from the archive lists to the open items, and a further print joins the
 * area by a call here.
 */
#include "app/account_reports/account_reports_area.h"

#include "app/account_reports/archive_lists.h"
#include "app/account_reports/asset_list.h"
#include "app/account_reports/asset_register.h"
#include "app/account_reports/general_journal.h"
#include "app/account_reports/journal_entries_print.h"
#include "app/account_reports/ledgers.h"
#include "app/account_reports/open_items_print.h"
#include "app/account_reports/trial_balance.h"

namespace velto {

void register_account_reports_area()
{
    register_archive_lists_window();
    register_asset_list_window();
    register_ledgers_window();
    register_general_journal_window();
    register_journal_entries_window();
    register_trial_balance_window();
    register_asset_register_window();
    register_open_items_window();
}

} // namespace velto
