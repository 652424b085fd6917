#pragma once
// The message loop of the runtime's windows: a pump that dispatches what is
// waiting, and the modal loop of a form that runs until its window is no
// longer the top of the window stack or the quit message arrives. Each form
// runs its own loop inside the handler that opened it, so nested forms are
// nested calls. With nothing to do the loop waits for input or the next
// timer instead of spinning.
#include <cstdint>

#include "platform/ui/ui_constants.h"

// Removes and dispatches (after key translation) every message waiting for the window (0: all),
// stopping after a quit message. 1 when quit was seen or the window stack is empty, else 0.
std::uint16_t pump_messages(WindowHandle window);
// Shows the top window (set_show_mode(-1)), then pumps until quit, an empty stack, the window no
// longer on top or end_window_loop for it; finally dispatches what is still waiting. A nested loop
// that ends on quit posts it again for the loops around it.
void run_window_loop(WindowHandle window);
// Makes the loop running for the window end after the current pump (its window stays open).
void end_window_loop(WindowHandle window);
// Number of loops running (1 inside the outermost).
std::uint16_t window_loop_depth();
// Posts the quit message (code 0).
void post_quit(WindowHandle window);
