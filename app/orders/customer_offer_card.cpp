// The card of an offer to a customer: its header, its hundred rows, and the
// row the caret was last on. It shares the order cards' rows page and header
// checks; an offer takes its type's number when it is first saved, and
// "Revisione" moves its revision on. It works out no totals, prints nothing
// and becomes no order yet: those commands say they are not available.
#include "app/cards/card_registry.h"
#include "app/documents/document_state.h"
#include "app/orders/customer_offer_rows.h"
#include "app/orders/order_card_flows.h"
#include "app/orders/order_header_checks.h"
#include "app/orders/order_rows_card.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "business/discount_formula.h"
#include "platform/dates/dates.h"
#include "records/customer_supplier.h"
#include "records/discount_code.h"
#include "records/document_type.h"
#include "resources/documents/documents.h"
#include "resources/orders/customer_offers.h"
#include "resources/shell/messages.h"
#include "resources/tables/table_messages.h"

namespace velto {

namespace {

using Header = CustomerOfferHeaderPageBuffer;
using Lines = CustomerOfferRowLines::Buffer;
using Details = CustomerOfferDetailsPageBuffer;
using header_tags = CustomerOfferHeaderPage::tags;
using line_tags = CustomerOfferRowLines::tags;
using detail_tags = CustomerOfferDetailsPage::tags;
using TransportBy = CustomerOffer::TransportBy;
namespace card_items = item::customer_offer_card;

// What the offer is made of: its records and pages.
struct CustomerOfferKind
{
    using Order = CustomerOffer;
    using Row = CustomerOfferRow;
    using HeaderPage = CustomerOfferHeaderPage;
    using LinesPage = CustomerOfferRowLines;
    using DetailsPage = CustomerOfferDetailsPage;
    using Work = OfferWorkRow;
    static constexpr bool paged = false;

    static constexpr auto& cleared_row = cleared_offer_row;
    // The trailing text argument goes unused: an offer's rows come from the company settings and
    // the work rows alone, and stored_offer_rows drops those without a code.
    static std::vector<Row> stored_rows(const business::CompanySettings& company, std::span<const Work> rows,
                                        std::string_view)
    {
        return stored_offer_rows(company, rows);
    }
};

// The customer's invoicing address when it has one, else its own.
void take_billing(Header& p, const CustomerSupplier& party)
{
    // The mailing name alone decides which address is used. When it is blank the other mailing
    // fields are ignored even if filled; when it is there, all six fields are taken from the
    // mailing side, so the two addresses are not mixed.
    if (is_blank(party.mailing_name)) {
        billing_fields(p).take(party);
        return;
    }
    copy_text(p.billing_name, party.mailing_name);
    copy_text(p.billing_name_2, party.mailing_name_2);
    copy_text(p.billing_address, party.mailing_address);
    copy_text(p.billing_town, party.mailing_town);
    copy_text(p.billing_postcode, party.mailing_postcode);
    copy_text(p.billing_province, party.mailing_province);
}

// A blank code is accepted and empties the destination's fields. A code that is not found is
// refused before anything on the page changes, so the destination shown earlier stays.
Result destination_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.destination_code)) {
        destination_fields(p).clear();
        return 0;
    }
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, p.destination_code.view());
    // A failed read is reported as itself; code_not_found is the answer when the read went well
    // and no party has the code.
    if (!party)
        return party.error ? party.error : msg::code_not_found;
    destination_fields(p).take(*party);
    return 0;
}

Result general_discount_typed(const PageEdit<Header>& edit)
{
    return take_general_discount(edit.page.general_discount);
}

// Ties the shared carrier rule to one code and name pair, so that it has the one-argument form
// that header_checks holds. The second carrier has its own wrapper for the same reason.
Result carrier_code_checked(const PageEdit<Header>& edit)
{
    return carrier_code_typed(edit, edit.page.carrier_code, edit.page.carrier_name);
}
Result second_carrier_code_checked(const PageEdit<Header>& edit)
{
    return carrier_code_typed(edit, edit.page.second_carrier_code, edit.page.second_carrier_name);
}

