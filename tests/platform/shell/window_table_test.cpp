/*
 * Runs the window table against a fake desktop and checks the events that reach the window
 * handlers, the life of table entries and the periodic tasks tied to windows. Most handlers here
 * append to the global events vector, so a test performs an action and then compares the vector
 * with what it expects. SetUp makes a new table and resets these globals, since they outlive each
 * test. The last test needs no window and works on queues of its own.
 */
#include "platform/shell/app.h"
#include "platform/shell/fake_clock.h"
#include "platform/shell/fake_desktop.h"
#include "platform/shell/periodic.h"
#include "platform/shell/window_table.h"

#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

struct Event
{
    WindowId window;
    int32_t event;
    Param p1, p2;
    bool operator==(const Event&) const = default;
};

std::vector<Event> events;
// What recorder answers to a close event: nonzero refuses the close, zero lets the window go.
int32_t close_answer = 0;
int last_window_calls = 0;

int32_t recorder(WindowId window, const WindowInfo&, int32_t event, Param p1, Param p2)
{
    events.push_back({window, event, p1, p2});
    return event == window_event_close ? close_answer : 0;
}

struct WindowTable : ::testing::Test
{
    void SetUp() override
    {
        SHNewWindowTable([] { ++last_window_calls; });
        events.clear();
        close_answer = 0;
        last_window_calls = 0;
    }
    WindowId open(uint32_t attributes = attr_visible, WindowHandler handler = recorder)
    {
        return OSCreateWindow(host::Rect{10, 10, 200, 100}, "Prova", attributes, Tag("TEST"), handler, 0, 0,
                              no_window);
    }
    test::FakeDesktop desktop;
};

TEST_F(WindowTable, CreationSendsCreatedThenActivateOnTop)
{
    WindowId window = open(attr_visible | attr_sizable);
    EXPECT_EQ(events, (std::vector<Event>{{window, window_event_created, 0, 0}, {window, 4, 1, 1}}));
    EXPECT_EQ(SHGetWindowFlags(window), window_size_box | window_sizable_flag);
    EXPECT_TRUE(desktop.windows[window].sizable);
    // The first paint activates once more, later paints do not.
    events.clear();
    shell_paint(window, host::Rect{0, 0, 5, 5});
    shell_paint(window, host::Rect{0, 0, 5, 5});
    // Two paints bring one event each, and the extra activation comes straight after the first, at
    // index 1.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], (Event{window, window_event_activate, 1, 1}));
    EXPECT_TRUE(desktop.ports.empty()) << "each event's port was given back";
}

TEST_F(WindowTable, GrowsBySixteenAndReusesFreedEntries)
{
    std::vector<WindowId> windows;
    for (int i = 0; i < 65; ++i)
        windows.push_back(open());
    // 64 windows fill four steps of 16, so the 65th forces a fifth: 80 entries.
    EXPECT_EQ(window_table_capacity(), 80);
    OSDisposeWindow(windows[3]);
    OSDisposeWindow(windows[3]); // the second finds no entry
    EXPECT_EQ(window_count(), 64);
    // 64 windows remain, and 16 more make exactly 80. The capacity stays the same only if the
    // freed entry is used again.
    for (int i = 0; i < 16; ++i)
        open();
    EXPECT_EQ(window_table_capacity(), 80);
}

TEST_F(WindowTable, LastDocumentWindowCallsBackOnceWhilePalettesStay)
{
    WindowId palette = open(attr_palette);
    WindowId document = open();
    EXPECT_EQ(SHGetWindowFlags(palette), window_palette);
    // The callback comes although the palette is still open, as palettes do not count as document
    // windows.
    OSDisposeWindow(document);
    EXPECT_EQ(last_window_calls, 1);
    // Removal returns the flags of the entry it took out, and -1 once there is none.
    EXPECT_EQ(SHRemoveWindowEntry(palette), window_palette);
    EXPECT_EQ(last_window_calls, 1) << "a palette window never calls back";
    EXPECT_EQ(SHRemoveWindowEntry(palette), -1);
    EXPECT_EQ(window_count(), 0);
}

