#pragma once
// The files a supplier order goes out as, to the partners the program is set
// up for ("OL" on the order's card).

#include "platform/core/error.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

#include <span>
#include <string>

namespace velto {

struct OrderFileOutcome
{
    Result result = 0;
    std::string name = "errore!"; // the file's name once it is made
};

// The purchase-order file in semicolon segments, in the "_Out" folder named by
// the archive file. Its number is used up even when the file could not be made.
OrderFileOutcome write_po_segments_file(const SupplierOrder& order, std::span<const SupplierOrderRow> rows);

// Every file the program's options ask for, each followed by what came of it.
void send_order_files(const SupplierOrder& order, std::span<const SupplierOrderRow> rows);

} // namespace velto
