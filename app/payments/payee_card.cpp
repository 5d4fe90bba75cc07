/*
 * Runs the payee card: it checks fields as they change, fills some from linked records and keeps
 * locks in step with the choices made. The table of checks ties a field's tag to its function,
 * which works on the page being edited. Functions that touch the window look for the card's view
 * first and do nothing without one. The same lock and check functions serve a changed field and a
 * page being preset, so both give the same state.
 */
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/payments/payee_particulars.h"
#include "app/shell/lookups.h"
#include "business/codes.h"
#include "database/db.h"
#include "records/customer_supplier.h"
#include "records/fee_causal.h"
#include "records/payee.h"
#include "resources/payments/payees.h"
#include "resources/shell/messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"

#include <initializer_list>

namespace velto {

namespace {

using tags = PayeePage::tags;
// The fields locked or checked here are all on this page.
constexpr int page = 1;
// The syntax check of an Italian VAT number, which a foreign one does not pass.
constexpr uint16_t italian_vat_number_check = 0x1000;

// Any value other than yes counts as no.
bool yes(YesNo answer)
{
    return answer == YesNo::yes;
}

// The disabled option is sent in both cases; the set bit is added only when locking, so one call
// can lock fields or open them again.
void lock_fields(CardView& view, std::initializer_list<Tag> fields, bool locked)
{
    for (Tag field : fields)
        view.set_field_option(page, field, cell_disabled | (locked ? field_opt_set : 0));
}

// Birth data belong to a person, the foreign state to a payee living abroad.
void apply_locks(CardView& view, const Payee& payee)
{
    // Locking leaves the values alone: birth data already typed stay in the payee when the answer
    // turns to no.
    lock_fields(view, {tags::birth_date, tags::birth_town, tags::sex, tags::birth_province},
                !yes(payee.natural_person));
    lock_fields(view, {tags::foreign_state_code, tags::foreign_state, tags::foreign_tax_code},
                !yes(payee.resident_abroad));
}

// Does nothing when the window, its grid or the field is not found. A country other than Italy
// passes 0, which takes off a check set earlier.
void apply_vat_number_check(CardView& view, const Payee& payee)
{
    FieldGrid* grid = view.window_form() ? FMGetItemGrid(view.window_form(), card_page_tag(page)) : nullptr;
    int32_t field = grid ? GRFindFieldByTag(grid, tags::vat_number) : 0;
    if (field > 0)
        (void)GRSetFieldCheck(grid, static_cast<uint32_t>(field),
                              payee.eu_country == EuCountry::it ? italian_vat_number_check : 0, -1);
}

using PayeeEdit = PageEdit<Payee>;

// An empty code fails the prefix test too, so the search for a duplicate runs only on codes such
// as P0012.
Result code_changed(const PayeeEdit& edit)
{
    const Payee& payee = edit.page;
    if (!payee.code.view().starts_with('P'))
        return msg::payee_code_without_p;
    return refuse_taken_code(Payee::by_code, payee.code.view(), msg::duplicate_code);
}

// The supplier code may be left empty. One that classifies as another kind of account is refused
// before any record is looked up, and the particulars change only if a supplier is found,
// replacing what was typed.
Result supplier_changed(const PayeeEdit& edit)
{
    Payee& payee = edit.page;
    if (!payee.supplier_code.empty() &&
        business::classify_account_code(payee.supplier_code.view()) != business::AccountKind::supplier)
        return msg::linked_code_not_supplier;
    if (std::optional<CustomerSupplier> supplier =
            linked_record(CustomerSupplier::by_code, payee.supplier_code.view()))
        take_payee_particulars(payee, *supplier);
    return 0;
}

// A causal with INPS certifies the contributions too.
void causal_changed(Payee& payee)
{
    // The kind is only ever raised here: a causal without INPS, or one not found, leaves the
    // certificate as it was.
    std::optional<FeeCausal> causal = shown_record(FeeCausal::by_code, payee.causal_code.view());
    if (causal && causal->inps_managed == YesNo::yes)
        payee.certificate_kind = CertificateKind::with_inps_and_inail;
}

// The locks and checks that follow a choice; a card without a window has none.
void follow_person(const PayeeEdit& edit)
{
    if (CardView* view = card_view_of(edit.desc))
        apply_locks(*view, edit.page);
}

void follow_country(const PayeeEdit& edit)
{
    if (CardView* view = card_view_of(edit.desc))
        apply_vat_number_check(*view, edit.page);
}

// The functions wrapped in accepting return nothing and so cannot refuse the value; the first two
// return a Result that can.
constexpr PageCheck<Payee> payee_checks[] = {
    {tags::code, code_changed},
    {tags::supplier_code, supplier_changed},
    {tags::natural_person, accepting<follow_person>},
    {tags::resident_abroad, accepting<follow_person>},
    {tags::eu_country, accepting<follow_country>},
    {tags::causal_code, accepting<causal_changed>},
};

class PayeeCard : public ArchiveCard<Payee>
{
public:
    CardDescription description() const override { return card_of_archive(Payee::tag); }
    // The code can be typed only while the record is new; once a stored one is shown it is locked.
    void new_record(ArchiveDesc& desc, Param) override { protect_code(desc, false); }
    void record_shown(ArchiveDesc& desc) override { protect_code(desc, true); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Payee payee = master(desc);
        set_notes_title(title, payee.code.view(), payee.name.view());
    }
    // The page is checked only in its window.
    Result check_field(ArchiveDesc& desc, int page_number, const RecordImage& record, Tag field) override
    {
        return card_view_of(desc) ? ArchiveCard::check_field(desc, page_number, record, field) : Result{0};
    }

protected:
    bool notes_by_code() const override { return true; }
    std::span<const PageCheck<Payee>> checks() const override { return payee_checks; }
    // Starting values only; the locks that match them are applied in preset.
    void defaults(const PayeeEdit& edit) override
    {
        Payee& payee = edit.page;
        payee.natural_person = YesNo::yes;
        payee.eu_country = EuCountry::it;
        payee.resident_abroad = YesNo::no;
        payee.certificate_kind = CertificateKind::plain;
    }
    // With the defaults, a resident natural person in Italy, birth data are open, the foreign
    // fields locked and the Italian VAT check on.
    void preset(const PayeeEdit& edit) override
    {
        follow_person(edit);
        follow_country(edit);
    }

private:
    static void protect_code(ArchiveDesc& desc, bool stored)
    {
        if (CardView* view = card_view_of(desc))
            lock_fields(*view, {tags::code}, stored);
    }
};

} // namespace

const CardMaker declared_card::payee_card = made_card<PayeeCard>;

} // namespace velto
