#include "app/shell/grid_hook.h"

#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/results.h"
#include "platform/core/text.h"
#include "platform/host/draw.h"
#include "platform/shell/resources.h"
#include "resources/shell/messages.h"
#include "storage/check/check.h"
#include "ui/forms/form.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto {

using namespace literals;

namespace {

constexpr Tag pool_type("pool");
constexpr Tag help_item("HELP");
// A help text ending so is completed by the dictionary's words of this tag.
constexpr std::string_view help_more = "$$";
constexpr Tag help_more_text("HLPW");
constexpr size_t help_limit = 256, help_more_limit = 63;

enum RuleKind : uint16_t
{
    rule_archive_lookup = 1,
    rule_code_list = 2,
};

// A code-list rule: its kind, the code of a text that names no entry, then the list's 32-bit id.
struct CodeListRule
{
    uint16_t kind = 0;
    int16_t refusal = 0;
    uint16_t list_low = 0;
    uint16_t list_high = 0;
};

struct LabelRename
{
    std::string_view old_label;
    std::string_view new_label;
};

// The partner edition's article page names its dimensions after the packs it ships.
const LabelRename partner_article_labels[] = {
    {"Altezza", "P.Inner"},
    {"Larghezza", "Vol.Inner"},
    {"Profondità"_w, "Qta Master"},
    {"Codice Revivudu", "Barcode Master"},
};
// The customer edition's document page keeps its service tickets in these fields.
const LabelRename customer_document_labels[] = {
    {"Esito Positivo?", "Sospeso?"},
    {"Esito Positivo 2?", "Rich.Collaudo?"},
    {"Nota Var. Anni Prec.?", "Master Disk?"},
    {"Rif. Aggiuntivo 2", "Note Zerodu"},
    {"Rif. Aggiuntivo 1", "Referente"},
    {"Data II Riesame", "Termine Max"},
    {"Offerta nr.", "Tckt Bllrc"},
    {"Riferimento Web", "Num.Spedizione"},
    {"Ticket", "TelRef"},
};

constexpr int32_t partner_article_layout = 239;
constexpr int32_t customer_document_layout = 107;

std::span<const LabelRename> renames_for(int32_t layout, const ProgramConfig& config)
{
    if (layout == partner_article_layout &&
        config.extra_flags.has(ProgramConfig::ExtraFlags::partner_edition))
        return partner_article_labels;
    if (layout == customer_document_layout && config.flags.has(ProgramConfig::Flags::customer_edition))
        return customer_document_labels;
    return {};
}

} // namespace

bool rename_grid_label(int32_t layout, std::span<char> label, const ProgramConfig& config)
{
    std::string_view shown(label.data(), label.size());
    for (const LabelRename& rename : renames_for(layout, config)) {
        if (!shown.starts_with(rename.old_label))
            continue;
        std::fill(label.begin(), label.end(), ' ');
        std::copy_n(rename.new_label.begin(), std::min(rename.new_label.size(), label.size()), label.begin());
        return true;
    }
    return false;
}

std::optional<int32_t> code_list_of_rule(int32_t offset)
{
    const ProgramResource* pool = OSLoadResource(pool_type, 0, nullptr);
    if (!pool || offset <= 0 || offset % 2 != 0 ||
        static_cast<size_t>(offset) + sizeof(CodeListRule) > pool->bytes.size())
        return std::nullopt;
    CodeListRule rule;
    std::memcpy(&rule, pool->bytes.data() + offset, sizeof rule);
    if (rule.kind != rule_code_list)
        return std::nullopt;
    return static_cast<int32_t>(uint32_t{rule.list_high} << 16 | rule.list_low);
}

IdTableRef* coded_field_table(int32_t offset)
{
    std::optional<int32_t> list = code_list_of_rule(offset);
    return list ? code_list_choices(*list) : nullptr;
}

