#pragma once
// What an import of articles or framework-agreement rows did to each record,
// kept in order and counted by outcome, for the report printed afterwards.
// Also the paths that address the card descriptions in the dictionary.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/keystore/store.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto {

enum class ImportResult : int16_t
{
    imported = 1,
    rejected = 2,
    changed = 3,
    unchanged = 4,
    deleted = 5,
    not_deleted = 6,
};

struct ImportDetail
{
    int32_t change = 0;
    Result error = 0;
};

struct ImportOutcomeEntry
{
    int16_t outcome = 0; // an ImportResult, or a negative error
    Tag archive;
    std::array<std::string, 4> texts; // code, description, second description, alternative code
    std::optional<size_t> detail;     // into ImportOutcomes::details
};

struct ImportOutcomes
{
    std::vector<ImportOutcomeEntry> entries;
    std::vector<ImportDetail> details;
    std::array<int32_t, 6> counters{}; // by outcome 1 to 6
};

void init_import_outcome(ImportOutcomes& outcomes);
void init_import_details(ImportOutcomes& outcomes);
void free_import_outcome(ImportOutcomes& outcomes);
void free_import_details(ImportOutcomes& outcomes);
// Adds the entry of one imported record (an Article of DBMG, with an optional
// second one for its other description, or an AgreementRow of DBRQ); outcomes
// 1 to 6 are counted, others only listed.
void add_import_outcome(ImportOutcomes& outcomes, int16_t outcome, Tag archive,
                        std::span<const uint8_t> record, std::span<const uint8_t> second, bool with_detail,
                        int32_t change, Result error);
// The outcome's text as the report shows it, 14 characters.
std::string_view import_outcome_text(int16_t outcome);

// A path of indexes ("[2]") and tags ("MGPR"), a tag after the first joined by
// ".": its length with a terminator, or GEN_ERR_BUFFER_TOO_SMALL when fewer than
// 8 bytes of `capacity` remain for the next element.
[[nodiscard]] Result build_key_store_path(std::span<const uint32_t> values, std::string& path,
                                          size_t capacity);

// The card descriptions of the dictionary's key store.
struct CardDescHandle
{
    SDStore* store = nullptr;
    int32_t list = -1;
};
[[nodiscard]] Result open_card_desc(CardDescHandle& handle, SDStore& store);
// The field's format word (width in the low byte) and caption found by the
// path; the outputs are unchanged when it is missing.
[[nodiscard]] Result get_card_desc_text(const CardDescHandle& handle, std::span<const uint32_t> path,
                                        uint32_t* code, std::string* caption);
// The same for a path of one value.
[[nodiscard]] Result get_card_desc_text_by_id(const CardDescHandle& handle, uint32_t value, uint32_t* code,
                                              std::string* caption);

} // namespace velto
