#pragma once
// The interbank files a firm hands to its bank: credit transfers to its
// suppliers, and its customers' bank receipts (RiBa) and direct debits (RID)
// sent for collection. Each is a run of fixed records of 120 characters,
// blank wherever nothing is written; the bank's software reads them by
// position, so positions here count from 1 as the banks' record sheets do.

#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

inline constexpr size_t bank_record_length = 120;

class BankRecord
{
public:
    // A blank record with its two-letter kind in positions 2-3.
    explicit BankRecord(std::string_view kind);

    // Left-aligned and cut to the field.
    BankRecord& text(size_t from, size_t length, std::string_view value);
    // Right-aligned and zero-filled.
    BankRecord& number(size_t from, size_t length, uint64_t value);
    // A six-character code whose first five count (ABI, CAB), as stored.
    BankRecord& five(size_t from, std::string_view code);
    // The code without its trailing blanks, at most five characters,
    // right-aligned and zero-filled (the SIA code).
    BankRecord& code(size_t from, std::string_view code);
    // The amount's cents, right-aligned and zero-filled.
    BankRecord& cents(size_t from, size_t length, const Amount& amount);
    // The amount's whole units, for lire.
    BankRecord& whole(size_t from, size_t length, const Amount& amount);
    // DDMMYY; "000000" for no date.
    BankRecord& date(size_t from, DayNumber day);
    // HHMMSS.
    BankRecord& time(size_t from, TimeOfDay time);

    std::string_view field(size_t from, size_t length) const;
    const std::string& bytes() const { return bytes_; }
    // A number had more digits than its field: the record must not be sent.
    bool overflowed() const { return overflowed_; }

private:
    void digits(size_t from, size_t length, std::string_view digits);

    std::string bytes_;
    bool overflowed_ = false;
};

// A bank of the archive of banks.
struct BankBranch
{
    std::string code;
    std::string abi;
    std::string cab;
    std::string country;
    std::string name;

    bool complete() const; // ABI and CAB given
};

struct AccountCoordinates
{
    std::string account;      // 20 characters
    std::string check_digits; // the IBAN's two
    std::string cin;          // the first character counts
};

struct NameAndAddress
{
    std::string name;
    std::string name_2;
    std::string address;
    std::string town;
    std::string postcode;
    std::string province;
};

// A customer or supplier as the bank files need it.
struct BankParty
{
    std::string code;
    NameAndAddress main;
    NameAndAddress mailing; // used when its name is given
    std::string vat_number;
    std::string tax_code;
    AccountCoordinates account;

    const NameAndAddress& chosen_address() const;
};

// The company's own account at its bank.
struct CompanyAccount
{
    std::string code;
    std::string sia;
    AccountCoordinates account;
    BankBranch bank;
};

struct CompanyIdentity
{
    std::string name;
    std::string address;
    std::string town;
    std::string vat_number;
    std::string tax_code;
};

// --- Credit transfers to suppliers ---

struct TransferOrder
{
    Amount amount;
    std::string supplier_code;
    std::string description; // the instalments paid, at most 450 characters
    // None when the supplier no longer exists: the order writes nothing but
    // keeps its number.
    std::optional<BankParty> supplier;
    BankBranch supplier_bank;
};

struct TransferFile
{
    CompanyIdentity company;
    CompanyAccount account;
    DayNumber execution;
    DayNumber value;
    DateTime made;
    std::vector<TransferOrder> orders;
};

// Header, seven or more records an order, trailer; nothing at all without orders.
std::vector<BankRecord> transfer_records(const TransferFile& file);

// --- Collections: bank receipts and direct debits ---

enum class CollectionKind
{
    receipts,       // RiBa in the current interbank layout
    older_receipts, // RiBa in the older layout, amounts always in lire
    direct_debits,  // RID
};

struct BillReference
{
    std::string number; // 10 characters
    DayNumber date;
};

struct CollectionBill
{
    uint32_t number = 0;
    DayNumber due;
    AmountPair amount;
    std::string customer_code;
    std::string description;
    std::vector<BillReference> references; // up to thirty
    BankParty customer;                    // blank when the customer is gone
    std::optional<BankBranch> customer_bank;
};

enum class BankDataError
{
    none,
    company_bank,  // the company's bank lacks its ABI or CAB
    customer_bank, // the customer's bank lacks them, or is missing
};

// A collection file written a bill at a time, as the bills are marked.
class CollectionFile
{
public:
    CollectionFile(CollectionKind kind, bool euro, CompanyIdentity company, CompanyAccount account,
                   DateTime made);

    // The header before the first bill, then the bill's records; nothing when
    // a bank's data are incomplete.
    BankDataError add(const CollectionBill& bill, std::vector<BankRecord>& out);
    // The trailer, or nothing when no bill was written.
    std::vector<BankRecord> finish() const;

    int bills() const { return bills_; }
    CollectionKind kind() const { return kind_; }

private:
    BankRecord header() const;
    BankRecord receipt_row(const CollectionBill& bill) const;
    BankRecord debit_row(const CollectionBill& bill) const;
    void add_receipt(const CollectionBill& bill, std::vector<BankRecord>& out) const;
    void add_debit(const CollectionBill& bill, std::vector<BankRecord>& out) const;
    Amount amount_of(const AmountPair& amount) const;
    bool in_cents() const;

    CollectionKind kind_;
    bool euro_;
    CompanyIdentity company_;
    CompanyAccount account_;
    DateTime made_;
    int bills_ = 0;
    int records_ = 0;
    Amount total_;
};

// "12/A-05/03/26": the number without its trailing blanks, then the date.
std::string bill_reference_text(const BillReference& reference);

} // namespace velto::business
