#pragma once
// The flat IDoc files a partner's ERP reads: the accounting document of a
// posted journal entry (FIDCCP02) and the customer master (DEBMAS06). Each
// record is a fixed-width line, ended by CR LF when written.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"
#include "records/bank.h"
#include "records/customer_supplier.h"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

// A blank record of a fixed width, filled in at 0-based positions; what would
// pass its end is cut.
class IdocRecord
{
public:
    explicit IdocRecord(size_t width) : text_(width, ' ') {}
    void put(size_t at, size_t width, std::string_view text);
    // Right-aligned and zero-filled on the left.
    void put_zero_filled(size_t at, size_t width, std::string_view text);
    void put_counter(size_t at, size_t width, int64_t value);
    // All its decimals, "." as separator, zero-filled to the width.
    void put_amount(size_t at, size_t width, const Amount& amount);
    void put_date(size_t at, DayNumber day);
    // With bytes below 9 and from 128 up blanked, as the partner reads them.
    std::string finished() const;

private:
    std::string text_;
};

std::string idoc_date(DayNumber day);  // YYYYMMDD
std::string idoc_time(TimeOfDay time); // HHMMSS

// The sender and receiver of the files, and the partner's accounts.
struct IdocPartner
{
    std::string company_code = "IT01";
    std::string sender_port = "VELTO";
    std::string sender_partner = "VELTO";
    std::string receiver_port = "SAPERP";
    std::string receiver_partner = "SAPERP";
    std::string default_customer_account = "0000000000";
    std::string revenue_account = "0000000000";
    std::string vat_account = "0000000000";
    std::string customer_account_group = "KUNA";
    std::string default_reconciliation_account = "0000000000";
};

// Reads "name=value" lines over the defaults; unknown names are ignored.
IdocPartner parse_idoc_partner(std::string_view text);

// The program's accounts by the partner's, from lines of two TAB-separated
// codes; the first pair of an account wins.
class AccountMapping
{
public:
    static AccountMapping parse(std::string_view text);
    std::optional<std::string> partner_account(std::string_view own) const;
    size_t size() const { return pairs_.size(); }

private:
    std::map<std::string, std::string, std::less<>> pairs_;
};

// ---- The accounting document

// One journal-entry row as the IDoc reads it, whatever the entry's form.
struct IdocEntryRow
{
    std::string account;
    Amount taxable;
    std::string vat_code; // 4 characters
    Amount vat;
};

// The rows of an entry sent in the form of `variant` (1 to 5), walked at that
// form's own row size and never past `rows`; -1 for an unknown variant.
Result read_idoc_entry_rows(int variant, std::span<const std::byte> rows, std::vector<IdocEntryRow>& out);

struct IdocDocument
{
    std::string type_code; // "02" invoice, "03" credit note, "06" ...
    int32_t number = 0;
    std::string suffix;
    DayNumber date;
    std::string customer_code;
    std::string payment_terms_code;
    std::string currency_code;
    DayNumber due_date;
};

struct IdocEntry
{
    int variant = 2;
    std::string document_number; // the entry's, 10 characters
    std::vector<IdocEntryRow> rows;
};

struct IdocMoment
{
    DayNumber day;
    TimeOfDay time;
};

// The records of one FIDCCP02 IDoc, each without its line end. Only rows of a
// VAT entry (variant 2) give revenue and VAT lines; every form gives the totals.
std::vector<std::string> fidccp02_records(const IdocEntry& entry, const IdocDocument& document,
                                          std::string_view customer_account, const AccountMapping& mapping,
                                          const IdocPartner& partner, IdocMoment now);

// "V2" for the old 20 % code, blanks for every other.
std::string_view vat_code_for_idoc(std::string_view vat_code);

// ---- The customer master

// The first and last day of the two calendar months before the one of `today`.
std::pair<DayNumber, DayNumber> debmas_period(DayNumber today);

inline bool is_debmas_customer(std::string_view code)
{
    return !code.empty() && code.front() == 'C';
}

// The four records of one customer, each without its line end; none for a
// code that is not a customer's.
std::vector<std::string> debmas_records(const CustomerSupplier& customer, const std::optional<Bank>& bank,
                                        const IdocPartner& partner, IdocMoment now);

// Every record ended by CR LF, as the files hold them.
std::string idoc_lines(const std::vector<std::string>& records);

} // namespace velto::business
