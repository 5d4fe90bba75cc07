// "Operazioni IVA Rilevanti": an operation of the communication to the tax
// agency. Its section decides which particulars may be typed.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "database/vdx.h"
#include "platform/dates/dates.h"
#include "records/customer_supplier.h"
#include "records/relevant_vat_operation.h"
#include "resources/assets/relevant_operations.h"

#include <initializer_list>
#include <string>

namespace velto {

namespace {

using Page = RelevantOperationPageBuffer;
using Edit = PageEdit<Page>;
using tags = RelevantOperationPage::tags;
using Section = Page::Section;

constexpr std::initializer_list<Tag> non_resident = {
    tags::surname,        tags::first_name,       tags::birth_date,          tags::birth_town,
    tags::birth_province, tags::birth_state_code, tags::domicile_state_code, tags::company_name,
    tags::office_address, tags::office_town,      tags::office_state_code};
constexpr std::initializer_list<Tag> non_resident_but_name = {
    tags::surname,        tags::first_name,       tags::birth_date,          tags::birth_town,
    tags::birth_province, tags::birth_state_code, tags::domicile_state_code, tags::office_address,
    tags::office_town,    tags::office_state_code};

bool yes(YesNo answer)
{
    return answer == YesNo::yes;
}

void lock_all(const Edit& edit, std::initializer_list<Tag> fields, bool locked)
{
    for (Tag field : fields)
        edit.lock(field, locked);
}

// What a section lets the user type, and what it shuts; fields it names in neither keep their state.
void lock_section(const Edit& edit)
{
    auto open = [&](std::initializer_list<Tag> fields) { lock_all(edit, fields, false); };
    auto shut = [&](std::initializer_list<Tag> fields) { lock_all(edit, fields, true); };
    const std::initializer_list<Tag> flags = {tags::summary_document, tags::vat_not_shown, tags::self_invoice,
                                              tags::reverse_charge};
    const std::initializer_list<Tag> direction = {tags::direction, tags::variation_note, tags::vat_list_kind,
                                                  tags::services};
    const std::initializer_list<Tag> vehicle = {tags::leasing, tags::vehicle_type};
    switch (edit.page.section) {
    case Section::fr:
        open(flags), open({tags::vat_number, tags::vat});
        shut(non_resident), shut({tags::tax_code}), shut(vehicle), shut(direction);
        break;
    case Section::ne:
        open({tags::tax_code, tags::vat_number, tags::vat});
        shut(non_resident), shut(flags), shut(vehicle), shut(direction);
        break;
    case Section::nr:
        open({tags::vat_number, tags::vat});
        shut(non_resident), shut({tags::tax_code}), shut(flags), shut(vehicle), shut(direction);
        break;
    case Section::df:
        open({tags::tax_code}), open(vehicle);
        shut(non_resident), shut({tags::vat_number, tags::vat}), shut(flags), shut(direction);
        break;
    case Section::fn:
        open(non_resident), open(vehicle), open({tags::vat}), open(direction);
        shut({tags::tax_code, tags::vat_number}), shut(flags);
        break;
    case Section::se:
        open(non_resident), open({tags::vat_number, tags::vat});
        shut({tags::tax_code}), shut(flags), shut(vehicle), shut(direction);
        break;
    case Section::bl:
        open(non_resident), open({tags::vat}), open(direction);
        shut({tags::tax_code}), shut(flags), shut(vehicle);
        break;
    case Section::tu:
        open(non_resident_but_name), open({tags::vat});
        shut({tags::company_name, tags::vat_number, tags::tax_code}), shut(flags), shut(vehicle);
        break;
    default:
        open({tags::summary_document, tags::vat_not_shown, tags::self_invoice}), open(vehicle);
        open({tags::tax_code, tags::vat_number, tags::vat});
        shut(non_resident), shut({tags::reverse_charge}), shut(direction);
        break;
    }
}

// Comes after the section's locks: the vehicle is typed only for a rental or lease.
void lock_vehicle(const Edit& edit)
{
    edit.lock(tags::vehicle_type, !yes(edit.page.leasing));
}

void apply_locks(const Edit& edit)
{
    lock_section(edit);
    lock_vehicle(edit);
}

void compute_total(Page& page)
{
    business::CompanySettings company = company_settings();
    page.total = business::add_amount_to(company, page.taxable, page.vat);
}

// ---- Field reactions

void take_non_resident(Page& page, const CustomerSupplier& party)
{
    if (yes(party.natural_person)) {
        page.surname.assign_cut(party.surname.view());
        page.first_name.assign_cut(party.first_name.view());
        page.birth_date = party.birth_date;
        page.birth_town.assign_cut(party.birth_town.view());
        page.birth_province.assign_cut(party.birth_province.view());
        page.domicile_state_code.assign_cut(party.foreign_state_code.view());
        return;
    }
    // The name runs on into its second part as far as the field goes.
    page.company_name.assign_cut(std::string(party.name.stored()) + std::string(party.name_2.stored()));
    page.office_address.assign_cut(party.address.view());
    page.office_town.assign_cut(party.town.view());
    page.office_state_code.assign_cut(party.foreign_state_code.view());
}

Result party_changed(const Edit& edit)
{
    Page& page = edit.page;
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.party_code.view());
    if (!party)
        return party.error;
    page.tax_code = party->tax_code;
    page.vat_number = party->vat_number;
    page.private_subject = party->natural_person;
    if (!party->foreign_state_code.empty())
        take_non_resident(page, *party);
    return 0;
}

Result registration_date_changed(const Edit& edit)
{
    if (!edit.page.registration_date.is_null())
        edit.page.year = static_cast<int16_t>(edit.page.registration_date.date().year);
    return 0;
}

constexpr PageCheck<Page> checks_table[] = {
    {tags::party_code, party_changed},         {tags::registration_date, registration_date_changed},
    {tags::taxable, accepting<compute_total>}, {tags::vat, accepting<compute_total>},
    {tags::leasing, accepting<lock_vehicle>},  {tags::section, accepting<apply_locks>},
};

class RelevantOperationCard : public ArchiveCard<RelevantVatOperation, Page>
{
public:
    CardDescription description() const override { return card_of_archive(RelevantVatOperation::tag); }
    // The locks follow the values of the record shown, which reach the page after its preset.
    void record_shown(ArchiveDesc& desc) override
    {
        edit_page<Page>(desc, [](const Edit& edit) {
            compute_total(edit.page);
            apply_locks(edit);
        });
    }
    void duplicated(ArchiveDesc& desc) override { record_shown(desc); }
    // The record keeps its amounts twice, and both copies are written alike.
    void form_collected(ArchiveDesc& desc) override
    {
        RelevantVatOperation operation = master(desc);
        operation.taxable_copy = operation.taxable;
        operation.vat_copy = operation.vat;
        set_master(desc, operation);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        set_notes_title(title, std::to_string(master(desc).header.id), "");
    }

protected:
    std::span<const PageCheck<Page>> checks() const override { return checks_table; }
    void defaults(const Edit& edit) override { new_operation(edit.page); }
    void preset(const Edit& edit) override { apply_locks(edit); }

private:
    static void new_operation(Page& page)
    {
        page.number = next_number<RelevantVatOperation>();
        page.communication_kind = Page::CommunicationKind::ordinary;
        page.section = Section::fe;
        for (YesNo* answer :
             {&page.private_subject, &page.variation_note, &page.services, &page.summary_document,
              &page.vat_not_shown, &page.self_invoice, &page.reverse_charge, &page.leasing})
            *answer = YesNo::no;
        page.direction = Page::Direction::active;
        page.vehicle_type = Page::VehicleType::a;
        page.vat_list_kind = Page::VatListKind::taxable;
        page.registration_date = DTGetToday();
        page.year = static_cast<int16_t>(page.registration_date.date().year);
    }
};

} // namespace

const CardMaker declared_card::relevant_operation_card = made_card<RelevantOperationCard>;

} // namespace velto