// A type of another kind than `kind` is refused with `wrong`.
Result type_of_kind(const FixedText<2>& code, DocumentType::Kind kind, Result wrong,
                    std::optional<DocumentType>* taken = nullptr)
{
    // A read error, an unknown code and a type of the wrong kind each have their own answer. The
    // caller's record is written after all three are past, so a refused code leaves what the
    // caller had.
    db::Found<DocumentType> type = find_by_code(DocumentType::by_code, code.view());
    if (!type)
        return type.error ? type.error : msg::table_code_not_found;
    if (type->kind != kind)
        return wrong;
    if (taken)
        *taken = *type;
    return 0;
}

Result order_type_typed(const PageEdit<Header>& edit)
{
    // The order type may stay blank. The offer's own type has no such way out in type_typed, where
    // a blank code goes to the lookup like any other.
    if (is_blank(edit.page.order_type_code))
        return 0;
    return type_of_kind(edit.page.order_type_code, DocumentType::Kind::customer_order,
                        msg::type_not_for_customer_orders);
}

void lock_corrective_actions(ArchiveDesc& desc, const Header& page)
{
    // The field is open for a review outcome of 1 and locked for the rest. It depends on another
    // field of the page, so the lock is worked out again when that outcome is typed, when a page
    // is preset and when an offer is shown.
    lock_card_field(desc, header_tags::corrective_actions, page.review_outcome != 1);
}

// Header fields whose rule needs nothing kept by the card. The type, the customer and the review
// outcome are missing from the table because check_field answers for them before the base class is
// asked.
constexpr PageCheck<Header> header_checks[] = {
    {header_tags::destination_code, destination_typed},
    {header_tags::order_type_code, order_type_typed},
    {header_tags::general_discount, general_discount_typed},
    {header_tags::delivery_terms_code, delivery_terms_typed<Header>},
    {header_tags::by_sender, sender_typed<Header>},
    {header_tags::by_recipient, recipient_typed<Header>},
    {header_tags::carrier_code, carrier_code_checked},
    {header_tags::carrier_name, carrier_typed<Header>},
    {header_tags::second_carrier_code, second_carrier_code_checked},
    {header_tags::second_carrier_name, second_carrier_typed<Header>},
};

