/*
 * Recounts what each party owes in bills, open items and documents not yet invoiced, and corrects
 * the stored totals that differ. The bills are summed in one pass into a map, while items and
 * documents are scanned party by party through an index. Each party is locked while it is compared
 * and written, and the corrections share one transaction. The differences build up as text in the
 * result, which the outer call writes to the log file.
 */
#include "app/procedures/exposure_check.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/export_writers.h"
#include "app/shell/lookups.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/exposure.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/open_item.h"

#include <map>

namespace velto {

using namespace literals;

namespace {

constexpr Tag write_context("PUTR");
constexpr std::string_view log_name = "_ver_espCF";

void add(AmountPair& total, const AmountPair& amount)
{
    total.lire += amount.lire;
    total.euro += amount.euro;
}

std::span<const unsigned char> code_key(const FixedText<6>& code)
{
    // The span points into the code's own storage and holds its six stored bytes, so the code must
    // outlive its use.
    return {reinterpret_cast<const unsigned char*>(code.stored().data()), 6};
}

// A customer with no bill in exposure has no entry in the map, which the caller reads as zero.
std::map<std::string, AmountPair> bills_by_customer(Result& error)
{
    std::map<std::string, AmountPair> totals;
    auto bills = db::scan<Bill>(1);
    int32_t position = 0;
    for (const Bill& bill : bills.records()) {
        step_status_box(++position);
        if (business::bill_in_exposure(bill))
            add(totals[bill.customer_code.str()], bill.amount);
    }
    error = bills.error();
    return totals;
}

// A read that fails leaves `error` set: a total cut short must not be stored.
AmountPair open_items_of(const FixedText<6>& code, Result& error)
{
    AmountPair total{};
    auto items = db::scan<OpenItem>(2, code_key(code));
    for (const OpenItem& item : items.records()) {
        // The scan starts at the code and runs on past it, so the first item of another party ends
        // the sum.
        if (item.party_code != code.view())
            break;
        add(total, item.balance);
    }
    error = items.error();
    return total;
}

AmountPair documents_of(const FixedText<6>& code, Result& error)
{
    AmountPair total{};
    auto documents = db::scan<FiscalDocument>(5, code_key(code));
    for (const FiscalDocument& document : documents.records()) {
        if (document.customer_code != code.view())
            break;
        if (business::document_in_exposure(document))
            add(total, document.total);
    }
    error = documents.error();
    return total;
}

struct Totals
{
    AmountPair bills, items, documents;
};

// One line for each total that differs, bills first; true when any did.
bool log_differences(const CustomerSupplier& party, const Totals& counted, std::string& log)
{
    struct Line
    {
        const char* prefix;
        const AmountPair& stored;
        const AmountPair& counted;
    };
    bool differs = false;
    for (const Line& line : {Line{"EF", party.bills_exposure, counted.bills},
                             Line{"PA", party.open_items_exposure, counted.items},
                             Line{"DF", party.uninvoiced_exposure, counted.documents}}) {
        if (line.stored == line.counted)
            continue;
        differs = true;
        // A line gives the prefix, the party's code, the stored amount and then the counted one
        // after "ok".
        log += std::string(line.prefix) + ": " + party.code.str() + " - " + line.stored.lire.text() +
               " - ok: " + line.counted.lire.text() + "\n";
    }
    return differs;
}

// The customer's card holds the record locked for its edit: the lock is the
// card's to release, so that no other workstation edits it meanwhile.
bool held_by_card(int32_t id)
{
    const ArchiveDesc* card = get_archive_desc(CustomerSupplier::tag);
    return card && card->edit_state == CARD_LOCKED && card->record_id == id;
}

Result write_log(const std::string& text)
{
    FileSpec spec;
    TRY(FAGetSpecialFolder(folder_logs, &spec));
    TRY(spec.set_name(log_name));
    // Any earlier log is deleted first, so the file holds the last run alone.
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag("VLTO"), Tag("TEXT"), fa_delete_first | fa_open_after_create);
    if (!file || file == fa_created_not_opened)
        return FAGetLastError(nullptr);
    Result written = write_file_text(file, text);
    // The file is closed even when the write failed, and the write's failure is the one returned.
    Result closed = FACloseFile(file);
    return failed(written) ? written : closed;
}

} // namespace

ExposureCheck correct_customer_exposure()
{
    ExposureCheck check;
    db::Transaction transaction;
    std::map<std::string, AmountPair> bills = bills_by_customer(check.error);
    // Returns with nothing written and no commit.
    if (failed(check.error))
        return check; // without the bills every customer would look wrong
    set_status_box_total(archive_records(CustomerSupplier::tag));
    auto parties = db::scan<CustomerSupplier>(1);
    int32_t position = 0;
    for (const CustomerSupplier& stored : parties.records()) {
        step_status_box(++position);
        // A lock already held by the card is neither taken nor released here; releasing it would
        // leave the open card unprotected.
        bool ours = held_by_card(stored.header.id);
        if (!ours && failed(VDXLock(CustomerSupplier::tag, stored.header.id)))
            continue; // another user holds it
        CustomerSupplier party = stored;
        // A party missing from the map counts as zero, so a stored total left over from bills
        // since gone is brought down to nothing.
        auto billed = bills.find(party.code.str());
        Result items_read = 0, documents_read = 0;
        Totals counted{billed == bills.end() ? AmountPair{} : billed->second,
                       open_items_of(party.code, items_read), documents_of(party.code, documents_read)};
        // A failed read skips this party's correction alone, and the loop goes on with the others.
        if (failed(items_read) || failed(documents_read)) {
            check.error = failed(items_read) ? items_read : documents_read; // reported at the end
        } else if (log_differences(party, counted, check.log)) {
            party.bills_exposure = counted.bills;
            party.open_items_exposure = counted.items;
            party.uninvoiced_exposure = counted.documents;
            // A failed write is shown at once and not counted; the remaining parties are still
            // corrected.
            if (Result written = db::put(party, party.header.id); failed(written))
                show_write_failure(written, write_context,
                                   "L'esposizione del cliente non è stata corretta."_w);
            else
                ++check.corrected;
        }
        if (!ours)
            (void)VDXUnlock(CustomerSupplier::tag, stored.header.id);
    }
    if (failed(parties.error()))
        check.error = parties.error();
    // The commit is made even after a read error, so the corrections already written are kept. Its
    // own failure is recorded only when no earlier error would be hidden by it.
    if (Result committed = transaction.commit(); succeeded(check.error) && failed(committed))
        check.error = committed;
    return check;
}

Result check_customer_exposure()
{
    // The box counts bills first; the correction resets its total to the parties once the bills
    // are summed.
    show_status_box(procedure_text(text::exposure_running), archive_records(Bill::tag));
    ExposureCheck check = correct_customer_exposure();
    close_default_status_box();
    if (failed(check.error))
        report_generic_error(check.error);
    // The log is written after a failed run too, with the differences found until then. A failure
    // to write it is reported but does not change the result returned.
    if (Result written = write_log(check.log); failed(written))
        report_generic_error(written);
    return check.error;
}

} // namespace velto
