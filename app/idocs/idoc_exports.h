#pragma once
// The IDoc files for the partner's ERP: a posted journal entry as an
// accounting document, and the customers of the recent documents as their
// master records. The partner's ports, numbers and accounts are read from
// "idoc_partner.cnf" beside the archive ("name=value" lines), its account
// codes from "corrispondenza_pdc.txt".

#include "app/shell/archive_desc.h"
#include "business/idoc_files.h"
#include "platform/files/file_access.h"
#include "records/fiscal_document.h"

#include <span>
#include <string>

namespace velto {

// A journal entry as its card holds it: the form it was sent in and its rows.
struct JournalEntryCard
{
    int variant = 2;
    std::string document_number;
    std::span<const std::byte> rows;
};

// Whether the program's settings send journal entries as IDocs, and the
// customers' IDoc file after the customers' export.
bool idoc_exports_on();

business::IdocPartner idoc_partner();
// The mapping file read anew; a file that cannot be read is reported and maps nothing.
business::AccountMapping load_account_mapping();

// The IDoc of an entry posted from `document`, appended at the end of the
// open file in one write. The error of a write that failed, and nothing left
// of that IDoc in the file.
[[nodiscard]] Result write_idoc_fidccp02(const JournalEntryCard& entry, const FiscalDocument& document,
                                         FAFileHandle* file);

// The entry in the card, with the fiscal document it was posted from (found
// by its customer, date and number; the entry's own data when there is none),
// appended as `write_idoc_fidccp02` does.
[[nodiscard]] Result write_entry_idoc(const ArchiveDesc& desc, FAFileHandle* file);

// The customers of the fiscal documents of the last two months, into
// "CLIENTI_VELTO<date>.TXT" in the outgoing folder, made anew. A file that
// cannot be written whole is deleted and the user told; the message's code then.
Result export_debmas_customers();
// Without showing the failure; `made` gets the file written.
Result write_debmas_file(DayNumber today, FileSpec* made = nullptr);

} // namespace velto