// Keeps the offer's state between calls: the type last accepted, whether the offer is confirmed,
// and the row the details page belongs to. Typing changes the pages and the work rows;
// check_before_save settles the shown lines and the number, and collected completes the record
// from the pages and this state. Code that shows another offer has to renew all of that state, or
// the next save would carry values over from the previous one.
class CustomerOfferCard : public OrderRowsCard<CustomerOfferKind>
{
public:
    void cleared(ArchiveDesc& desc) override
    {
        // collected writes type_ into the record whenever it is set, so the previous offer's type
        // has to go here.
        type_.reset();
        confirmed_ = false;
        current_row_ = 0;
        show_marks(desc, false, false);
    }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        OrderRowsCard::new_record(desc, form);
        // The confirmed flag of a saved offer is built from this member alone, so a new offer must
        // not inherit it from the one shown before.
        confirmed_ = false;
        show_row_details(desc, 0);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        OrderRowsCard::record_shown(desc);
        show_offer(desc, false);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        OrderRowsCard::duplicated(desc);
        show_offer(desc, true);
    }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        // The revision button is the one command that does something; the other four answer that
        // they are not available.
        if (control == card_items::xbut)
            revise(desc);
        else if (control == card_items::xbu1 || control == card_items::xbu2 || control == card_items::xbu3 ||
                 control == card_items::xbu4)
            (void)command_not_available();
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        // The three fields tested here return at once, so the base class does not check them a
        // second time. Any other header field, and every field of the other pages, goes on to the
        // base class.
        if (page == header_page) {
            auto on_header = [&](auto rule) { return edit_page<Header>(desc, image, rule); };
            if (field == header_tags::type_code)
                return on_header([&](const PageEdit<Header>& edit) { return type_typed(desc, edit.page); });
            if (field == header_tags::customer_code)
                return on_header(
                    [&](const PageEdit<Header>& edit) { return customer_typed(desc, edit.page); });
            if (field == header_tags::review_outcome)
                return on_header([&](const PageEdit<Header>& edit) {
                    lock_corrective_actions(desc, edit.page);
                    return Result{0};
                });
        }
        return OrderRowsCard::check_field(desc, page, image, field);
    }
    Result check_before_save(ArchiveDesc& desc) override
    {
        // The lines on the page go into the work rows first, because the rows are stored from
        // there. Nothing is refused at this step: it returns 0 whether or not a number was taken.
        keep_shown_lines(desc);
        take_number(desc);
        return 0;
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        Header& page = edit.page;
        refresh_local_status();
        // A preview of the internal number. Once the offer is stored, preset and show_offer put
        // the record's own id in its place.
        page.internal_number = next_number<CustomerOffer>();
        propose_first_type(page.type_code, DocumentType::Kind::offer);
        // A proposed code has not been through check_field, so its check is run by hand: it sets
        // type_ and proposes the number and suffix. The result is dropped, and a refused proposal
        // leaves type_ unset and the number alone.
        if (!is_blank(page.type_code))
            (void)type_typed(edit.desc, page);
        propose_first_type(page.order_type_code, DocumentType::Kind::customer_order);
        DayNumber today = DTGetToday();
        page.date = today;
        page.request_date = today;
        page.request_received_date = today;
        page.offer_status = Header::OfferStatus::new_offer;
        // The same value make_offer_revision gives for a blank revision, so the first press of the
        // button leads to "02".
        page.revision.assign_cut("01");
    }
    void preset(const PageEdit<Header>& edit) override
    {
        if (!edit.is_new())
            edit.page.internal_number = edit.desc.record_id;
        lock_corrective_actions(edit.desc, edit.page);
    }
    void collected(ArchiveDesc& desc, CustomerOffer& offer) override
    {
        // The accepted type wins over the code collected from the page. With no accepted type the
        // record's code stays as it is.
        if (type_)
            offer.type_code = type_->code;
        // The flags are rebuilt from nothing, so confirmed is the one flag that can be set when
        // this method ends.
        offer.flags = {};
        if (confirmed_)
            offer.flags.set(CustomerOffer::Flags::confirmed);
        // Set for a record not yet stored; on later saves this method leaves the stored value
        // alone.
        if (desc.record_id == 0)
            offer.latest_revision = 2;
        if (std::optional<Header> header = read_page<Header>(desc, header_page))
            offer.transport_by = transport_shown<TransportBy>(*header);
        // The total makes a round trip: show_offer puts the stored one on the details page and it
        // is read back from there. If the page cannot be read, the record's total is not touched.
        if (std::optional<Details> details = read_page<Details>(desc, details_page))
            offer.total = details->total;
    }

