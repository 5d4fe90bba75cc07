#pragma once
// The account statements of customers and suppliers: each open item of a
// document dated in the period, its payments, a balance per item and per
// account, the days the account took on average to pay its settled items and,
// on request, what it is exposed for. The suppliers' lists of payments and of
// invoices print on the same pages with one total.

#include "app/account_reports/open_items_print.h"

namespace velto {

// Kinds customer_statements and supplier_statements.
Result print_account_statements(const OpenItemOptions& options);
// Kinds supplier_payments and supplier_invoices.
Result print_supplier_list(const OpenItemOptions& options);

} // namespace velto
