#include "app/idocs/idoc_exports.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/files/folders.h"
#include "platform/files/whole_file.h"
#include "app/shell/prompts.h"
#include "app/procedures/procedure_support.h"
#include "records/bank.h"
#include "records/customer_supplier.h"
#include "records/program_config.h"
#include "resources/idocs/idocs.h"

#include <set>

namespace velto {

namespace {

constexpr Tag idoc_context("IDOC");
constexpr std::string_view partner_file = "idoc_partner.cnf", mapping_file = "corrispondenza_pdc.txt";

// A file beside the archive.
FileSpec beside_archive(std::string_view name)
{
    FileSpec spec = program_state().archive_spec;
    (void)spec.set_name(name);
    return spec;
}

business::IdocMoment now()
{
    return {DTGetToday(), TimeOfDay(DTGetTimeOfDay())};
}

// The partner account kept in the first 10 characters of the customer's note.
std::string customer_account(std::string_view code, const business::IdocPartner& partner)
{
    std::optional<CustomerSupplier> customer = record_named(CustomerSupplier::by_code, code);
    std::string account = customer ? std::string(customer->note.stored().substr(0, 10)) : std::string();
    while (!account.empty() && account.back() == ' ')
        account.pop_back();
    return account.empty() ? partner.default_customer_account : account;
}

business::IdocDocument idoc_document(const FiscalDocument& document)
{
    return {.type_code = document.type_code.str(),
            .number = document.number,
            .suffix = document.suffix.str(),
            .date = document.date,
            .customer_code = document.customer_code.str(),
            .payment_terms_code = document.payment_terms_code.str(),
            .currency_code = std::string(document.currency_code.stored()),
            .due_date = document.installments[0].due_date};
}

// The outgoing folder beside the archive; the archive's own folder when it cannot be made.
FileSpec outgoing_folder()
{
    FileSpec beside = program_state().archive_spec, folder;
    if (succeeded(beside.set_name(company_state().archive_file_name + "_Out")) &&
        succeeded(FACreateFolder(&beside, true, &folder)))
        return folder;
    FileSpec own = program_state().archive_spec;
    (void)own.set_name("");
    return own;
}

// The whole text, or no file at all.
Result write_whole_file(const FileSpec& spec, std::string_view text)
{
    FAFileHandle* file = FACreateAndOpenFile(&spec, Tag("VLTO"), Tag("TEXT"), fa_delete_first | fa_open_after_create);
    if (!file)
        return msg::idoc_file_not_written;
    if (file == fa_created_not_opened) {
        (void)FADeleteFile(&spec);
        return msg::idoc_file_not_written;
    }
    Result written = FAWriteExact(file, text.data(), static_cast<int32_t>(text.size()), fa_from_start, 0);
    Result closed = FACloseFile(file);
    if (failed(written) || failed(closed)) {
        (void)FADeleteFile(&spec);
        return msg::idoc_file_not_written;
    }
    return 0;
}

} // namespace

bool idoc_exports_on()
{
    return program_config().flags.has(ProgramConfig::Flags::idoc_exports);
}

business::IdocPartner idoc_partner()
{
    std::string text;
    if (failed(read_file_text(beside_archive(partner_file), text)))
        return {};
    return business::parse_idoc_partner(text);
}

business::AccountMapping load_account_mapping()
{
    std::string text;
    if (Result read = read_file_text(beside_archive(mapping_file), text); failed(read)) {
        (void)report_error(read, idoc_context, mapping_file, 0);
        return {};
    }
    return business::AccountMapping::parse(text);
}

Result write_idoc_fidccp02(const JournalEntryCard& entry, const FiscalDocument& document, FAFileHandle* file)
{
    business::IdocEntry idoc{.variant = entry.variant, .document_number = entry.document_number, .rows = {}};
    if (Result read = business::read_idoc_entry_rows(entry.variant, entry.rows, idoc.rows); failed(read))
        return read;
    business::IdocPartner partner = idoc_partner();
    business::IdocDocument posted = idoc_document(document);
    std::string text = business::idoc_lines(business::fidccp02_records(
        idoc, posted, customer_account(posted.customer_code, partner), load_account_mapping(), partner, now()));
    int32_t before = FAGetFileSize(file);
    Result written = FAWriteExact(file, text.data(), static_cast<int32_t>(text.size()), fa_from_end, 0);
    if (failed(written)) {
        // A partner must never receive half an IDoc.
        if (before >= 0)
            (void)FASetFileSize(file, before);
        return written;
    }
    return 0;
}

Result write_debmas_file(DayNumber today, FileSpec* made)
{
    auto [first, last] = business::debmas_period(today);
    business::IdocPartner partner = idoc_partner();
    business::IdocMoment moment{today, TimeOfDay(DTGetTimeOfDay())};
    std::string text;
    std::set<std::string> seen;
    int32_t position = 0;
    auto documents = db::scan<FiscalDocument>(FiscalDocument::by_date_number.number, db::key_bytes(first.count()));
    for (const FiscalDocument& document : documents) {
        if (document.date > last)
            break;
        step_status_box(++position);
        std::string code = document.customer_code.str();
        if (!seen.insert(code).second || !business::is_debmas_customer(code))
            continue;
        std::optional<CustomerSupplier> customer = record_named(CustomerSupplier::by_code, code);
        if (!customer)
            continue;
        std::optional<Bank> bank;
        if (!customer->bank_code.view().empty())
            bank = record_named(Bank::by_code, customer->bank_code.view());
        text += business::idoc_lines(business::debmas_records(*customer, bank, partner, moment));
    }
    if (failed(documents.error()))
        return documents.error();
    FileSpec spec = outgoing_folder();
    if (failed(spec.set_name("CLIENTI_VELTO" + business::idoc_date(today) + ".TXT")))
        return msg::idoc_file_not_written;
    if (made)
        *made = spec;
    return write_whole_file(spec, text);
}

Result export_debmas_customers()
{
    (void)show_status_box("Esportazione Clienti-Fornitori ZU&D...", archive_records(FiscalDocument::tag));
    FileSpec spec;
    Result written = write_debmas_file(DTGetToday(), &spec);
    close_default_status_box();
    if (written == msg::idoc_file_not_written) {
        std::string text = numbered_message_text(written);
        if (size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, spec.name);
        (void)ask_text(text, Tag("fmbt"));
    } else if (failed(written))
        (void)report_error(written, idoc_context, {}, 0);
    return written;
}

} // namespace velto
