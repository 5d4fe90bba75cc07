#include "app/documents/document_area.h"

#include "app/documents/agreement_lists.h"
#include "app/documents/commission_list.h"
#include "app/orders/order_fulfilment_window.h"

namespace velto {

// The cards register themselves with the other declared cards; the windows the
// documents open beside them come here.
void register_document_area()
{
    register_agreement_lists_window();
    register_commission_list_window();
    register_order_fulfilment_window();
}

} // namespace velto
