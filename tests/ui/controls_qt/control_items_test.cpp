/*
 * Runs scroll bar, gauge and click-area items inside a real form on the fake desktop. Each test
 * packs an item's type data byte by byte, opens a form holding just that item, sends it messages,
 * and then checks the control's state, the canvas's pixels or the events the form procedure was
 * told. Those events gather in one list shared by the tests and emptied before each, so their
 * order and number can be compared exactly.
 */
#include "control_fixture.h"
#include "platform/host/controls.h"
#include "platform/shell/app.h"
#include "ui/controls/gauge.h"
#include "ui/forms/form_bytes.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_items.h"

#include <memory>
#include <utility>
#include <vector>

namespace velto {
namespace {

std::vector<std::pair<int32_t, Param>> heard; // event, p1

// Keeps only events that concern an item; calls made for the form alone are dropped, so the counts
// below hold item events only.
int32_t form_proc(WindowId, FormRecord*, FormItem* item, Tag, int32_t event, Param p1, Param)
{
    if (item)
        heard.emplace_back(event, p1);
    return 0;
}

// A form whose only item is of one kind, with the type data given.
class ControlItems : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the form needs its window, and the item types must be
        // registered before a form is created with them.
        ControlTest::SetUp();
        heard.clear();
        ASSERT_TRUE(FMRegisterItemTypes());
        register_control_items();
    }
    void TearDown() override
    {
        // The form goes while its window still exists, since the base TearDown disposes of the
        // window.
        if (form_alive(form))
            FMDisposeForm(window, form);
        ControlTest::TearDown();
    }
    // Builds a template in memory with one item, number 1, and hands over its packed type data. No
    // record is passed in: a test that needs one gives its size and reaches it through
    // form->record.
    void open(int32_t type, const test::Bytes& data, Rect rect, int32_t record_size = 0)
    {
        auto source = std::make_shared<FormTemplate>();
        source->record_size = record_size;
        FormItem item;
        item.tag = Tag("ITEM");
        item.type = type;
        item.number = 1;
        item.template_rect = rect;
        source->items.push_back(item);
        std::string bytes = data.str();
        source->type_data.assign(bytes.begin(), bytes.end());
        form = FMCreateForm(source, window, nullptr, 0, nullptr, form_proc, 0);
    }
    int32_t send(int32_t message, Param p1, Param p2)
    {
        return FMSendItemMessage(window, form, Tag("ITEM"), message, p1, p2);
    }

    // Imitates what the host sends when a scroll bar is used: the code and thumb position packed
    // in one word, along with the control. The note is a local whose address is passed, so it is
    // good only during the call.
    void notice(WindowId control, int32_t code, int32_t thumb)
    {
        ControlNotification note{host::control_vertical_scroll, host::scroll_word(code, thumb),
                                 static_cast<Param>(control)};
        (void)send(WWinCommand, 0, param_of(&note));
    }
    void send_update() { (void)FMSendItemMessage(window, form, 0, WUpdate, 0, 0); }

    FormRecord* form = nullptr;
};

TEST_F(ControlItems, DraggingAScrollBarsThumbReportsStartEachPositionAndEnd)
{
    test::Bytes data;
    data.put<int16_t>(16).put<uint16_t>(0).put<int32_t>(0).put<int16_t>(0).zeros(4);
    data.put<int32_t>(action_tell_form_proc).zeros(24);
    data.put<int32_t>(0).put<int32_t>(0).put<int32_t>(0).put<int32_t>(0); // the whole item
    data.put<int32_t>(0).put<int32_t>(1).put<int32_t>(1).put<int32_t>(55).zeros(18);
    open(item_scroll_bar, data, {200, 10, 216, 200});
    // The entry with the highest key is taken as the control the form has just made.
    WindowId control = desktop.controls.rbegin()->first;
    ASSERT_EQ(bar(control).position, 1);
    for (int32_t thumb : {10, 20})
        notice(control, host::scroll_thumb_moving, thumb);
    notice(control, host::scroll_thumb_released, 20);
    notice(control, host::scroll_end, 0);
    using Heard = std::vector<std::pair<int32_t, Param>>;
    // Four notifications make five events: the first movement is preceded by a start, the release
    // reports 20 again although the bar is already there, and the end carries a fixed value
    // instead of a position.
    EXPECT_EQ(heard, (Heard{{form_event_track_start, Param{INT32_MIN}},
                            {form_event_changed, 10},
                            {form_event_changed, 20},
                            {form_event_changed, 20},
                            {form_event_track_end, 0x7FFFFFFF}}));
    // The closing notification carried thumb 0, which must not move the bar back.
    EXPECT_EQ(bar(control).position, 20);
}

