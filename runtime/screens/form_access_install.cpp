/*
 * Passes the window layer a table of screens-layer functions to call.
 */
#include "runtime/screens/form_access_install.h"

#include "runtime/screens/control_colour.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/screen_action.h"
#include "runtime/win/form_access.h"

void screens_install_form_access() {
  // Static, so the table is still there after this call returns.
  static const WindowFormAccess access{dispatch_screen_action, switch_form, current_form, register_control_colour,
                                       form_tables_reset};
  window_form_access_install(&access);
}
