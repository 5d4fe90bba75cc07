#pragma once
// What every register driver's entry does alike: its state is made at
// REG_CMD_CREATE and closed and freed at REG_CMD_DESTROY; the driver's name
// and its PLU record format are answered from what it tells of itself; every
// other command goes to the driver with its state, and its answer is the
// block's result.
//
//     int32_t fasy_entry(RegisterCommand* block, int32_t)
//     {
//         return driver_entry<FasyState>(block, {description, fill_plu_format},
//                                        [](FasyState& s) { (void)fasy_close(s); }, dispatch);
//     }

#include "app/cashreg/register_interface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace velto::cashreg {

// A slot of the command block that carries a pointer.
template <typename T>
T* slot_pointer(Param slot)
{
    return pointer_of<T>(slot);
}

// REG_CMD_DESCRIPTION: the driver's name into the caller's buffer (slot a, its size in slot b), cut to fit.
inline void copy_driver_description(const RegisterCommand& block, std::string_view description)
{
    auto* buffer = slot_pointer<char>(block.slot_a);
    size_t size = static_cast<size_t>(std::max<Param>(block.slot_b, 0));
    if (!buffer || size == 0)
        return;
    size_t length = std::min(description.size(), size - 1);
    std::memcpy(buffer, description.data(), length);
    buffer[length] = 0;
}

// REG_CMD_PLU_FORMAT: the driver's PLU record format into the caller's descriptor (slot a).
inline Result answer_plu_format(const RegisterCommand& block, void (*fill)(PluDescriptor&))
{
    auto* format = slot_pointer<PluDescriptor>(block.slot_a);
    if (!format)
        return GEN_ERR_NULL_POINTER;
    fill(*format);
    return 0;
}

// What a driver tells of itself: its name, and the PLU record format it
// takes (none: REG_CMD_PLU_FORMAT goes to the driver like any other command).
struct DriverFacts
{
    std::string_view description;
    void (*plu_format)(PluDescriptor& format) = nullptr;
};

template <class State, class Close, class Dispatch>
int32_t driver_entry(RegisterCommand* block, const DriverFacts& facts, Close close, Dispatch dispatch,
                     void (*made)(State&) = nullptr)
{
    block->result = 0;
    if (block->command == REG_CMD_CREATE) {
        auto* state = new (std::nothrow) State;
        if (!state)
            return block->result = GEN_ERR_NO_MEMORY;
        if (made)
            made(*state);
        block->driver_state = state;
        return 0;
    }
    auto* state = static_cast<State*>(block->driver_state);
    if (!state)
        return block->result = GEN_ERR_NOT_INITIALISED;
    if (block->command == REG_CMD_DESTROY) {
        close(*state);
        delete state;
        block->driver_state = nullptr;
        return 0;
    }
    if (block->command == REG_CMD_DESCRIPTION) {
        copy_driver_description(*block, facts.description);
        return 0;
    }
    if (block->command == REG_CMD_PLU_FORMAT && facts.plu_format)
        return block->result = answer_plu_format(*block, facts.plu_format);
    return block->result = dispatch(*state, block);
}

} // namespace velto::cashreg