private:
    // ---- Numbers and revisions

    // A new offer, or a copy, takes its type's next number as it is first saved.
    void take_number(ArchiveDesc& desc)
    {
        // A stored offer keeps its number for good, whatever its type becomes later. Without an
        // accepted type there is no numbering to draw from, so the number on the page stays.
        if (desc.record_id != 0 || !type_)
            return;
        std::optional<Header> header = read_page<Header>(desc, header_page);
        if (!header)
            return;
        // The number goes to the page and not straight into the record. It replaces the proposal
        // made when the type was typed, which may be out of date if another offer has taken that
        // number since.
        if (std::optional<int32_t> number = take_number_at_save(type_->code.view(), header->date))
            edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { edit.page.number = *number; });
    }

    // "Revisione" moves the revision on; with Ctrl it starts a sub-revision.
    void revise(ArchiveDesc& desc)
    {
        // The state of the key is read once, before the page is edited. From "03" a plain press
        // gives "04" and a press with Ctrl "03.01"; from "03.01" a plain press gives "03.02".
        bool sub_revision = ctrl_held();
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            edit.page.revision.assign_cut(make_offer_revision(edit.page.revision.view(), sub_revision));
        });
        // The revision was changed by a button and not typed into a field, so the record is marked
        // as changed here.
        desc.set(ADF_CHANGED);
    }

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page)
    {
        // The lookup fills a local, and TRY leaves the method on a refusal, so type_ keeps the
        // last accepted type and never holds a refused one.
        std::optional<DocumentType> type;
        TRY(type_of_kind(page.type_code, DocumentType::Kind::offer, msg::type_not_for_offers, &type));
        type_ = type;
        // Changing the type of a stored offer does not renumber it; a proposal is made for an
        // offer that has no record yet.
        if (desc.record_id == 0)
            propose_offer_number(page);
        return 0;
    }
    // The number the offer's type would give next, and its suffix; taken only at the save.
    void propose_offer_number(Header& page) const
    {
        if (!type_)
            return;
        // Reads the next number without using it up. At the save take_number replaces the number
        // but not the suffix, so the suffix kept with the offer is the one set here.
        page.number = next_number_of_type(*type_);
        page.suffix = type_->suffix;
    }

    Result customer_typed(ArchiveDesc& desc, Header& p)
    {
        // Taking the customer away also empties the destination, its code included. Otherwise the
        // next customer typed would find a destination code in place and keep the old address.
        if (is_blank(p.customer_code)) {
            party_fields(p).clear();
            p.party_vat_number = {};
            p.destination_code = {};
            destination_fields(p).clear();
            return 0;
        }
        db::Found<CustomerSupplier> found = find_by_code(CustomerSupplier::by_code, p.customer_code.view());
        if (!found)
            return found.error ? found.error : msg::code_not_found;
        const CustomerSupplier& party = *found;
        take_party(p, party);
        copy_text(p.agent_code, party.agent_code);
        take_party_conditions(desc, p, party, company_state().status.transport_charge_mode.bits() <= 1);
        take_billing(p, party);
        // The customer becomes its own destination when none was chosen. A destination code
        // already on the page is kept, so changing the customer does not overwrite a delivery
        // address typed by hand.
        if (is_blank(p.destination_code)) {
            p.destination_code = party.code;
            take_destination(p, party);
        }
        // The value passes unchanged from the party's enumeration to the page's, so both have to
        // give the same number to the same mode.
        p.transport_mode = static_cast<Header::TransportMode>(party.transport_mode);
        // The details page repeats the header's expenses total, so it is refreshed once the
        // customer's conditions are on the header.
        show_expenses(desc, p);
        return 0;
    }

    void expenses_changed(ArchiveDesc& desc, Header& page) override { show_expenses(desc, page); }
    void show_expenses(ArchiveDesc& desc, const Header& header)
    {
        // Copies one way, from the header to the details page. Whatever changes the header's total
        // has to call this afterwards, or the two pages disagree.
        edit_page<Details>(desc, details_page, [&](const PageEdit<Details>& edit) {
            edit.page.expenses_total = header.expenses_total;
        });
    }

    // ---- Rows

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field) override
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        // The work row is a copy: the page's line is laid over it, the rule for the typed field is
        // applied, and the row is priced and put back. The parts the page does not show, such as
        // the agent or the agreement, survive because they come from the stored half of that copy.
        OfferWorkRow work = rows.at(row);
        work.line = lines[row];
        typed_row_ = row;
        Result result = 0;
        if (field == line_tags::article_code)
            result = article_typed(desc, lines, row, work);
        else if (field == line_tags::description)
            copy_text(work.stored.description, work.line.description);
        else if (field == line_tags::discount)
            result = take_row_discount(work.line.discount);
        else if (field == line_tags::vat_code)
            mark_vat_code(work.figures, !is_blank(work.line.vat_code));
        if (row_has_code(work))
            work.figures.flags |= OrderRowFigures::in_use;
        // Pricing runs even when the field was refused, so the figures match the line on the page;
        // the refusal is returned at the end. It comes before the two writes below so that both
        // get the priced row.
        compute_of_row(company, work);
        lines[row] = work.line;
        rows.put(row, work);
        // Must follow the put, since it reads the work rows afresh and would otherwise show the
        // row as it was before this change.
        show_row_details(desc, row);
        return result;
    }

    // A code is the article's own once found (or the one a replaced article
    // stands for); a code no article has stays as typed. Nothing else of the
    // row is filled. With a reader of bar codes each reading adds one to the
    // row and the caret goes to the next row's code.
    Result article_typed(ArchiveDesc&, Lines& lines, size_t row, OfferWorkRow& work)
    {
        refresh_local_status();
        bool scanner = company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
        // With a reader, an empty code sends the caret back to the same column of the first row:
        // from row 2 it steps back twice the number of fields in a row. Without a reader the caret
        // moves as usual.
        if (!row_has_code(work)) {
            if (scanner)
                GRSetNextFieldStep(-static_cast<int16_t>(row * CustomerOfferRowLines::fields_per_row));
            return 0;
        }
        // A code that begins with this sign is accepted as typed: no article is looked up, and
        // with a reader no quantity is added either.
        if (work.line.article_code.view().front() == '#')
            return 0;
        business::ArticleCode code = work.line.article_code;
        // Three outcomes are told apart. An unknown code leaves the method with success, any other
        // failure is returned by TRY, and a found article goes on below.
        Article article{};
        // A code no article answers waits for the row's own checks.
        if (Result stood = find_article_stood_for(code, article); stood != msg::code_not_found)
            TRY(stood);
        else
            return 0;
        work.line.article_code = code;
        // A kit gets its code but no counted quantity and no caret step, even with a reader.
        if (article.kind == Article::Kind::kit || !scanner)
            return 0;
        business::CompanySettings company = company_settings();
        // A row that already has quantity 2 becomes 3 with one more reading. The "1" is made with
        // the company's quantity decimals, so it is added on the same scale as the quantity in the
        // row.
        work.line.quantity = business::add_quantity_to(company, work.line.quantity,
                                                       Quantity::from_text("1", company.decimals.quantities));
        // The last row has no row below it, so the caret step is left alone there.
        if (row + 1 < lines.size())
            GRSetNextFieldStep(CustomerOfferRowLines::fields_per_row);
        return 0;
    }

    // ---- The details page

    Result detail_typed(ArchiveDesc& desc, Details& page, Tag field) override
    {
        WorkRows rows(desc);
        // The details belong to the row that show_row_details showed last; current_row_ is the
        // only link between this page and that row.
        OfferWorkRow row = rows.at(current_row_);
        Result result = 0;
        if (field == detail_tags::full_description) {
            // The description is kept in two places and both must change. stored_offer_rows
            // prefers the stored text and uses the line's when the stored one is blank, so a
            // change to the line alone would be lost at the save.
            copy_text(row.stored.description, page.full_description);
            copy_text(row.line.description, page.full_description);
        } else if (field == detail_tags::agent_code)
            row.stored.agent_code = page.agent_code;
        else if (field == detail_tags::internal_reference)
            row.stored.internal_reference = page.internal_reference;
        else if (field == detail_tags::agreement_code) {
            Header header = header_of(desc);
            if (!is_blank(page.agreement_code))
                result = check_framework_agreement(page.agreement_code.view(), header.date,
                                                   header.customer_code.view(), false);
            // An agreement not valid on the offer's date leaves the row's earlier code in place.
            // With any other answer the typed code is kept, even when that answer is returned as a
            // refusal, and a blank code clears the row's.
            if (result != msg::agreement_not_valid_on_date)
                row.stored.agreement_code = page.agreement_code;
        }
        rows.put(current_row_, row);
        show_line(desc, current_row_, row);
        return result;
    }

    void show_row_details(ArchiveDesc& desc, size_t index) override
    {
        // From here on, what is typed on the details page goes to this row.
        current_row_ = index;
        std::vector<OfferWorkRow> all = WorkRows(desc).all();
        if (index >= all.size())
            return;
        const OfferWorkRow& row = all[index];
        edit_page<Details>(desc, details_page, [&](const PageEdit<Details>& edit) {
            show_row_fields(edit.page, row, index);
            edit.page.agent_code = row.stored.agent_code;
        });
    }

    // ---- Showing a stored offer

    void show_offer(ArchiveDesc& desc, bool copy)
    {
        current_row_ = 0;
        CustomerOffer offer = master(desc);
        // A copy starts unconfirmed even when its source was confirmed.
        confirmed_ = !copy && offer.flags.has(CustomerOffer::Flags::confirmed);
        type_.reset();
        // Has to be in place before the header is edited, because a copy's number and suffix are
        // proposed from it.
        type_ = shown_record(DocumentType::by_code, offer.type_code.view());
        show_rows(desc);
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            Header& page = edit.page;
            update_expenses_total(page);
            show_transport_marks(page, offer.transport_by);
            lock_corrective_actions(desc, page);
            // A stored offer shows its own id. A copy has no record yet, so it gets a preview of
            // the next id, and below it revision "01" and the next number of its type.
            page.internal_number = copy ? next_number<CustomerOffer>() : desc.record_id;
            if (copy) {
                page.revision.assign_cut("01");
                propose_offer_number(page);
            }
            show_expenses(desc, page);
        });
        edit_page<Details>(desc, details_page,
                           [&](const PageEdit<Details>& edit) { edit.page.total = offer.total; });
        show_row_details(desc, 0);
        // The marks describe a stored offer. A copy still has its source's accepted status in the
        // record read above, so it is held back here.
        bool stored = !copy && desc.record_id != 0;
        show_marks(desc, stored && confirmed_,
                   stored && offer.offer_status == CustomerOffer::OfferStatus::accepted);
    }

    void show_rows(ArchiveDesc& desc)
    {
        business::CompanySettings company = company_settings();
        std::vector<CustomerOfferRow> stored = rows(desc);
        WorkRows work(desc);
        size_t n = 0;
        // Stops at the shorter of the two lists. With 3 stored rows, work rows 0 to 2 are filled
        // here and those from 3 on are cleared below, so nothing of the offer shown before
        // remains.
        for (; n < stored.size() && n < work.size(); ++n)
            work.put(n, offer_work_row(company, stored[n]));
        for (; n < work.size(); ++n)
            work.put(n, cleared_offer_row());
        if (CardView* view = card_view_of(desc))
            show_detail_page(desc, *view, true);
    }

    void show_marks(const ArchiveDesc& desc, bool confirmed, bool accepted) const
    {
        // Without a window there are no controls to set, and the call does nothing.
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        // A mark is switched on by its own bit and off by zero.
        set_control_value(view->window_id(), view->window_form(), card_items::conf,
                          confirmed ? card_items::tcnf_bit : 0);
        set_control_value(view->window_id(), view->window_form(), card_items::acta,
                          accepted ? card_items::tact_bit : 0);
    }

    // Empty until a type is accepted or a stored offer's type is found. While it is empty, no
    // number is taken and the record's type code is left alone.
    std::optional<DocumentType> type_; // of the offer shown
    bool confirmed_ = false;           // as the offer was stored; a copy starts unconfirmed
};

} // namespace

const CardMaker declared_card::customer_offer_card = made_card<CustomerOfferCard>;

} // namespace velto
