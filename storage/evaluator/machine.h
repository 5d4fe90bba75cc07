#pragma once
// The evaluator's state, shared by the run loop, the cell arithmetic and the
// calls the host makes from its callback. One per thread.

#include "storage/evaluator/evaluator.h"

#include <bitset>

namespace velto::evaluator {

enum TestFlags : uint8_t
{
    flag_zero = 1,
    flag_negative = 2,
    flag_positive = 4,
};

class TextSlots
{
public:
    static constexpr size_t room = 255;
    // The lowest free slot, or no_slot.
    int take();
    void release(int slot);
    void release_all() { used_.reset(); }
    char* text(int slot) { return texts_[static_cast<size_t>(slot)].data(); }

private:
    std::array<std::array<char, room>, evaluator_text_slots> texts_{};
    std::bitset<evaluator_text_slots> used_;
};

struct Machine
{
    std::array<EVCell, evaluator_stack_cells> stack{};
    int depth = 0;
    uint8_t flags = 0;
    Result error = 0; // the first failure of a host call; ends the run
    bool running = false;
    TextSlots slots;
    std::array<int64_t, evaluator_variables> variables{};

    Result push(const EVCell& cell);
    Result pop(EVCell* cell);
    Result drop(int n);
    bool has(int cells) const { return depth >= cells; }
    EVCell& top() { return stack[static_cast<size_t>(depth - 1)]; }
    EVCell& second() { return stack[static_cast<size_t>(depth - 2)]; }
    void clear();
    void release(EVCell& cell);
    // Notes a failure for the run loop and answers it.
    Result fail(Result result);
};

Machine& machine();

// The sign of a cell's number: -1, 0 or 1 (texts count as 0).
int sign_of(const EVCell& cell);
void set_flags(Machine& m, int sign);

// second = second op top for the arithmetic, bit and comparison opcodes.
[[nodiscard]] Result binary_operation(Machine& m, uint8_t opcode, EVCell& second, EVCell& top);
void complement(EVCell& cell);
void negate(EVCell& cell);

} // namespace velto::evaluator