namespace {

std::string completed_help(std::string text)
{
    if (!text.ends_with(help_more))
        return text;
    text.resize(text.size() - help_more.size());
    std::string more = dictionary_text({general_texts, help_more_text.value}).value_or("");
    more.resize(std::min(more.size(), help_more_limit));
    return text.size() + more.size() < help_limit ? text + more : text;
}

// The help text of the cell the caret is in; a look-up's follows its archive's tag.
// A list of archives ends with a word of all ones; its help follows it.
int32_t after_archive_list(const GridLayout& layout, int32_t offset)
{
    constexpr size_t most_words = 5;
    for (size_t word = 0; word < most_words; ++word, offset += 4) {
        uint32_t value = 0;
        if (static_cast<size_t>(offset) + sizeof value > layout.labels.size())
            return -1;
        std::memcpy(&value, layout.labels.data() + offset, sizeof value);
        if (value == 0xFFFFFFFFu)
            return offset + 4;
    }
    return -1;
}

std::string cell_help(const FieldGrid& grid)
{
    if (!grid.layout || grid.help_offset <= 0)
        return {};
    int32_t offset = grid.help_offset;
    if (grid.help_kind == HelpKind::archive)
        offset += 4;
    else if (grid.help_kind == HelpKind::archives)
        offset = after_archive_list(*grid.layout, offset);
    else if (grid.help_kind != HelpKind::text)
        return {};
    return offset > 0 ? completed_help(std::string(grid.layout->string_at(offset))) : std::string();
}

void show_help_line(FieldGrid* grid, const std::string& text)
{
    FormRecord* form = grid ? FMGridForm(*grid) : nullptr;
    if (!form_alive(form) || !FMGetItemRecord(form, help_item))
        return;
    (void)FMSendItemMessage(grid->window, form, help_item, WSet, 0, param_of(text.c_str()));
    // The grid draws clipped to itself while its caret moves: the line is painted again afterwards.
    if (FormItem* line = FMGetItemRecord(form, help_item))
        (void)OSInvalidateRect(grid->window, &line->rect,
                               invalidate | invalidate_erase | invalidate_port_coordinates);
}

Param field_notice(FieldGrid* grid, Param notice)
{
    if (notice == notice_help_begins)
        show_help_line(grid, cell_help(*grid));
    else if (notice == notice_help_ends)
        show_help_line(grid, {});
    return 0;
}

GridKeyService& key_service()
{
    static GridKeyService service = nullptr;
    return service;
}

} // namespace

void set_grid_key_service(GridKeyService service)
{
    key_service() = service;
}

namespace {

// The grid keeps a field, or stops a save, on a positive answer: a refusal always, a warning only when the
// user does not go on.
// The field checks' own results, said as the user needs them.
Result typed_value_message(Result code)
{
    switch (code) {
    case CK_ERR_TOO_LARGE:
        return msg::number_too_large_for_field;
    case CK_ERR_BELOW_DECIMALS:
        return msg::number_below_decimals;
    case CK_ERR_BAD_DATE:
        return msg::date_invalid;
    case CK_ERR_NOT_DIGITS:
        return msg::badly_written_number;
    default:
        return code;
    }
}

Param grid_answer(Result code)
{
    code = typed_value_message(code);
    // A check that could not read what it checks against is the store's failure, not a message of its own.
    if (!is_numbered_message(code) && !db::result_text(code).empty()) {
        show_write_failure(code, Tag("CHEK"), "Il dato non è stato controllato."_w);
        return 1;
    }
    int32_t answer = show_numbered_message(code);
    bool warning = code < 0 && is_error_code(code) == 0;
    if (!warning)
        return answer;
    return answer == 1 ? 0 : 1;
}

} // namespace

Param grid_app_callback(FieldGrid* grid, int32_t kind, Param data, Param p, int32_t)
{
    switch (kind) {
    case hook_label:
        if (grid && grid->layout && data)
            (void)rename_grid_label(grid->layout->cell_count,
                                    std::span<char>(reinterpret_cast<char*>(data), static_cast<size_t>(p)),
                                    program_config());
        return 0;
    case hook_error:
        return grid_answer(static_cast<Result>(data));
    case hook_list:
        return param_of(coded_field_table(static_cast<int32_t>(data)));
    case hook_notify:
        return field_notice(grid, p);
    case hook_key:
        return key_service() && key_service()(grid, static_cast<uint32_t>(data)) ? 1 : 0;
    default:
        return 0; // the card window's help line and references are its own
    }
}

} // namespace velto
