#pragma once
// The forms engine with the compiled test windows, and a window of them opened
// through the member tree as the program opens its own.

#include "platform/shell/window_table.h"
#include "resources/test_resources.h"
#include "storage/check/check.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"
#include "ui/items/items.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace velto::test {

inline int32_t quiet_proc(WindowId, FormRecord*, FormItem*, Tag, int32_t, Param, Param)
{
    return 0;
}

inline const ProcSlot quiet_procs[] = {{}, {nullptr, quiet_proc}};

// A refused field keeps the caret; every key goes on to the grid.
inline Param keep_caret(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    return operation == hook_error ? 1 : operation == hook_key ? data : 0;
}

inline void start_forms_engine(GridHook hook = keep_caret)
{
    SHNewWindowTable(nullptr);
    ASSERT_EQ(CKInit(), 0);
    GRRegisterClasses(hook, nullptr);
    ASSERT_TRUE(FMRegisterItemTypes());
    register_item_kinds();
    FMRegisterGridItemType();
    ASSERT_EQ(FMInitMembers(quiet_procs), 0);
    register_test_resources();
}

struct OpenedWindow
{
    int32_t member = 0;
    WindowId window = no_window;
    FormRecord* form = nullptr;
};

inline OpenedWindow open_compiled_window(int32_t window_id)
{
    OpenedWindow opened;
    opened.member = FMAddMember(1, Tag("MXSC"), 0, window_member_class, 0, nullptr, 0);
    EXPECT_EQ(FMSendMemberMessage(opened.member, MEMBER_MSG_OPEN, 0, window_id), 0);
    if (Member* member = FMGetMember(opened.member)) {
        opened.window = member->window;
        opened.form = member->form;
    }
    return opened;
}

// Shows the text in a field of the window's grid FM01, as typed there.
inline void set_grid_field(const OpenedWindow& opened, int32_t field, std::string_view text)
{
    std::string value(text);
    value.resize(256, ' ');
    (void)FMSendItemMessage(opened.window, opened.form, Tag("FM01"), WMFORM_MSG_SET_FIELD | WFlagUpdate,
                            field, reinterpret_cast<Param>(value.data()));
}

} // namespace velto::test