TEST_F(WindowTable, EachWindowKeepsItsOwnBackgroundUntilItGoes)
{
    int64_t grey = 0xC0C0C0, cream = 0xE0F0FF;
    WindowId coloured = OSCreateWindowWithBackColor(host::Rect{10, 10, 200, 100}, "Prova", attr_visible,
                                                    Tag("TEST"), recorder, 0, 0, no_window, &grey);
    WindowId plain = open();
    EXPECT_EQ(desktop.windows[coloured].background, grey);
    // The call returns the colour that was set before, or -1 for none, so each check below reads
    // the effect of an earlier call. A null pointer takes the colour away.
    EXPECT_EQ(OSSetWindowExtraBackColor(plain, &cream), -1) << "none until one is set";
    EXPECT_EQ(OSSetWindowExtraBackColor(coloured, nullptr), grey);
    EXPECT_EQ(desktop.windows[coloured].background, -1);
    EXPECT_EQ(OSSetWindowExtraBackColor(plain, &grey), cream) << "each window its own";
    OSDisposeWindow(plain);
    EXPECT_EQ(OSSetWindowExtraBackColor(plain, &grey), -1) << "gone with the window";
    // The new window can take over the entry of the disposed one; -1 shows that it did not inherit
    // grey.
    EXPECT_EQ(OSSetWindowExtraBackColor(open(), &grey), -1) << "the freed entry keeps no colour";
}

TEST_F(WindowTable, CloseIsRefusableAndAWindowMayGoInsideItsOwnEvent)
{
    WindowId window = open();
    close_answer = 1;
    // True means the handler refused and the window is still there.
    EXPECT_TRUE(shell_close(window));
    EXPECT_NE(SHGetWindowFlags(window), -1);
    close_answer = 0;
    EXPECT_FALSE(shell_close(window));
    EXPECT_EQ(SHGetWindowFlags(window), -1);
    EXPECT_EQ(SHSendWindowEvent(window, window_event_key, 0, 'a'), 0) << "no entry, no handler";

    // Disposes of its own window in the middle of an event. The 7 must still reach the sender, and
    // the port opened for the event must still be given back, although the entry is gone by then.
    WindowId self = open(attr_visible, [](WindowId w, const WindowInfo&, int32_t event, Param, Param) {
        if (event == window_event_key)
            OSDisposeWindow(w);
        return 7;
    });
    EXPECT_EQ(SHSendWindowEvent(self, window_event_key, 0, 'q'), 7);
    EXPECT_EQ(SHGetWindowFlags(self), -1);
    EXPECT_FALSE(desktop.windows.contains(self));
    EXPECT_TRUE(desktop.ports.empty());
}

TEST_F(WindowTable, ControlEventsReturnTheHandledResultAndMayCloseAfterwards)
{
    WindowId window = open(attr_visible, [](WindowId w, const WindowInfo&, int32_t event, Param, Param p2) {
        if (event == window_event_control) {
            // For control events p2 carries a pointer to the sender's notification, so what is
            // written here is what the sender reads back.
            auto* note = pointer_of<ControlNotification>(p2);
            note->handled = 1;
            note->result = 1;
            // Only asks for the close. The control event is recorded first and the close event
            // follows, which is why the last event checked below is the close.
            SHCloseAfterCommand(0);
        }
        events.push_back({w, event, 0, 0});
        return 0;
    });
    ControlNotification draw_item{43, 5, 0, 0, 0};
    // The 1 comes from note->result; the handler itself returns 0.
    EXPECT_EQ(shell_control_event(window, draw_item.wparam, draw_item), 1);
    EXPECT_EQ(events.back().event, window_event_close);
    EXPECT_EQ(SHGetWindowFlags(window), -1);
}

TEST_F(WindowTable, SlotsAndModalWindows)
{
    WindowId modal = open(attr_visible | attr_modal | attr_system_menu | attr_min_max);
    EXPECT_EQ(SHIsModalWindow(modal), 1);
    EXPECT_FALSE(desktop.windows[modal].min_max_boxes) << "a modal window keeps only Close and Move";
    EXPECT_EQ(SHSetWindowSlot(modal, slot_data, 42), 0);
    WindowInfo info;
    ASSERT_EQ(SHGetWindowInfo(modal, &info), 1);
    EXPECT_EQ(info.data, 42);
    EXPECT_EQ(info.tag, Tag("TEST"));
    EXPECT_EQ(SHSetWindowSlot(WindowId{999}, slot_data, 1), -1);

    uint32_t attributes = attr_palette | 5;
    SHMapAttributes(&attributes, 1);
    // The palette attribute turns into a system menu, and 5 becomes 69, which is 5 + 64. The 13
    // below gets no such addition.
    EXPECT_EQ(attributes, attr_system_menu | 69);
    attributes = attr_palette | 13;
    SHMapAttributes(&attributes, 1);
    EXPECT_EQ(attributes, attr_system_menu | 13);
}

