#pragma once
// The data dictionary "VeltoDic.tdic": the program's texts, which it reads at
// start. General texts are found by tag (VARS), messages and code lists by
// 1-based position, and the error reporter's texts by context tag and error
// number.
//
//     TRY(open_data_dictionary()); // the start stops without its texts
//     std::string title = dictionary_text(text::previous_year).value_or("");

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"
#include "records/fiscal_document.h"
#include "records/texts.h"
#include "storage/idtable/id_table.h"
#include "storage/keystore/store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velto {

inline constexpr std::string_view dictionary_file_name = "VeltoDic.tdic";
inline constexpr Tag dictionary_file_type("TDIC");
inline constexpr Tag text_table_type("cstr");
inline constexpr Tag general_texts("VARS");
inline constexpr Tag error_texts("FMER");
inline constexpr Tag warning_texts("FMWA");

// Opens the dictionary in the program's folder, else in share/velto beside
// the program, else the one the user chooses (-2 when cancelled), and loads
// its tables. Any other failure is reported under LPDC.
[[nodiscard]] Result open_data_dictionary();
// Opens that file and loads its tables; an open dictionary is closed first.
[[nodiscard]] Result open_data_dictionary_at(const FileSpec& spec);
void close_data_dictionary();
bool data_dictionary_open();
// The key store read from the open dictionary, with the card descriptions under
// "/Info/CardDesc"; null when the file had none.
SDStore* dictionary_key_store();

// Any resource of the open dictionary, in a new handle that the caller frees.
[[nodiscard]] Result dictionary_resource(Tag type, Tag id, MemHandle* handle, int32_t* length);

// A text of a table, without the NUL it may end with; nullopt when missing.
std::optional<std::string> dictionary_text(TextKey key);
// The general text of a tag. A missing one is reported under CSTR and `out` is left as it was.
[[nodiscard]] Result get_vars_text(Tag tag, std::string* out);
// The general text that titles a document of that kind: a delivery note's in full or short, an
// invoice's (also for credit notes and invoice receipts), or the plain "document". A kind without
// one is reported under CSTR.
[[nodiscard]] Result get_doc_kind_title(FiscalDocument::Kind kind, bool long_title, std::string* out);
// The text of a code of code list `list`; codes past the list have none, and so has code 0 unless
// the list names it ("Nessuna").
std::optional<std::string> code_list_text(int32_t list, uint16_t code);
// The loaded table of code list `list`, its texts by position; null when the dictionary has none.
IdTableRef* code_list_table(int32_t list);
// What the list's button drops: the same entries at their positions, then the text of code 0 where the
// list names it, so that it can be chosen back.
IdTableRef* code_list_choices(int32_t list);
// The first code whose text begins with `typed`, compared without case, code 0 after the others;
// none when no text does.
std::optional<uint16_t> code_list_find(int32_t list, std::string_view typed);
// What the dictionary says of error `number` under `context` (0 for the context's own text).
std::optional<std::string> context_text(Tag context, int32_t number);

// The resource id of code list N: "l" and three digits, "l002".
Tag code_list_dictionary_id(int32_t list);
// The table of the lists' texts for code 0, keyed by the list's resource id.
inline constexpr Tag code_list_none_texts("lnon");

} // namespace velto
