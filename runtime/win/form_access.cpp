/*
 * Calls from the window layer are forwarded to the form layer through one table of function
 * pointers. Each pointer is tested on its own, so a partly filled table works and its gaps give
 * the "no form" answers.
 */
#include "runtime/win/form_access.h"

namespace {
WindowFormAccess g_access{};
}  // namespace

// The caller's struct need not outlive the call.
void window_form_access_install(const WindowFormAccess* access) { g_access = access ? *access : WindowFormAccess{}; }

ResultCode window_form_dispatch(WindowHandle window, ActionCode code) {
  return g_access.dispatch_action ? g_access.dispatch_action(window, code) : rc::nothing;
}

std::uint16_t window_form_switch(std::int16_t form) {
  return g_access.switch_form ? g_access.switch_form(form) : kNoWindowForm;
}

std::uint16_t window_form_current() { return g_access.current_form ? g_access.current_form() : kNoWindowForm; }

std::int16_t window_form_control_colour(WindowHandle window, std::uint16_t control_id, std::int16_t colour) {
  return g_access.control_colour ? g_access.control_colour(window, control_id, colour) : -1;
}

void window_form_reset() {
  if (g_access.reset) g_access.reset();
}