// A bar whose enabled word is the record's 16 bits after its value.
TEST_F(ControlItems, AScrollBarTakesItsEnabledWordFromTheRecordOnAskAndHidesWithItsItem)
{
    test::Bytes data;
    data.put<int16_t>(16).put<uint16_t>(0x4000).put<int32_t>(0).put<int16_t>(0).zeros(4);
    data.put<int32_t>(action_tell_form_proc).zeros(24);
    data.put<int32_t>(0).put<int32_t>(0).put<int32_t>(0).put<int32_t>(0);
    data.put<int32_t>(0).put<int32_t>(1).put<int32_t>(1).put<int32_t>(55).zeros(18);
    open(item_scroll_bar, data, {200, 10, 216, 200}, 8);
    WindowId control = desktop.controls.rbegin()->first;
    EXPECT_FALSE(bar_enabled(control)) << "the record's word is 0";
    // Byte 4 is the first after the four-byte value, so on a little-endian machine this makes the
    // 16-bit word 1.
    form->record[4] = 1;
    (void)send(WEnableParts | WFlagUpdate, 0, 0);
    EXPECT_TRUE(bar_enabled(control)) << "the record decides, not p2";
    (void)send(WEnableParts, 0, 0);
    // Without WFlagUpdate p2 decides: its 0 disables the bar although the record's word is still
    // 1.
    EXPECT_FALSE(bar_enabled(control));

    (void)send(WHide, 0, 0);
    EXPECT_FALSE(desktop.controls[control].spec.visible);
    // The item's own flag and the control's visibility must change together, here and when shown
    // again.
    EXPECT_TRUE(form->item(1)->has(item_hidden));
    (void)send(WShow, 0, 0);
    EXPECT_TRUE(desktop.controls[control].spec.visible);
    EXPECT_FALSE(form->item(1)->has(item_hidden));
}

TEST_F(ControlItems, AGaugePresetShowsAnEmptyBarOfThatRange)
{
    test::Bytes data;
    data.zeros(12).put<int16_t>(5).zeros(6).put<int32_t>(-2);
    open(item_gauge, data, {10, 10, 210, 30});
    (void)send(WPreset, 0, 100);
    // Paints the empty bar so that its colour can be sampled. No update is sent after the values
    // below, so WSetValue has to redraw by itself.
    send_update();
    Color empty = at(100, 20);
    (void)send(WSetValue, 0, 50);
    // Half of the range puts the edge near x = 110 in an item from 10 to 210, so 40 is filled and
    // 180 is not.
    EXPECT_NE(at(40, 20), empty);
    EXPECT_EQ(at(180, 20), empty);
    (void)send(WSetValue, 0, 500); // beyond the maximum: full
    EXPECT_NE(at(180, 20), empty);
}

TEST_F(ControlItems, ARepeatingClickAreaRunsWhileTheButtonStaysDownOverIt)
{
    test::Bytes data;
    data.put<int16_t>(1).put<uint32_t>(0).put<int16_t>(0).zeros(6).put<int32_t>(action_tell_form_proc);
    data.put<int32_t>(0).put<int32_t>(0).put<int32_t>(0).put<int32_t>(0).put<uint32_t>(1);
    data.put<uint8_t>(0).put<uint8_t>('P').put<uint8_t>(8).put<uint8_t>('Q').zeros(2);
    open(item_click_areas, data, {0, 0, 40, 20});
    EventRecord event;
    event.position = {5, 5};
    // The state of the button is read from the desktop, so it must be set before the press and the
    // idles that follow; no mouse-up event is ever sent.
    desktop.button_down = true;
    (void)SHSendWindowEvent(window, window_event_mouse_down, 0, param_of(&event));
    (void)send(WIdle, 0, 0);
    (void)send(WIdle, 0, 0);
    // One press and two idles with the button down make three events; the two idles after its
    // release add none.
    EXPECT_EQ(heard.size(), 3u);
    desktop.button_down = false;
    (void)send(WIdle, 0, 0);
    (void)send(WIdle, 0, 0);
    EXPECT_EQ(heard.size(), 3u);

    // Shortcuts: a letter whatever its case, and the Ctrl one only with Ctrl.
    heard.clear();
    EXPECT_NE(send(WKey, 0, 'p'), 0);
    EXPECT_EQ(send(WKey, 0, 'q'), 0);
    // The modifiers travel above the low 16 bits of p2, with the character below them; 8 is the
    // value packed before 'Q' in the type data.
    EXPECT_NE(send(WKey, 0, 8 << 16 | 'q'), 0);
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
} // namespace velto
