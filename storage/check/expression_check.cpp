/*
 * Runs a field's check expression down to one result code and keeps the hook that field operations
 * are passed to. The hook pointer is never null, because an accepting default stands in for it.
 */
#include "platform/numbers/bigint.h"
#include "storage/check/check.h"

#include <atomic>

namespace velto {

namespace {

Result accept_everything(int32_t, const char*, int32_t, uint16_t)
{
    return 0;
}

std::atomic<FieldHookProc> field_hook = accept_everything;

} // namespace

Result CKFieldByExpression(Param context, int32_t failure_code, std::span<const uint8_t> code,
                           EVCallback variables)
{
    EVCell result;
    Result run = EVRunExpression(code, &result, variables, context);
    Result answer = run == 0 ? Result{DNBigToInt(8, result.value.data())} : run;
    // With a failure code of 0, the expression's own value or run error passes through.
    return answer != 0 && failure_code != 0 ? Result{failure_code} : answer;
}

FieldHookProc RLSetHookProc(FieldHookProc procedure)
{
    FieldHookProc previous = field_hook.exchange(procedure ? procedure : accept_everything);
    return previous == accept_everything ? nullptr : previous;
}

Result call_field_hook(int32_t operation, std::string_view text, uint16_t options)
{
    Result answer = field_hook.load()(operation, text.data(), static_cast<int32_t>(text.size()), options);
    // An answer with only higher bits set, such as 0x10000, counts as acceptance.
    return (answer & 0xFFFF) != 0 ? answer : Result{0};
}

} // namespace velto
