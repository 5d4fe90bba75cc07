#pragma once
// The checks of the header fields that every order page and the offers'
// share: the party's and destination's address, who carries the goods, the
// delivery terms, the expenses total. Each is written over the page's own
// buffer, whose fields carry the same names.

#include "app/cards/archive_card.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_work_rows.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "records/carrier.h"
#include "records/customer_supplier.h"
#include "records/delivery_terms.h"
#include "records/discount_code.h"
#include "records/warehouse_causal.h"

namespace velto {

// The party's name and address on the page, and the destination's.
template <class Header>
PartyFields party_fields(Header& p)
{
    return {p.party_name, p.party_name_2, p.party_address, p.party_town, p.party_postcode, p.party_province};
}
template <class Header>
PartyFields destination_fields(Header& p)
{
    return {p.destination_name, p.destination_name_2,   p.destination_address,
            p.destination_town, p.destination_postcode, p.destination_province};
}
// The name and address the order is invoiced to, where the page keeps one.
template <class Header>
PartyFields billing_fields(Header& p)
{
    return {p.billing_name, p.billing_name_2,   p.billing_address,
            p.billing_town, p.billing_postcode, p.billing_province};
}

// The party on the page: its name, address and VAT number, its payment terms,
// its bank and the company's where the page keeps them, and its currency.
template <class Header>
void take_party(Header& p, const CustomerSupplier& party)
{
    party_fields(p).take(party);
    copy_text(p.party_vat_number, party.vat_number);
    copy_text(p.payment_terms_code, party.payment_terms_code);
    if constexpr (requires { p.bank_code; }) {
        copy_text(p.bank_code, party.bank_code);
        copy_text(p.company_bank_code, party.company_bank_code);
    }
    copy_text(p.currency_code, party.currency_code);
}

// The destination's shipping address when it has one, else its own.
template <class Header>
void take_destination(Header& p, const CustomerSupplier& party)
{
    if (is_blank(party.destination_name)) {
        destination_fields(p).take(party);
        return;
    }
    copy_text(p.destination_name, party.destination_name);
    copy_text(p.destination_name_2, party.destination_name_2);
    copy_text(p.destination_address, party.destination_address);
    copy_text(p.destination_town, party.destination_town);
    copy_text(p.destination_postcode, party.destination_postcode);
    copy_text(p.destination_province, party.destination_province);
}

// The warehouses and depots the causal moves the goods between.
template <class Header>
void take_causal_warehouses(Header& p, const WarehouseCausal& causal)
{
    p.exit_warehouse_code = causal.exit_warehouse_code;
    p.entry_warehouse_code = causal.entry_warehouse_code;
    p.exit_depot_code = causal.exit_depot_code;
    p.entry_depot_code = causal.entry_depot_code;
}

// The four expenses; the stamp duty an order also keeps is no part of them.
template <class Header>
void update_expenses_total(Header& page)
{
    page.expenses_total = order_expenses(company_settings(), page);
}

// The delivery terms' description beside their code, and their second one
// where the page keeps it; terms not found leave them.
template <class Header>
Result delivery_terms_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.delivery_terms_code))
        return 0;
    if (std::optional<DeliveryTerms> terms =
            shown_record(DeliveryTerms::by_code, p.delivery_terms_code.view())) {
        p.carriage_text.assign_cut(terms->description.view());
        if constexpr (requires { p.delivery_terms_text; })
            copy_text(p.delivery_terms_text, terms->description_2);
    }
    return 0;
}

// What the party's conditions give the page: the general discount of its
// discount code, the expenses it is charged (its transport expenses where
// `with_transport`), its delivery terms, its carrier and its price list.
template <class Header>
void take_party_conditions(ArchiveDesc& desc, Header& p, const CustomerSupplier& party, bool with_transport)
{
    p.general_discount = {};
    if (std::optional<DiscountCode> code = shown_record(DiscountCode::by_code, party.discount_code.view()))
        copy_text(p.general_discount, code->discount_formula);
    p.charge_expenses = party.charge_expenses;
    if (with_transport)
        p.transport_expenses = party.transport_expenses;
    update_expenses_total(p);
    copy_text(p.delivery_terms_code, party.delivery_terms_code);
    (void)delivery_terms_typed(PageEdit<Header>{desc, p});
    if (std::optional<Carrier> carrier = shown_record(Carrier::by_code, party.carrier_code.view())) {
        if constexpr (requires { p.carrier_code; })
            p.carrier_code = carrier->code;
        p.carrier_name.assign_cut(carrier->description.view());
        p.by_sender = {}, p.by_recipient = {};
    }
    p.price_list_number = party.price_list_number;
}

// Who carries, as the page shows it: the sender, the recipient or a carrier.
template <class TransportBy, class Header>
TransportBy transport_shown(const Header& p)
{
    if (!is_blank(p.by_sender))
        return TransportBy::sender;
    if (!is_blank(p.by_recipient))
        return TransportBy::recipient;
    if (!is_blank(p.carrier_name) || !is_blank(p.second_carrier_name))
        return TransportBy::carrier;
    return TransportBy::none;
}

// The field just left names a second party while another is set: refused.
// A carrier typed as "=" and its code takes the carrier's name, and its code
// where the page keeps one.
template <class Header>
Result transport_typed(const PageEdit<Header>& edit, bool filled)
{
    Header& p = edit.page;
    if constexpr (requires { p.carrier_code; }) {
        carrier_by_code(p.carrier_name, &p.carrier_code);
        carrier_by_code(p.second_carrier_name, &p.second_carrier_code);
    } else {
        carrier_by_code(p.carrier_name);
        carrier_by_code(p.second_carrier_name);
    }
    return transport_clash(!is_blank(p.by_sender), !is_blank(p.by_recipient),
                           !is_blank(p.carrier_name) || !is_blank(p.second_carrier_name), filled);
}
template <class Header>
Result sender_typed(const PageEdit<Header>& edit)
{
    if (!is_blank(edit.page.by_sender))
        edit.page.by_sender.assign_cut("X");
    return transport_typed(edit, !is_blank(edit.page.by_sender));
}
template <class Header>
Result recipient_typed(const PageEdit<Header>& edit)
{
    if (!is_blank(edit.page.by_recipient))
        edit.page.by_recipient.assign_cut("X");
    return transport_typed(edit, !is_blank(edit.page.by_recipient));
}
template <class Header>
Result carrier_typed(const PageEdit<Header>& edit)
{
    return transport_typed(edit, !is_blank(edit.page.carrier_name));
}
template <class Header>
Result second_carrier_typed(const PageEdit<Header>& edit)
{
    return transport_typed(edit, !is_blank(edit.page.second_carrier_name));
}
// A carrier's code gives its line the carrier's name; a blank code blanks the line.
template <class Header>
Result carrier_code_typed(const PageEdit<Header>& edit, FixedText<2>& code, FixedText<50>& line)
{
    if (is_blank(code))
        line = {};
    else if (std::optional<Carrier> carrier = shown_record(Carrier::by_code, code.view()))
        line.assign_cut(carrier->description.view());
    return transport_typed(edit, !is_blank(line));
}

// The transport marks as a stored order keeps them.
template <class Header, class TransportBy>
void show_transport_marks(Header& page, TransportBy by)
{
    page.by_sender.assign_cut(by == TransportBy::sender ? "X" : "");
    page.by_recipient.assign_cut(by == TransportBy::recipient ? "X" : "");
}

} // namespace velto
