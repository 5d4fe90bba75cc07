/*
 * Builds IDoc texts from the accounting data and writes them in two ways. A journal entry is
 * matched with the fiscal document it was posted from, or with one rebuilt from the entry itself,
 * and its lines are appended to a file the caller holds open. The customers of a period's
 * documents are gathered in memory and written as one new file. Both ways take the partner's
 * settings from a file beside the open archive, and both try to undo a write that fails.
 */
#include "app/idocs/idoc_exports.h"

#include "app/documents/document_figures.h"
#include "app/exchange/exchange_folders.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/files/folders.h"
#include "platform/files/whole_file.h"
#include "records/bank.h"
#include "records/customer_supplier.h"
#include "records/journal_entry_forms.h"
#include "records/program_config.h"
#include "resources/idocs/idocs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace velto {

namespace {

constexpr Tag idoc_context("IDOC");
constexpr std::string_view partner_file = "idoc_partner.cnf", mapping_file = "corrispondenza_pdc.txt";

// A file beside the archive.
FileSpec beside_archive(std::string_view name)
{
    // A copy takes the new name, so the program state goes on naming the archive itself.
    FileSpec spec = program_state().archive_spec;
    (void)spec.set_name(name);
    return spec;
}

business::IdocMoment now()
{
    return {DTGetToday(), TimeOfDay(DTGetTimeOfDay())};
}

// The partner account kept in the first 10 characters of the customer's note;
// `failure` is set when the customer does not read.
std::string customer_account(std::string_view code, const business::IdocPartner& partner, Result& failure)
{
    // A customer who is not found, or whose first ten characters of note are blank, gets the
    // partner's default account. So does one that fails to read, which is why the caller must test
    // `failure` before using the result. A note starting with "12345" and five spaces gives
    // "12345".
    db::Found<CustomerSupplier> customer = record_named(CustomerSupplier::by_code, code);
    failure = customer.error;
    std::string account = customer ? std::string(customer->note.stored().substr(0, 10)) : std::string();
    while (!account.empty() && account.back() == ' ')
        account.pop_back();
    return account.empty() ? partner.default_customer_account : account;
}

business::IdocDocument idoc_document(const FiscalDocument& document)
{
    // Only the first installment's due date is carried over.
    return {.type_code = document.type_code.str(),
            .number = document.number,
            .suffix = document.suffix.str(),
            .date = document.date,
            .customer_code = document.customer_code.str(),
            .payment_terms_code = document.payment_terms_code.str(),
            .currency_code = std::string(document.currency_code.stored()),
            .due_date = document.installments[0].due_date};
}

// The whole text, or no file at all.
Result write_whole_file(const FileSpec& spec, std::string_view text)
{
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag("VLTO"), Tag("TEXT"), fa_delete_first | fa_open_after_create);
    if (!file)
        return msg::idoc_file_not_written;
    // This value is a marker and not a handle: the file exists and has to be deleted, but there is
    // nothing to close.
    if (file == fa_created_not_opened) {
        (void)FADeleteFile(&spec);
        return msg::idoc_file_not_written;
    }
    Result written = FAWriteExact(file, text.data(), static_cast<int32_t>(text.size()), fa_from_start, 0);
    // Closed before the results are judged, so the handle is released even after a failed write; a
    // failed close spoils the file just as a failed write does.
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
    // A file that is missing or does not read gives the default partner without a word, whereas
    // load_account_mapping reports such a failure.
    if (failed(read_file_text(beside_archive(partner_file), text)))
        return {};
    return business::parse_idoc_partner(text);
}

business::AccountMapping load_account_mapping()
{
    std::string text;
    // The failure is reported but not returned, so the caller carries on with an empty mapping.
    if (Result read = read_file_text(beside_archive(mapping_file), text); failed(read)) {
        (void)report_error(read, idoc_context, mapping_file, 0);
        return {};
    }
    return business::AccountMapping::parse(text);
}

