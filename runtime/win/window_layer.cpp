/*
 * Returns the window layer to its start-up state by calling the resets of the modules that hold
 * it.
 */
#include "runtime/win/window_layer.h"

#include "runtime/win/control_procedures.h"
#include "runtime/win/form_access.h"
#include "runtime/win/input_capture.h"
#include "runtime/win/message_popup.h"
#include "runtime/win/owner_button_paint.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/screen_size.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_stack.h"

void window_layer_reset() {
  close_message_popup();
  release_control_resources(true);
  release_caption_fonts();
  window_form_reset();
  reset_window_stack();
  reset_screen_fonts();
  reset_text_grids();
  // Width 0 means no fixed size, so set_show_mode may maximise a window again.
  set_fixed_screen_size(0, 0);
  reset_key_capture();
  reset_control_procedures();
}