TEST_F(WindowTable, PeriodicWindowTasksSendTheTimerEventAndRunOnceTasksGo)
{
    test::FakeClock clock;
    WindowId window = open();
    events.clear();
    // SHAddPeriodicTask puts its tasks in this application-wide queue, so the test empties it
    // first and runs it directly.
    QueueHeader& queue = app_record().periodic_tasks;
    OSInitQueue(&queue, 0);
    // Not due in the first run, so the one event there comes from the ONCE task. After 500 ms the
    // interval of 30 has passed.
    PeriodicTask* every_half =
        SHAddPeriodicTask(window, nullptr, Tag("CLOK"), periodic_window_timer, 30, false, 0);
    ASSERT_NE(SHAddPeriodicTask(window, nullptr, Tag("ONCE"), periodic_window_timer, 0, true, 0), nullptr);
    TMRunPeriodicTasks(&queue, send_periodic_window_event, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, window_event_timer);
    EXPECT_EQ(events[0].p1, static_cast<Param>(Tag("ONCE").value));
    EXPECT_EQ(TMFindPeriodicTask(&queue, Tag("ONCE")), nullptr) << "run once, removed and freed";

    clock.advance(500);
    TMRunPeriodicTasks(&queue, send_periodic_window_event, 0);
    ASSERT_EQ(events.size(), 2u);
    // The timer event carries the task's tag in p1 and the address of the task in p2.
    EXPECT_EQ(events[1].p2, param_of(every_half));
    EXPECT_EQ(SHRemovePeriodicTask(every_half), 0);
    delete every_half; // removal does not free
}

TEST(PeriodicTasks, RemovalIsRefusedWhileTasksRun)
{
    // Static, so that the lambdas, which capture nothing, can reach the queue and the tasks.
    static QueueHeader queue;
    static PeriodicTask own, other;
    static Result removal = 0;
    OSInitQueue(&queue, 0);
    TMAddPeriodicTask(
        &queue, &own, Tag("OWN "), periodic_own_callback, 0, false,
        [](PeriodicTask*) { removal = TMRemovePeriodicTask(&queue, &other); }, 0, 0);
    TMAddPeriodicTask(&queue, &other, Tag("OTHR"), periodic_nothing, 0, false, nullptr, 0, 0);
    TMRunPeriodicTasks(&queue, nullptr, 0);
    EXPECT_EQ(removal, GEN_ERR_IN_USE);

    // A run nested in a task's callback (a modal wait) ends before the outer one: still refused.
    static QueueHeader inner;
    static PeriodicTask nesting;
    OSInitQueue(&inner, 0);
    (void)TMRemovePeriodicTask(&queue, &own);
    // The first task has left the queue by now. Its callback would also store a refusal in removal
    // and hide what the nested case does.
    TMAddPeriodicTask(
        &queue, &nesting, Tag("NEST"), periodic_own_callback, 0, false,
        [](PeriodicTask*) {
            // The inner queue is empty, but the run still begins and ends; its end must not mark
            // the outer queue as idle.
            TMRunPeriodicTasks(&inner, nullptr, 0);
            removal = TMRemovePeriodicTask(&queue, &other);
        },
        0, 0);
    // Cleared so that the refusal from the first half cannot satisfy the next check.
    removal = 0;
    TMRunPeriodicTasks(&queue, nullptr, 0);
    EXPECT_EQ(removal, GEN_ERR_IN_USE);
    // With no run in progress the same call succeeds.
    EXPECT_EQ(TMRemovePeriodicTask(&queue, &nesting), 0);
    EXPECT_EQ(TMFindPeriodicTask(&queue, Tag("OTHR")), &other);
    EXPECT_EQ(TMRemovePeriodicTask(&queue, &other), 0);
    EXPECT_EQ(TMRemovePeriodicTask(&queue, &other), GEN_ERR_NOT_FOUND);
}

} // namespace
} // namespace velto