Result write_idoc_fidccp02(const JournalEntryCard& entry, const FiscalDocument& document, FAFileHandle* file)
{
    business::IdocEntry idoc{.variant = entry.variant, .document_number = entry.document_number, .rows = {}};
    // Rows, customer and text are all prepared before the file is touched, so a failure up to the
    // write leaves it as it was.
    if (Result read = business::read_idoc_entry_rows(entry.variant, entry.rows, idoc.rows); failed(read))
        return read;
    business::IdocPartner partner = idoc_partner();
    business::IdocDocument posted = idoc_document(document);
    Result read = 0;
    std::string account = customer_account(posted.customer_code, partner, read);
    TRY(read);
    std::string text = business::idoc_lines(
        business::fidccp02_records(idoc, posted, account, load_account_mapping(), partner, now()));
    // The point to cut back to: if the file had 2048 bytes and the write breaks off at 2500, it
    // returns to 2048. With a negative size there is no such point and no cut is tried.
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

namespace {

template <class Header>
Header entry_header(const ArchiveDesc& desc)
{
    Header header{};
    // A master shorter than the header leaves the remaining fields at their initial values.
    std::memcpy(&header, desc.master_buf.data(), std::min(desc.master_buf.size(), sizeof header));
    return header;
}

// What a posted document's entry says of it: its party, date, number and terms.
struct EntryDocument
{
    std::string party;
    DayNumber date;
    std::string number;
    std::string payment_terms;
    DayNumber due_date;
};

EntryDocument entry_document(const ArchiveDesc& desc)
{
    // An entry without a document date was registered on the document's date.
    auto from = [](const auto& header) {
        DayNumber date = header.document_date.is_null() ? header.registration_date : header.document_date;
        return EntryDocument{header.party_code.str(), date, header.document_number.str(),
                             header.payment_terms_code.str(), header.installments[0].due_date};
    };
    // Variant 1 yields no party, so posted_document finds nothing for it and the document is built
    // from date and number alone. An unknown variant yields an empty EntryDocument.
    switch (desc.variant) {
    case 2:
        return from(entry_header<VatEntryHeader>(desc));
    case 3:
        return from(entry_header<EuEntryHeader>(desc));
    case 1: {
        GeneralEntryHeader header = entry_header<GeneralEntryHeader>(desc);
        return {{}, header.document_date, header.document_number.str(), {}, {}};
    }
    default:
        return {};
    }
}

// The document the entry was posted from: none when the entry names no party or no document matches;
// a walk that fails is the answer.
Result posted_document(const EntryDocument& entry, std::optional<FiscalDocument>& found)
{
    found.reset();
    if (entry.party.empty())
        return 0;
    // Cut to six characters before use, because both the search key and the comparison with each
    // document take this form.
    FixedText<6> party;
    party.assign_cut(entry.party);
    // The walk starts at the party's key, and answering false ends it: at the first document of
    // another customer, or once a match is stored. The first match in key order therefore wins.
    return db::each<FiscalDocument>(FiscalDocument::by_customer_code_id.number, db::key_bytes(party.stored()),
                                    [&](const FiscalDocument& document) {
                                        if (document.customer_code != party)
                                            return false;
                                        if (document.date == entry.date &&
                                            document_number_text(document) == entry.number)
                                            found = document;
                                        return !found;
                                    });
}

// A document of the entry's own data, when none is on file.
FiscalDocument document_from_entry(const EntryDocument& entry)
{
    FiscalDocument document{};
    document.type_code.assign_cut("02");
    document.customer_code.assign_cut(entry.party);
    document.date = entry.date;
    document.payment_terms_code.assign_cut(entry.payment_terms);
    document.installments[0].due_date = entry.due_date;
    // "12/A" gives number 12 and suffix "A"; "15" has no slash, so the whole text is the number
    // and the suffix stays empty. Text that does not start with a number gives 0.
    size_t slash = entry.number.find('/');
    document.number = std::atoi(entry.number.substr(0, slash).c_str());
    if (slash != std::string::npos)
        document.suffix.assign_cut(entry.number.substr(slash + 1));
    return document;
}

} // namespace

Result write_entry_idoc(const ArchiveDesc& desc, FAFileHandle* file)
{
    EntryDocument entry = entry_document(desc);
    std::optional<FiscalDocument> posted;
    TRY(posted_document(entry, posted));
    FiscalDocument document = posted.value_or(document_from_entry(entry));
    // Zero for a variant outside the table or a negative length; the entry then goes out without
    // rows.
    size_t row_size = desc.variant >= 0 && desc.variant < max_record_variants
                          ? static_cast<size_t>(std::max(desc.row_len[size_t(desc.variant)], 0))
                          : 0;
    // Held within the buffer: 3 rows of 200 bytes give 600 from a 1000-byte buffer, but 500 from a
    // 500-byte one.
    size_t rows = std::min(desc.rows_buf.size(), row_size * static_cast<size_t>(std::max(desc.row_count, 0)));
    // The card only views the rows in desc, so desc must stay unchanged until the call returns.
    JournalEntryCard card{.variant = desc.variant,
                          .document_number = entry.number,
                          .rows = std::as_bytes(std::span(desc.rows_buf.data(), rows))};
    return write_idoc_fidccp02(card, document, file);
}

Result write_debmas_file(DayNumber today, FileSpec* made)
{
    auto [first, last] = business::debmas_period(today);
    business::IdocPartner partner = idoc_partner();
    business::IdocMoment moment{today, TimeOfDay(DTGetTimeOfDay())};
    std::string text;
    std::set<std::string> seen;
    int32_t position = 0;
    // The scan starts at the period's first day and runs in date order, so the first document
    // after `last` can end the loop.
    auto documents =
        db::scan<FiscalDocument>(FiscalDocument::by_date_number.number, db::key_bytes(first.count()));
    for (const FiscalDocument& document : documents.records()) {
        if (document.date > last)
            break;
        step_status_box(++position);
        std::string code = document.customer_code.str();
        // The code is remembered before it is tested, so each customer is judged once however many
        // documents it has.
        if (!seen.insert(code).second || !business::is_debmas_customer(code))
            continue;
        db::Found<CustomerSupplier> customer = record_named(CustomerSupplier::by_code, code);
        // A failed read gives up the whole export, with no file made yet; a customer who is merely
        // missing is passed over.
        TRY(customer.error);
        if (!customer)
            continue;
        db::Found<Bank> bank = record_named(Bank::by_code, customer->bank_code.view());
        // A bank that is not found is no failure: debmas_records is given bank.record as it
        // stands.
        TRY(bank.error);
        text += business::idoc_lines(business::debmas_records(*customer, bank.record, partner, moment));
    }
    // The loop ends alike after the last record and on a failed read, so the error is asked for
    // here, before an incomplete list could be written.
    if (failed(documents.error()))
        return documents.error();
    // The archive's own folder when the outgoing one cannot be made.
    FileSpec spec;
    if (failed(file_in(outgoing_folder(true).value_or(get_archive_spec()),
                       "CLIENTI_VELTO" + business::idoc_date(today) + ".TXT", spec)))
        return msg::idoc_file_not_written;
    // Set before the write, so that the caller can name the file even when writing it fails.
    if (made)
        *made = spec;
    return write_whole_file(spec, text);
}

Result export_debmas_customers()
{
    (void)show_status_box("Esportazione Clienti-Fornitori ZU&D...", archive_records(FiscalDocument::tag));
    FileSpec spec;
    Result written = write_debmas_file(DTGetToday(), &spec);
    // Closed on success and failure alike, before a message appears; write_debmas_file steps the
    // box but does not open it.
    close_default_status_box();
    if (written == msg::idoc_file_not_written) {
        std::string text = numbered_message_text(written);
        // The file's name replaces the two characters of "%s"; a text without them is shown as it
        // is.
        if (size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, spec.name);
        (void)ask_text(text, Tag("fmbt"));
    } else if (failed(written))
        (void)report_error(written, idoc_context, {}, 0);
    return written;
}

} // namespace velto
