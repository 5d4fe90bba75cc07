#include "app/shell/grid_hook.h"

#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "platform/shell/resources.h"

#include <cstring>
#include <string>

namespace velto {
namespace {

constexpr Tag pool_type("pool");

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

} // namespace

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
    return list ? code_list_table(*list) : nullptr;
}

Param grid_app_callback(FieldGrid*, int32_t kind, Param data, Param, int32_t)
{
    switch (kind) {
    case hook_error:
        return show_numbered_message(static_cast<Result>(data));
    case hook_list:
        return reinterpret_cast<Param>(coded_field_table(static_cast<int32_t>(data)));
    default:
        return 0; // the card window's help line and references are its own
    }
}

} // namespace velto
