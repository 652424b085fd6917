// The message queue: post and peek with and without removal, filters, quit,
// synchronous send, key translation, timers, and the procedure replaced by a
// subclassing procedure that chains to the one before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui_fixture.h"

namespace {

// Checks the order in which messages leave the queue and how they reach a window's procedure. The
// fixture registers a class whose procedure notes chosen messages in a shared list, and a second
// procedure can be put in front of it, noting its own calls in another list before passing them
// on. Both lists are globals because a procedure is a plain function, so SetUp empties them before
// a test. Many tests call pump first, so that the paint of the new window is out of the way before
// they look at the queue.
std::vector<std::uint32_t> seen;

// Notes user messages, characters, key presses and timers, and leaves out paints and the like, so
// tests can compare the list exactly. For msg::user + 1 it answers twice wparam, which shows that
// a result travels back to the sender.
LResult recording_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message >= msg::user || message == msg::character || message == msg::key_down || message == msg::timer)
    seen.push_back(message);
  if (message == msg::user + 1) return static_cast<LResult>(wparam * 2);
  return ui_default_procedure(window, message, wparam, lparam);
}

// Must hold the earlier procedure before a message reaches subclass_procedure, which calls through
// it without a check.
WindowProcedure chained = nullptr;
std::vector<std::string> order;

LResult subclass_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam) {
  if (message == msg::user + 1) {
    order.push_back("subclass");
    return 1 + ui_call_procedure(chained, window, message, wparam, lparam);
  }
  return ui_call_procedure(chained, window, message, wparam, lparam);
}

class UiQueue : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    seen.clear();
    order.clear();
    ASSERT_TRUE(ui_register_class(WindowClass{"Recorder", 0, recording_procedure, ui_system_brush(syscolour::button_face)}));
    window_ = ui_create_window(0, "Recorder", "Queue", ws::overlapped | ws::visible, 10, 10, 300, 200, 0, 0, nullptr);
    ASSERT_NE(window_, 0);
  }
  WindowHandle window_ = 0;
};

}  // namespace

TEST_F(UiQueue, PostedMessagesArePeekedThenRemovedInOrder) {
  pump();  // paints
  ASSERT_TRUE(ui_post_message(window_, msg::user, 1, 0));
  ASSERT_TRUE(ui_post_message(window_, msg::user + 2, 2, 0));
  Message m;
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::no_remove));
  EXPECT_EQ(m.message, msg::user);
  // A peek without removal must give the same message again and leave the length at 2.
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::no_remove));
  EXPECT_EQ(m.message, msg::user);  // still there
  EXPECT_EQ(ui_queue_length(), 2);
  ASSERT_TRUE(ui_peek_message(&m, window_, pm::remove));
  EXPECT_EQ(m.wparam, 1u);
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));
  EXPECT_EQ(m.message, msg::user + 2);
  EXPECT_FALSE(ui_peek_message(&m, 0, pm::remove));
}

TEST_F(UiQueue, FilterTakesTheWindowAndItsChildrenAndQuitAlways) {
  pump();
  WindowHandle other = ui_create_window(0, "Recorder", "Other", ws::overlapped, 0, 0, 100, 100, 0, 0, nullptr);
  WindowHandle child = ui_create_window(0, "STATIC", "x", ws::child | ws::visible, 0, 0, 10, 10, window_, 5, nullptr);
  pump();
  ui_post_message(other, msg::user, 0, 0);
  ui_post_message(child, msg::user + 3, 0, 0);
  Message m;
  // The message for the other window was posted first, yet the filter passes over it and finds the
  // child's.
  ASSERT_TRUE(ui_peek_message(&m, window_, pm::remove));
  EXPECT_EQ(m.window, child);
  EXPECT_FALSE(ui_peek_message(&m, window_, pm::remove));
  ui_post_quit(7);
  // The quit belongs to no window but still gets through the filter, while the other window's
  // message stays queued until the unfiltered peek.
  ASSERT_TRUE(ui_peek_message(&m, window_, pm::remove));
  EXPECT_EQ(m.message, msg::quit);
  EXPECT_EQ(m.wparam, 7u);
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));
  EXPECT_EQ(m.window, other);
}

