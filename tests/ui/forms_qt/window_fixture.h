#pragma once
// The forms engine with the compiled test windows, and a window of them opened
// through the member tree as the program opens its own.

#include "platform/shell/window_table.h"
#include "platform/text/char_class.h"
#include "resources/test_resources.h"
#include "storage/check/check.h"
#include "storage/idtable/id_table.h"
#include "storage/layout/field_text.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"
#include "ui/items/items.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
                            field, param_of(value.data()));
}

// A code list kept as the program keeps its code lists: its texts by
// position, shown in the grids in place of the codes, and given to a list
// button as its entries.
class TestCodeList
{
public:
    explicit TestCodeList(std::vector<std::string> texts) : texts_(std::move(texts))
    {
        EXPECT_GE(SDNewIdTable(table_, id_table_movable, 0, 64, 16), 0);
        uint32_t id = id_table_first_id + 1;
        for (const std::string& text : texts_)
            EXPECT_GE(SDInsertIdTableEntry(table_, id++, 0, text.data(), static_cast<int32_t>(text.size())),
                      0);
        current() = this;
        RLSetCodedFieldTranslations({to_text, from_text});
    }
    ~TestCodeList()
    {
        RLSetCodedFieldTranslations({});
        current() = nullptr;
        SDFreeIdTable(table_);
    }
    TestCodeList(const TestCodeList&) = delete;
    TestCodeList& operator=(const TestCodeList&) = delete;

    // The grid hook of the program: the list's entries for any list a button asks for.
    static Param hook(FieldGrid* grid, int32_t operation, Param data, Param p, int32_t n)
    {
        if (operation == hook_list && current())
            return param_of(&current()->table_);
        return keep_caret(grid, operation, data, p, n);
    }

private:
    static TestCodeList*& current()
    {
        static TestCodeList* list = nullptr;
        return list;
    }
    static Result to_text(uint16_t, const uint8_t* field, size_t, char* text, size_t width, uint16_t, uint8_t)
    {
        int16_t code = 0;
        std::memcpy(&code, field, sizeof code);
        const std::vector<std::string>& texts = current()->texts_;
        std::string shown = code >= 1 && static_cast<size_t>(code) <= texts.size() ? texts[code - 1] : "";
        std::memset(text, ' ', width);
        std::memcpy(text, shown.data(), std::min(width, shown.size()));
        return static_cast<Result>(shown.size());
    }
    // The first text that begins with what was typed, in any case.
    static Result from_text(uint16_t, uint8_t* field, size_t, char* text, size_t length, uint16_t, uint8_t)
    {
        std::string typed(text, length);
        typed.erase(typed.find_last_not_of(' ') + 1);
        const std::vector<std::string>& texts = current()->texts_;
        auto folded = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(UTToLower(static_cast<unsigned char>(c)));
            return s;
        };
        for (size_t i = 0; i < texts.size() && !typed.empty(); ++i)
            if (folded(texts[i]).starts_with(folded(typed))) {
                auto code = static_cast<int16_t>(i + 1);
                std::memcpy(field, &code, sizeof code);
                return 0;
            }
        return typed.empty() ? 0 : -2014;
    }

    IdTableRef table_;
    std::vector<std::string> texts_;
};

} // namespace velto::test
