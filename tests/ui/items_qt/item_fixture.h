/*
 * Sets up the window table, the item kinds and the member tree for each test, and gives derived
 * fixtures a way to open a form and talk to it. A test calls open() with its items and type data,
 * which fills in member, window and form. Input then goes in as window events, and the form's
 * answers collect in a shared list that heard() filters by event.
 */
#pragma once
// A form window made of real item kinds, opened through the member tree, with
// a form procedure that records what it hears.

#include "platform/shell/fake_desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/items/field_editor.h"
#include "ui/items/items.h"
#include "ui/items/text_item.h"
#include "ui/items_qt/item_bytes.h"

#include <gtest/gtest.h>
#include <vector>

namespace velto {

struct FormEventHeard
{
    Tag tag;
    int32_t event = 0;
    Param p1 = 0;
    Param p2 = 0;
};

// Shared by the whole test program because the form procedure has no access to the fixture; SetUp
// empties it before each test.
inline std::vector<FormEventHeard> heard_events;

inline int32_t recording_proc(WindowId, FormRecord*, FormItem*, Tag tag, int32_t event, Param p1, Param p2)
{
    heard_events.push_back({tag, event, p1, p2});
    return 0;
}

// Slot 0 stays empty; open() registers its window with slot 1, the recording procedure.
inline const ProcSlot item_procs[] = {{}, {nullptr, recording_proc}};

class ItemForm : public ::testing::Test
{
protected:
    static constexpr int32_t window_id = 950;

    void SetUp() override
    {
        heard_events.clear();
        SHNewWindowTable(nullptr);
        ASSERT_TRUE(FMRegisterItemTypes());
        register_item_kinds();
        ASSERT_EQ(FMInitMembers(item_procs), 0);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Calling open() again
    // points member, window and form at the newest form.
    void open(const std::vector<test::KindItem>& items, const test::TypeArea& area,
              const std::vector<test::MapEntry>& map = {}, int32_t record_size = 32)
    {
        test::register_kind_window(window_id, 1, items, area, map, record_size);
        member = FMAddMember(1, Tag("MXIT"), 0, window_member_class, 0, nullptr, 0);
        ASSERT_EQ(FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, window_id), 0);
        window = FMGetMember(member)->window;
        form = FMGetMember(member)->form;
        ASSERT_NE(form, nullptr);
        desktop.active = window;
    }

    void type(int32_t key) { (void)SHSendWindowEvent(window, window_event_key, 0, key); }
    void type(const char* text)
    {
        // The cast keeps characters above 127 from turning into negative keys where char is
        // signed.
        for (; *text; ++text)
            type(static_cast<uint8_t>(*text));
    }

    FieldEditor* editor(Tag item, int32_t field = 0)
    {
        void* out = nullptr;
        return FMGetTextField(form, item, field, field_editor, &out) ? static_cast<FieldEditor*>(out)
                                                                     : nullptr;
    }

    std::vector<FormEventHeard> heard(int32_t event) const
    {
        std::vector<FormEventHeard> found;
        for (const FormEventHeard& h : heard_events)
            if (h.event == event)
                found.push_back(h);
        return found;
    }

    // Takes exactly width bytes, so zero bytes stay in the string and count in a comparison.
    std::string record_text(int32_t offset, int32_t width) const
    {
        return std::string(reinterpret_cast<const char*>(form->record) + offset, static_cast<size_t>(width));
    }

    test::FakeDesktop desktop;
    int32_t member = 0;
    WindowId window = no_window;
    FormRecord* form = nullptr;
};

} // namespace velto