TEST_F(UiQueue, SendCallsTheProcedureAtOnceAndPostToAGoneWindowFails) {
  // The procedure runs before the call returns, so 21 comes back as 42 and is noted without a
  // pump.
  EXPECT_EQ(ui_send_message(window_, msg::user + 1, 21, 0), 42);
  EXPECT_EQ(seen.size(), 1u);
  ui_post_message(window_, msg::user, 0, 0);
  // Destroying the window also takes its waiting messages out of the queue.
  ui_destroy_window(window_);
  Message m;
  while (ui_peek_message(&m, 0, pm::remove)) EXPECT_NE(m.message, msg::user);
  EXPECT_FALSE(ui_post_message(window_, msg::user, 0, 0));
  EXPECT_EQ(ui_send_message(window_, msg::user + 1, 21, 0), 0);
}

TEST_F(UiQueue, SubclassingReplacesTheProcedureAndChains) {
  chained = ui_set_procedure(window_, subclass_procedure);
  EXPECT_EQ(chained, recording_procedure);
  EXPECT_EQ(ui_get_procedure(window_), subclass_procedure);
  // The recorder answers 5 * 2 = 10 and the subclass adds 1, so 11 proves that both ran.
  EXPECT_EQ(ui_send_message(window_, msg::user + 1, 5, 0), 11);
  EXPECT_EQ(order, std::vector<std::string>{"subclass"});
  EXPECT_EQ(seen.size(), 1u);
  // The class keeps its own procedure when one window's is replaced, and its name is found
  // whatever the case of its letters.
  EXPECT_EQ(ui_class_procedure("recorder"), recording_procedure);
  EXPECT_EQ(ui_set_procedure(window_, chained), subclass_procedure);
}

TEST_F(UiQueue, KeysAreTranslatedToCharacters) {
  pump();
  // The result of ui_set_focus may be 0 even on success, when no window had the focus before, so
  // the focus itself is checked too.
  ASSERT_TRUE(ui_set_focus(window_) || ui_get_focus() == window_);
  struct Case {
    std::uint16_t key;
    std::uint8_t modifiers;
    WParam character;  // 0: none
  } cases[] = {{vk::enter, 0, 13}, {vk::tab, 0, 9}, {vk::escape, 0, 27}, {vk::back, 0, 8},
               {vk::letter_a + 2, display_mod::control, 3}, {vk::oem_6, display_mod::control, 29},
               {vk::f1, 0, 0}, {vk::left, 0, 0}};
  for (const Case& c : cases) {
    seen.clear();
    ui_driver_key(c.key, c.modifiers);
    ui_wait_message();  // the driver's turn
    pump();
    std::vector<std::uint32_t> expected = {msg::key_down};
    if (c.modifiers) expected.push_back(msg::key_down);  // the modifier key comes first
    if (c.character) expected.push_back(msg::character);
    EXPECT_EQ(seen, expected) << c.key;
  }
  EXPECT_STREQ(ui_driver_failure(), "");
}

TEST_F(UiQueue, TimersComeWhenDueAndWaitingSleepsUntilThen) {
  pump();
  ASSERT_EQ(ui_set_timer(window_, 3, 30), 3u);
  std::uint32_t start = ui_tick_count();
  Message m;
  EXPECT_FALSE(ui_peek_message(&m, 0, pm::remove));
  ui_wait_message();
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));
  EXPECT_EQ(m.message, msg::timer);
  EXPECT_EQ(m.wparam, 3u);
  // The limit is 25 for a timer of 30 ms, which leaves room for coarse clock ticks.
  EXPECT_GE(ui_tick_count() - start, 25u);
  EXPECT_FALSE(ui_peek_message(&m, 0, pm::remove));  // not due again yet
  EXPECT_TRUE(ui_kill_timer(window_, 3));
  EXPECT_FALSE(ui_kill_timer(window_, 3));
}

TEST_F(UiQueue, IdleWithNothingToHappenEndsWithQuitAndAFailure) {
  pump();
  // No message, timer or script step is left to wake the wait, so it must end with a quit instead
  // of sleeping for good.
  ui_wait_message();
  Message m;
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));
  EXPECT_EQ(m.message, msg::quit);
  EXPECT_NE(std::string(ui_driver_failure()).find("nothing is left"), std::string::npos);
}

TEST_F(UiQueue, PaintComesAfterPostedMessagesAndStopsOncePainted) {
  ui_post_message(window_, msg::user, 0, 0);
  Message m;
  // The window's first paint is already due, but the posted message goes ahead of it.
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));
  EXPECT_EQ(m.message, msg::user);
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::remove));
  EXPECT_EQ(m.message, msg::paint);
  ui_dispatch_message(m);
  EXPECT_FALSE(ui_peek_message(&m, 0, pm::remove));
  ui_invalidate(window_, nullptr, false);
  ASSERT_TRUE(ui_peek_message(&m, 0, pm::no_remove));
  EXPECT_EQ(m.message, msg::paint);
}
