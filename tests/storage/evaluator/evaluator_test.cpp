/*
 * Runs small hand-assembled byte programs through the evaluator and checks the cell or the error
 * they end with. The push helpers encode single literals, join() strings them together with raw
 * opcodes, and run() executes the result without a host. Tests that need one pass a callback,
 * which the evaluator calls in the middle of a program and which answers by pushing and popping
 * cells on the same stack. Opcode 1 ends a program and leaves its result.
 */
#include "platform/numbers/decimal_value.h"
#include "storage/evaluator/evaluator.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velto {
namespace {

using Code = std::vector<uint8_t>;

// Opcode 3 with a 16-bit literal.
Code push16(uint16_t value)
{
    // The high byte comes first: 0x1234 is stored as 0x12, 0x34.
    return {3, 0x03, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Code push_int(int32_t value)
{
    // The shifts work on the unsigned form, so a negative number splits into its two's complement
    // bytes: -7 becomes FF FF FF F9.
    auto v = static_cast<uint32_t>(value);
    return {3,
            0x00,
            static_cast<uint8_t>(v >> 24),
            static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

Code push_decimal(const Decimal<8>& d)
{
    // The eight bytes go in just as Decimal<8> holds them, with no reordering.
    Code code = {3, 0x02};
    for (uint8_t byte : d.bytes)
        code.push_back(byte);
    return code;
}

Code push_text(std::string_view text)
{
    // The length takes one byte, so a text here may have at most 255 characters.
    Code code = {3, 0x05, static_cast<uint8_t>(text.size())};
    for (char c : text)
        code.push_back(static_cast<uint8_t>(c));
    return code;
}

Code join(std::initializer_list<Code> parts)
{
    // Joining moves nothing inside the parts, so a jump offset has to allow for the bytes that end
    // up between the jump and its target.
    Code code;
    for (const Code& part : parts)
        for (uint8_t byte : part)
            code.push_back(byte);
    return code;
}

EVCell run(const Code& code, Result expected = 0)
{
    // The odd starting value exposes a run that reports success without writing a result; a zero
    // cell would hide that in tests that expect 0.
    EVCell result = EVCell::of_integer(-999);
    EXPECT_EQ(EVRunExpression(code, &result, nullptr, 0), expected);
    return result;
}

Decimal<8> decimal_of(const EVCell& cell)
{
    // The type check comes first because the eight value bytes mean a decimal only in a cell of
    // that type.
    EXPECT_EQ(cell.type, CellType::decimal);
    Decimal<8> d;
    std::memcpy(d.data(), cell.value.data(), 8);
    return d;
}

TEST(Evaluator, ArithmeticOnIntegersDecimalsAndTexts)
{
    // The left operand is pushed first: 7 - 5 gives 2, not -2.
    EXPECT_EQ(run(join({push16(7), push16(5), {17, 1}})).integer(), 2);
    // The integer is brought to the decimal's scale: 7 + 2.50 = 9.50, held as 950 with scale 2.
    EXPECT_EQ(decimal_of(run(join({push_int(7), push_decimal(Decimal<8>(250, 2)), {16, 1}}))),
              Decimal<8>(950, 2));
    // With a text on one side opcode 16 joins instead of adding, and the number is turned into
    // digits.
    EXPECT_EQ(run(join({push_text("ABC"), push_int(12), {16, 1}})).text_view(), "ABC12");
    // Division drops the fraction towards zero: -3.5 becomes -3, not -4.
    EXPECT_EQ(run(join({push_int(-7), push_int(2), {19, 1}})).integer(), -3);
    // The remainder comes out as 1, where the C++ % operator would give -1.
    EXPECT_EQ(run(join({push_int(-7), push_int(2), {25, 1}})).integer(), 1);
    // Works bit by bit: 1100 and 1010 share only 1000, which is 8.
    EXPECT_EQ(run(join({push_int(12), push_int(10), {20, 1}})).integer(), 8);
    EXPECT_EQ(run(join({push_int(5), {49, 1}})).integer(), -5);
    EXPECT_EQ(run(join({push_int(0), {48, 1}})).integer(), -1);
    // Stopping on an empty stack still writes a result, zero.
    EXPECT_EQ(run({1}).integer(), 0);
    // Opcode 2 brings its own operand, and on an empty stack that is the result. In the next check
    // a 4 is already on the stack and wins over the 9.
    EXPECT_EQ(run({2, 0x03, 0, 9}).integer(), 9);
    EXPECT_EQ(run(join({push_int(4), {2, 0x03, 0, 9}})).integer(), 4);
}

TEST(Evaluator, ComparisonsTestsAndJumps)
{
    // 5 > 3 leaves 1 and sets the positive flag; 4 pushes 1; 57 does not jump.
    Code compare = join({push_int(5), push_int(3), {35, 4, 57, 0, 4, 1}});
    EVCell result = run(compare);
    EXPECT_EQ(result.integer(), 1);
    // 5 < 3 is false: 57 jumps over the push of 9 to the stop.
    Code skip = join({push_int(5), push_int(3), {33, 57, 0, 7}, push_int(9), {1}});
    EXPECT_EQ(run(skip).integer(), 0);
    // Jump offsets count from the jump's own opcode, which is why offset 0 in the next check lands
    // on the jump itself.
    EXPECT_EQ(run({58, 0, 3, 1}).integer(), 0); // offset 3: the next instruction
    run({58, 0, 0}, EV_ERR_BAD_CODE);           // loops on itself until the step limit
    // The answer is the truth value 1, not the bits of 8.
    EXPECT_EQ(run(join({push_int(0), push_int(8), {52, 1}})).integer(), 1);
    EXPECT_EQ(run(join({push_int(6), push_int(1), {96, 1}})).integer(), 0);
    EXPECT_EQ(run(join({push_int(6), push_int(0), {55, 1}})).integer(), 6);
}

TEST(Evaluator, StackLimitsAndDamagedCode)
{
    // Twenty-one pushes with nothing taken off are more than the stack holds.
    Code full;
    for (int i = 0; i < 21; ++i)
        full = join({full, push_int(i)});
    run(join({full, {1}}), EV_ERR_STACK_FULL);
    // This operand kind takes its value from the stack, and there is none.
    run({3, 0x20, 1}, EV_ERR_STACK_EMPTY);
    run({16, 1}, EV_ERR_STACK_EMPTY); // the binary opcodes check their cells too
    run({71, 1}, EV_ERR_STACK_EMPTY);
    run({3, 0x00, 0, 0}, EV_ERR_BAD_CODE);   // an operand cut short
    run({3, 0x05, 9, 'A'}, EV_ERR_BAD_CODE); // a text longer than the code
    run({58, 0x7F, 0}, EV_ERR_BAD_CODE);     // a jump outside the code
    // 0xFFF0 falls outside these three bytes whether it is read as -16 or as 65520.
    run({58, 0xFF, 0xF0}, EV_ERR_BAD_CODE);
    run({3, 0x10, 0, 99, 1}, EV_ERR_BAD_CODE); // no such variable
    run({0, 5, 9}, EV_ERR_BAD_CODE);           // no stop before the end
}

TEST(Evaluator, ANinthTemporaryStringHasNoRoom)
{
    // Each round leaves one joined text on the stack, "A0" to "A7", and each of them holds a
    // temporary slot.
    Code code;
    for (int i = 0; i < 8; ++i)
        code = join({code, push_text("A"), push_int(i), {16}});
    EXPECT_EQ(run(join({code, {1}})).text_view(), "A7");
    run(join({code, push_text("B"), push_int(9), {16, 1}}), EV_ERR_NO_TEXT_ROOM);
    // Opcode 68 lets go of what the eight joins held, so the same ninth join now finds room.
    EXPECT_EQ(run(join({code, {68}, push_text("B"), push_int(9), {16, 1}})).text_view(), "B9");
}

// A joined text used as a number gives its slot back, in this run and for the next.
TEST(Evaluator, TextsUsedAsNumbersFreeTheirSlots)
{
    // "A" and 1 join into "A1", which takes a slot; the subtraction then uses that text as a
    // number, and 71 drops the outcome. Nine rounds are one more than the eight slots, so a single
    // slot lost per round would make the run fail.
    Code misuse = join({push_text("A"), push_int(1), {16}, push_int(1), {17, 71}});
    Code many;
    for (int i = 0; i < 9; ++i)
        many = join({many, misuse});
    run(join({many, {1}}));
    for (int i = 0; i < 9; ++i)
        run(join({misuse, {1}}));
    EXPECT_EQ(run(join({push_text("B"), push_int(9), {16, 1}})).text_view(), "B9");
    EXPECT_EQ(run(join({push_text("A"), push_int(1), {16, 49, 71}, push_text("C"), push_int(2), {16, 1}}))
                  .text_view(),
              "C2");
}

// Records what the evaluator asked for, in order, so a test can check the sequence as well as the
// result.
struct Host
{
    std::vector<std::string> calls;
};

// Serves operands, calls and functions by event. An operand or function must leave its answer on
// the stack, as the program goes on to use it; a procedure leaves nothing.
void host(int32_t event, Param argument, Param user)
{
    auto* h = reinterpret_cast<Host*>(user);
    if (event == ev_host_operand) {
        h->calls.push_back("operand " + std::to_string(argument));
        (void)EVPushInt(argument * 10);
    } else if (event == ev_host_function_operand || event == ev_host_procedure) {
        // For calls the argument is a pointer to a descriptor; for the other events it is the
        // number itself.
        const auto* call = reinterpret_cast<const EVCallDescriptor*>(argument);
        h->calls.push_back("call " + std::to_string(call->id) + "/" + std::to_string(call->count));
        if (event == ev_host_function_operand)
            (void)EVPushInt(int64_t{call->arguments[0]} + call->arguments[1]);
    } else if (event == ev_host_function) {
        // The last cell pushed comes off first, so b is the right operand.
        EVCell a, b;
        (void)EVPop(&b);
        (void)EVPop(&a);
        // Random programs can bring large factors here. Multiplying as unsigned lets the product
        // wrap, where signed overflow would be undefined.
        h->calls.push_back("function " + std::to_string(argument));
        (void)EVPushInt(
            static_cast<int64_t>(static_cast<uint64_t>(a.integer()) * static_cast<uint64_t>(b.integer())));
    }
}

TEST(Evaluator, HostOperandsFunctionsAndProcedures)
{
    Host h;
    // The low digit of 0x42 is the argument count: a four-byte id, 9, is followed by two four-byte
    // arguments. 0x40 therefore carries an id alone, logged as "call 8/0".
    Code code = {3,  0x30, 0, 0, 0, 4,                         // host operand 4 -> 40
                 3,  0x42, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 2, // host call 9 (1, 2) -> 3
                 70, 0,    0, 0, 5,                            // host function: 40 x 3
                 66, 0x40, 0, 0, 0, 8,                         // host procedure 8
                 66, 0x10, 1};
    EVCell result;
    ASSERT_EQ(EVRunExpression(code, &result, host, param_of(&h)), 0);
    EXPECT_EQ(result.integer(), 120);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"operand 4", "call 9/2", "function 5", "call 8/0"}));
    // Without a host, host operands are zeros.
    EXPECT_EQ(run({3, 0x30, 0, 0, 0, 4, 1}).integer(), 0);
}

TEST(Evaluator, FieldsInAndOut)
{
    char name[6] = {'R', 'O', 'S', 'S', 'I', ' '};
    uint8_t amount[8] = {2, 0xD2, 0x04}; // 12,34
    // Static because the callback below captures nothing, which it must not do if it is to become
    // a plain function pointer.
    static FieldRef fields[2];
    fields[0] = {reinterpret_cast<uint8_t*>(name), 6, 0, 0};
    fields[1] = {amount, 8, 11, 0};
    auto push_fields = [](int32_t, Param argument, Param) {
        const auto* call = reinterpret_cast<const EVCallDescriptor*>(argument);
        (void)EVPushField(fields[call->id], call->id == 0 ? CellType::text : CellType::decimal);
    };
    // Two calls without arguments fetch fields 0 and 1, then 16 joins them. The padding blank
    // after "ROSSI" is gone by then, hence "ROSSI12,34".
    Code code = {3, 0x40, 0, 0, 0, 0, 3, 0x40, 0, 0, 0, 1, 16, 1};
    EVCell result;
    ASSERT_EQ(EVRunExpression(code, &result, push_fields, 0), 0);
    EXPECT_EQ(result.text_view(), "ROSSI12,34");

    uint8_t out[8] = {};
    auto store = [](int32_t, Param argument, Param) {
        (void)EVStoreTopInField(*reinterpret_cast<const FieldRef*>(argument));
    };
    static FieldRef target;
    target = {out, 8, 11, 0};
    // Pushes -3 and calls procedure 0. The callback there gets `store` through its user parameter
    // and passes it the address of `target`, so the top cell is written to `out` while the program
    // runs.
    Code assign = join({push_int(-3), {66, 0x40, 0, 0, 0, 0, 1}});
    ASSERT_EQ(EVRunExpression(
                  assign, &result,
                  [](int32_t e, Param, Param u) {
                      if (e == ev_host_procedure)
                          reinterpret_cast<void (*)(int32_t, Param, Param)>(u)(e, param_of(&target), 0);
                  },
                  param_of(+store)),
              0);
    // The field was filled from an integer, so it holds -3 with scale 0.
    EXPECT_EQ(decimal_of(EVCell{CellType::decimal, std::to_array(out)}), Decimal<8>(-3, 0));
}

// Damaged byte code must end with an error, never read or write outside its memory.
TEST(Evaluator, RandomCodeEndsCleanly)
{
    // Three bytes in four come from this table. Purely random bytes would mostly stop at the first
    // unknown opcode and hardly test the rest.
    static const uint8_t common[] = {1,  2,  3,  4,    16,   17,   18,   19,   20,   25,  32, 35,
                                     36, 49, 51, 52,   53,   54,   55,   56,   57,   58,  66, 68,
                                     70, 71, 96, 0x00, 0x02, 0x05, 0x10, 0x20, 0x30, 0x41};
    // A fixed seed gives the same 3000 programs on every run, so a failure can be repeated.
    std::mt19937 random(20260310);
    Host h;
    int ended = 0;
    for (int program = 0; program < 3000; ++program) {
        Code code(1 + random() % 48);
        for (uint8_t& byte : code)
            byte = random() % 4 ? common[random() % std::size(common)] : static_cast<uint8_t>(random());
        EVCell result;
        // Odd programs run with the host, even ones without it.
        Result outcome = EVRunExpression(code, &result, program % 2 ? host : nullptr, param_of(&h));
        ended += outcome == 0;
        EXPECT_TRUE(outcome == 0 || outcome == EV_ERR_STACK_FULL || outcome == EV_ERR_STACK_EMPTY ||
                    outcome == EV_ERR_BAD_CODE || outcome == EV_ERR_NO_TEXT_ROOM)
            << outcome;
        h.calls.clear();
    }
    // If every program failed, the loop would have shown nothing about code that runs to its end.
    EXPECT_GT(ended, 0);
    // Variables are set up afresh, so what the random programs did to them does not reach a later
    // test.
    EVInitVariables();
}

} // namespace
} // namespace velto
