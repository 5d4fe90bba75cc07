/*
 * Both ways of confirming, with the user and unattended, take the same steps: lock the record,
 * read it, look for a refusal, reserve a number and write. Only the first puts the print, the
 * user's right and the question between the reservation and the writing, so the number on paper is
 * the one then stored. The VAT figures travel with the request and are never read from the record.
 * Nothing reaches the database before write_confirmation.
 */
#include "app/documents/document_confirmation.h"

#include "app/documents/document_bills.h"
#include "app/documents/document_numbers.h"
#include "app/documents/document_posting.h"
#include "app/documents/document_print.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/record_lock.h"
#include "app/shell/settings.h"
#include "app/shell/text_questions.h"
#include "app/shell/users.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/customer_order.h"
#include "resources/documents/document_confirmation.h"
#include "resources/shell/messages.h"

#include <utility>

namespace velto {

using namespace literals;

namespace {

using Kind = FiscalDocument::Kind;
using Flags = FiscalDocument::Flags;

// Names these confirmations in the activity journal and in the failure messages.
constexpr Tag confirmation_entry("CODF");
// The failure mark is the sign bit, hence the conversion from an unsigned value.
constexpr int32_t failure_flag = int32_t(0x80000000u), success_flag = 0x8000000;

// Built on first use, so it can be replaced at any time, even before the first confirmation.
ConfirmationPrint& confirmation_print()
{
    static ConfirmationPrint print = print_fiscal_document;
    return print;
}

// Packs the code's first two characters into one number, the first one high: "FA" gives 0x4641, or
// 17985. The unsigned casts keep accented characters from turning negative. The length is not
// looked at, so stored() must give at least two characters.
int32_t type_number(const FiscalDocument& document)
{
    std::string_view code = document.type_code.stored();
    return (static_cast<unsigned char>(code[0]) << 8) | static_cast<unsigned char>(code[1]);
}

// The result of the journal call is dropped: a line that cannot be written does not fail the
// confirmation.
void journal_confirmation(const FiscalDocument& document, int32_t number, Result failure)
{
    (void)VDXAdd2Journal(confirmation_entry, failed(failure) ? failure_flag : success_flag, number,
                         type_number(document), failed(failure) ? int32_t(failure) : 0, nullptr);
}

// The kinds that reach the accounts. The others are only numbered, marked confirmed and stored.
bool posts(Kind kind)
{
    return kind == Kind::invoice || kind == Kind::credit_note || kind == Kind::debit_note ||
           kind == Kind::invoice_receipt;
}

bool keeps_accounts()
{
    return company_state().status.flags.has(SystemStatus::Flags::keeps_accounts);
}

// The question the kind asks before it is confirmed.
TextKey question_of(const FiscalDocument& document)
{
    switch (document.kind) {
    case Kind::delivery_note:
        return document.to_be_invoiced == YesNo::yes ? text::confirm_note_to_invoice
                                                     : text::confirm_delivery_note;
    case Kind::pro_forma:
    case Kind::fiscal_receipt:
    case Kind::debit_note:
        return text::confirm_other_document;
    default:
        return text::confirm_invoice;
    }
}

// Delivery notes have a right of their own; all other kinds share one.
bool may_confirm(const FiscalDocument& document)
{
    Tag right = document.kind == Kind::delivery_note ? Tag("CODD") : Tag("COFA");
    return get_user_right(right, 1) != 0;
}

// What stops a confirmation before anything is printed.
Result refusal(const StoredDocument& document)
{
    const FiscalDocument& master = document.master;
    // Looked at whether or not the document is confirmed, so it stops a reprint too.
    if (master.credit_status == FiscalDocument::CreditStatus::to_authorise &&
        company_state().status.document_options.has(SystemStatus::DocumentOptions::credit_control))
        return msg::credit_exceeded;
    // A confirmed document skips the date check, so it can be printed again whatever its date.
    if (keeps_accounts() && (master.kind == Kind::invoice || master.kind == Kind::credit_note) &&
        !master.flags.has(Flags::confirmed))
        return check_registration_date(master.date, true);
    return 0;
}

// Leaves the figures alone, as the callers have already put them in from the request. On failure
// the document is unchanged.
Result read_document(int32_t id, StoredDocument& document)
{
    db::FoundCard<FiscalDocument, FiscalDocumentRow> stored =
        db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    if (!stored)
        return stored.error ? stored.error : msg::document_not_stored;
    document.id = id;
    document.master = stored.card->master;
    document.rows = std::move(stored.card->rows);
    return 0;
}

// The type's number, or the shared type's when the type has no numbering of its own.
DocumentNumber reserve_for(const FiscalDocument& document)
{
    DocumentNumber number = DocumentNumber::reserve(document.type_code.view());
    // A next number of 0 means that the type does not number its own documents.
    if (number && number.next() == 0) {
        std::string_view shared = shared_numbering_type(number.type());
        // The first reservation is given up before the shared one is asked for, so two are not
        // held at once.
        number.release(0);
        number = DocumentNumber::reserve(shared);
    }
    // May be empty when the reservation did not succeed, so callers test it before using it.
    return number;
}

// The customer order the document's first row came from, under the customer
// edition of the program, learns the number and date of the document.
Result store_number_in_order(const StoredDocument& document)
{
    // Rows not taken from an order have no positive order id, and then there is nothing to update.
    if (!program_config().flags.has(ProgramConfig::Flags::customer_edition) || document.rows.empty() ||
        document.rows.front().order_id <= 0)
        return 0;
    int32_t order_number = document.rows.front().order_id;
    db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(order_number);
    // An order that no longer exists, with no read error, lets the confirmation go on.
    if (!order)
        return order.error;
    CustomerOrder changed = *order;
    const FiscalDocument& master = document.master;
    int year = master.date.date().year % 100;
    changed.advance_invoices[0].number = master.number;
    // The suffix is the year in two digits, with its leading zero kept: 2007 gives "07".
    changed.advance_invoices[0].suffix.assign_cut(std::string{char('0' + year / 10), char('0' + year % 10)});
    changed.web_reference.assign_cut(std::to_string(master.number));
    Result written = db::put(changed, order_number);
    if (failed(written))
        show_write_failure(written, Tag("ADDT"),
                           "L'ordine del cliente non ha preso il numero del documento."_w);
    return written;
}

// Everything a yes writes, in one transaction: the number, the journal, the
// bills, the document as confirmed and the counter.
Result write_confirmation(StoredDocument& document, DocumentNumber& number)
{
    // Any early return below leaves without the commit. The document in memory may then already
    // carry the number and the confirmed flag, so callers must not go on using it.
    db::Transaction transaction;
    TRY(transaction.status());
    FiscalDocument& master = document.master;
    // Set before anything else, because the order, the posting and the bills all take the number
    // from the master.
    master.number = number.next();
    TRY(store_number_in_order(document));
    if (posts(master.kind)) {
        TRY(post_document(document));
        // A credit note is posted like the others but makes no bills.
        if (master.kind != Kind::credit_note) {
            TRY(create_document_bills(master));
        }
    }
    master.flags.set(Flags::confirmed);
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{master, document.rows};
    TRY(db::update_card(card, document.id));
    // The counter moves in the same transaction, so a number is used up only together with its
    // document.
    TRY(number.store(master.number, master.date));
    // Inside the transaction the line waits for its commit and goes out with the number's.
    journal_confirmation(master, master.number, 0);
    return transaction.commit();
}

// What a yes writes, then the number kept, or freed with the failure journalled.
Result confirm_with_number(StoredDocument& document, DocumentNumber& number)
{
    Result written = write_confirmation(document, number);
    if (failed(written)) {
        // Taken before the release, since the journal line still has to name the number that was
        // offered.
        int32_t offered = number.next();
        number.release(0);
        // The transaction has ended by now, so this line is not undone with the rest.
        journal_confirmation(document.master, offered, written);
        return written;
    }
    number.release(number.next());
    return 0;
}

} // namespace

void set_confirmation_print(ConfirmationPrint print)
{
    // An empty function puts the program's own print back.
    confirmation_print() = print ? std::move(print) : ConfirmationPrint(print_fiscal_document);
}

ConfirmationOutcome confirm_fiscal_document(const ConfirmationRequest& request)
{
    if (request.document_id <= 0) {
        show_message(msg::document_not_stored);
        return ConfirmationOutcome::refused;
    }
    // Locked first, so that what another station did before counts.
    RecordLock lock(FiscalDocument::tag, request.document_id);
    if (!lock) {
        show_message(msg::record_in_use);
        return ConfirmationOutcome::refused;
    }
    StoredDocument document;
    document.figures = request.figures;
    Result read = read_document(request.document_id, document);
    if (failed(read)) {
        show_write_failure(read, confirmation_entry, "Il documento non si può leggere."_w);
        return ConfirmationOutcome::refused;
    }
    if (Result refused = refusal(document); failed(refused)) {
        show_message(refused);
        return ConfirmationOutcome::refused;
    }
    // A reprint uses the number the document already has and reserves none; how the print ended
    // does not change the outcome.
    if (document.master.flags.has(Flags::confirmed)) {
        (void)confirmation_print()(document, document.master.number);
        return ConfirmationOutcome::reprinted;
    }

    DocumentNumber number = reserve_for(document.master);
    if (!number)
        return ConfirmationOutcome::refused;
    // The order matters: a user without the right still gets the print but is never asked. An
    // answer of 0 is the yes.
    if (failed(confirmation_print()(document, number.next())) || !may_confirm(document.master) ||
        ask_user(question_of(document.master), buttons::no_yes) != 0)
        return ConfirmationOutcome::printed;

    if (Result written = confirm_with_number(document, number); failed(written)) {
        show_write_failure(written, confirmation_entry,
                           "Il documento non è stato confermato: niente è stato registrato."_w);
        return ConfirmationOutcome::failed;
    }
    return ConfirmationOutcome::confirmed;
}

// The user's right is not looked at here, and failures are returned for the caller to report.
Result confirm_fiscal_document_unattended(const ConfirmationRequest& request)
{
    if (request.document_id <= 0)
        return msg::document_not_stored;
    RecordLock lock(FiscalDocument::tag, request.document_id);
    if (!lock)
        return msg::record_in_use;
    StoredDocument document;
    document.figures = request.figures;
    TRY(read_document(request.document_id, document));
    TRY(refusal(document));
    // Returns before a number is reserved, so running the same work twice neither renumbers nor
    // posts again.
    if (document.master.flags.has(Flags::confirmed))
        return 0;
    DocumentNumber number = reserve_for(document.master);
    if (!number)
        return db::no_record; // the type is gone, or the wait for it was given up
    return confirm_with_number(document, number);
}

} // namespace velto
