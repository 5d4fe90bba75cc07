/*
 * Prints one label per package of a fiscal document. The printing loop takes the number of
 * packages once, opens a print run for that many, and has each label built afresh from the
 * document, so that labels of the same document differ just in the package text. Nothing is
 * written back to the document.
 */
#include "app/documents/parcel_labels.h"

#include "app/documents/document_figures.h"
#include "app/print/address_lines.h"
#include "app/print/print_run.h"
#include "platform/dates/dates.h"

namespace velto {

namespace {

constexpr Tag labels_busy("SOPA"), labels_report("SOPA");

// The goods go to the destination; without one, to the customer.
bool has_destination(const FiscalDocument& d)
{
    return !trimmed(d.destination_name.view()).empty() || !trimmed(d.destination_address.view()).empty();
}

} // namespace

int parcel_label_count(const FiscalDocument& document)
{
    return document.package_count > 0 ? document.package_count : 1;
}

ParcelLabel parcel_label(const FiscalDocument& d, int package, int packages)
{
    FirmLines firm = firm_lines();
    ParcelLabel label{};
    label.firm_name.assign_cut(firm.name);
    label.firm_town.assign_cut(joined({firm.address, firm.town}, " - "));
    // Decided once for the whole address: name, address and town all come from the destination or
    // all from the party, never a mixture.
    bool destination = has_destination(d);
    label.name.assign_cut(trimmed(destination ? d.destination_name.view() : d.party_name.view()));
    label.name_2.assign_cut(trimmed(destination ? d.destination_name_2.view() : d.party_name_2.view()));
    label.address.assign_cut(trimmed(destination ? d.destination_address.view() : d.party_address.view()));
    label.town.assign_cut(
        destination ? town_line(d.destination_postcode.view(), d.destination_town.view(),
                                d.destination_province.view())
                    : town_line(d.party_postcode.view(), d.party_town.view(), d.party_province.view()));
    char date[date_text_room] = "";
    if (!d.date.is_null())
        DTFormatDate(d.date, date, date_with_separators);
    // The number is printed once the document is confirmed and has one above 0; otherwise the text
    // goes straight from "Documento" to the date.
    bool numbered = d.flags.has(FiscalDocument::Flags::confirmed) && d.number > 0;
    std::string number = numbered ? "n. " + document_number_text(d) + " " : "";
    label.document_text.assign_cut("Documento " + number + "del " + date);
    label.package_text.assign_cut("Collo " + std::to_string(package) + " di " + std::to_string(packages));
    using By = FiscalDocument::TransportBy;
    // At most one of the three marks is crossed: goods sent by carrier give "[ ]", "[ ]" and
    // "[X]".
    auto mark = [&](By by) { return d.transport_by == by ? "[X]" : "[ ]"; };
    label.sender_mark.assign_cut(mark(By::sender));
    label.recipient_mark.assign_cut(mark(By::recipient));
    label.carrier_mark.assign_cut(mark(By::carrier));
    label.carrier_name.assign_cut(trimmed(d.carrier_name.view()));
    label.weight_text.assign_cut(trimmed(d.weight_text.view()));
    return label;
}

Result print_parcel_labels(const FiscalDocument& document)
{
    int packages = parcel_label_count(document);
    PrintRun run({.busy = labels_busy,
                  .report = labels_report,
                  .layout = ParcelLabels::id,
                  .count = packages,
                  .currency_of = FiscalDocument::tag});
    if (!run)
        return run.result();
    // Packages are numbered from 1 on the label, while the run's progress counts from 0. A label
    // that is not printed ends the loop, but the run is still finished and its result is the
    // answer.
    for (int package = 1; package <= packages; ++package) {
        run.step(package - 1);
        if (!run.print(ParcelLabels::sections::label, parcel_label(document, package, packages)))
            break;
    }
    return run.finish();
}

} // namespace velto
