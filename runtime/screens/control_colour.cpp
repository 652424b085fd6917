/*
 * Finds or stores a control's colour in the attribute table of one screen record, in a single pass
 * that looks for the control's own entry and notes the first free one on the way.
 */
#include "runtime/screens/control_colour.h"

#include "platform/ui/ui.h"
#include "runtime/screens/form_table.h"
#include "runtime/win/window_stack.h"

std::int16_t register_control_colour(WindowHandle window, std::uint16_t control_id, std::int16_t colour) {
  WindowHandle top_level = window ? ui_get_top_level(window) : 0;
  std::uint16_t form = window_tag(top_level);
  // A window that has not had the focus yet carries no tag; it is being built for the current form.
  if (form == kNoFormTag) form = current_form();
  FormInstance* instance = form_get(form);
  ScreenRecord* screen = instance ? screen_record_get(instance->screen) : nullptr;
  // Id 0 marks a free entry, so it can't serve as a key.
  if (!screen || !screen->attributes || control_id == 0) return -1;
  ControlColour* free_entry = nullptr;
  for (std::uint16_t i = 0; i < screen->attribute_count; ++i) {
    ControlColour& entry = screen->attributes[i];
    if (entry.control_id == control_id) {
      if (colour == -1) return static_cast<std::int16_t>(entry.colour);
      entry.colour = static_cast<std::uint16_t>(colour);
      return colour;
    }
    // The scan goes on past a free entry, because the control's own one may lie further along and
    // would otherwise be duplicated.
    if (entry.control_id == 0 && !free_entry) free_entry = &entry;
  }
  if (colour == -1 || !free_entry) return -1;
  *free_entry = ControlColour{control_id, static_cast<std::uint16_t>(colour)};
  return colour;
}
