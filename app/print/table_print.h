#pragma once
// The prints of the archive windows: a record's notes, and every record of a
// configuration table as its list shows it, with what some tables keep under
// each record (a user's rights, a causal's accounts, a category's brackets,
// a grouping's formula).

#include "app/cards/card_prints.h"
#include "records/payment_terms.h"
#include "records/user.h"

#include <string>
#include <vector>

namespace velto {

// The text in lines of 80: a carriage return ends a line; a full line breaks
// at its last blank, which is dropped, or after 80 characters without one.
std::vector<std::string> note_lines(std::string_view text);
Result print_notes(const NotesToPrint& notes);

// A payment term's instalments that have days or a share of their own, a line each.
std::vector<std::string> instalment_lines(const PaymentTerms& terms);
// A user's rights, a line each: one line when every command has them all.
std::vector<std::string> user_rights_lines(const User& user);
// Reads the table's records into the list's own buffer: the open card keeps
// its record. 0 when printed, -9955 when stopped, else why not.
Result print_table(ArchiveDesc& table);

void register_table_prints();

} // namespace velto
