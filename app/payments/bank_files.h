#pragma once
// The interbank files from the archives: the supplier's or customer's bank
// data, the company's account, the gaps in them put to the user before a
// byte is written, and each file written whole or not at all.

#include "app/shell/whole_file.h"
#include "business/bank_files.h"
#include "records/bill.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velto {

// A payment to one supplier, as the payment orders gather it.
struct PaymentOrder
{
    Amount amount;
    std::string supplier_code;
    std::string description; // the instalments paid, at most 450 characters
};

enum class BankFileOutcome
{
    written,
    stopped, // by the user at a gap in the bank data, or by incomplete company data
    failed,  // a read, the file or a write failed; shown to the user
};

// Checks the bank data of every order, asking the user about each gap, then
// writes the credit-transfer file. Everything that happens is shown.
BankFileOutcome write_cbi_transfer_file(const FileSpec& spec, std::string_view company_bank_code,
                                        DayNumber execution, DayNumber value,
                                        std::span<const PaymentOrder> orders);

// A file of bills sent for collection, a bill at a time. The file takes its
// name only once `finish` has written its trailer: a file abandoned, or one
// whose write failed, leaves nothing, so its bills must not be marked.
class CollectionWriter
{
public:
    // Asks for the file's name ("Nomina il file delle RiBa") and makes it;
    // null when the user cancels or it cannot be made (shown).
    static std::unique_ptr<CollectionWriter> ask(business::CollectionKind kind,
                                                 std::string_view company_bank_code, bool line_ends);
    // The same for a file already named.
    static std::unique_ptr<CollectionWriter> create(const FileSpec& spec, business::CollectionKind kind,
                                                    std::string_view company_bank_code, bool line_ends);

    // The bill's records. False, with the reason shown, when a bank's data
    // are incomplete or a write failed: the caller then abandons the file.
    [[nodiscard]] bool add(const Bill& bill);
    // The trailer, then the file in place. False, shown, when it failed.
    [[nodiscard]] bool finish();
    void abandon();

    int bills() const { return records_.bills(); }

private:
    CollectionWriter(std::unique_ptr<WholeFile> file, business::CollectionFile records, bool line_ends,
                     std::string company_bank_code);
    [[nodiscard]] bool write(const std::vector<business::BankRecord>& records);

    std::unique_ptr<WholeFile> file_;
    business::CollectionFile records_;
    bool line_ends_;
    std::string company_bank_code_;
    Tag context_;
};

} // namespace velto
