#pragma once
// How the window layer reaches the form that owns a window. Forms, their screen
// records and their action handlers belong to the screens layer above; it
// installs these functions at start (screens_install_form_access). Until then
// no window has a form: actions are not taken, there is no current form and no
// colour table.
#include <cstdint>

#include "platform/ui/ui_constants.h"
#include "runtime/core/result_code.h"
#include "runtime/win/action_code.h"

struct WindowFormAccess {
  // Delivers a screen action to the form owning the window; 0xFFFF when no form takes it.
  ResultCode (*dispatch_action)(WindowHandle window, ActionCode code);
  // Makes a form current (-1 only answers); the current form, 0xFFFF when the form does not exist.
  std::uint16_t (*switch_form)(std::int16_t form);
  // The current form, 0xFFFF for none.
  std::uint16_t (*current_form)();
  // A control's colour in its form's colour table (-1 reads); -1 when there is none.
  std::int16_t (*control_colour)(WindowHandle window, std::uint16_t control_id, std::int16_t colour);
  // Forgets every form and screen record (the window layer is reset).
  void (*reset)();
};

// The form number that means none.
constexpr std::uint16_t kNoWindowForm = 0xFFFF;

// Installs the functions (copied; null removes them).
void window_form_access_install(const WindowFormAccess* access);
// The calls through the installed functions, with the answers above when none are installed.
ResultCode window_form_dispatch(WindowHandle window, ActionCode code);
std::uint16_t window_form_switch(std::int16_t form);
std::uint16_t window_form_current();
std::int16_t window_form_control_colour(WindowHandle window, std::uint16_t control_id, std::int16_t colour);
void window_form_reset();
