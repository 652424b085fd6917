/*
 * Works out, from where the current field lies, which mode a maintenance screen is in, and from
 * the mode and window flags what its buttons show and do. A button's position is the common key:
 * it picks the item in a set's action list and its entry in the masks, and the action name found
 * there becomes a number through the shared action list. The functions keep no state; texts are
 * built on the work stack and handed back past the caller's mark.
 */
#include "runtime/mant/maintenance_modes.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/message_catalogue.h"
#include "runtime/win/action_code.h"

namespace {

// Masks follow the order of the action names, so both must be changed together. For example,
// 0x002F has bits 0, 1, 2, 3 and 5 set, which leaves INS enabled in modes 4 and 6.
const ButtonSet kSets[] = {
    {"NEW,TOP,PRV,NXT,BOT,FND,SVE,DEL", "0028", {0, 0, 0, 0, 0, 0x0004, 0x0FF4, 0}},
    {"NEW,FND,SVE,INS,DEL,IMP,DDE,PRN", "0029", {0, 0x0038, 0x0007, 0x002F, 0x002F, 0x002F, 0x0007, 0}},
    {"NEW,NLS,BLS,SVE,INS,DEL,IMP,MDE", "0030", {0, 0x002F, 0x002F, 0x00FF, 0x002F, 0x002F, 0x0007, 0}},
};
const char kNarrowCaptions[] = "/ / /,<<,<,>,>>,?,[x],X";
const char kActionAliases[] = "NEXT=NXT:PREVIOUS=PRV:BOTTOM=BOT";
constexpr std::int16_t kNarrowGrid = 30;

}  // namespace

std::uint8_t screen_mode(const FieldPlace& place) {
  const std::uint16_t n = place.field;
  if (n == 0) return mant_mode::saved;
  if (place.type_field) {
    if (n < place.type_field) return mant_mode::header;
    if (n == place.type_field) return mant_mode::document_type;
  }
  if (place.first_line && place.last_line) {
    if (n > place.last_line) return mant_mode::summary;
    if (n >= place.first_line) return mant_mode::lines;
  }
  return place.key_field ? mant_mode::search : mant_mode::editing;
}

StringValue mode_text(std::uint8_t mode) {
  StackMark mark = work_stack_mark();
  // Items count from 1: mode 3 takes item 4, while 11 (editing, modified) is capped to 8 and takes
  // item 9.
  std::uint16_t item = static_cast<std::uint16_t>((mode > 8 ? 8 : mode) + 1);
  StringValue text = list_item(message_text(sv("0027")), ',', item);
  return work_stack_return(mark, text);
}

const ButtonSet& button_set(std::uint16_t flags) {
  if (flags & mant_flag::navigation_set) return kSets[0];
  if (flags & mant_flag::document_set) return kSets[1];
  return kSets[2];
}

std::uint16_t button_action(const ButtonSet& set, std::uint16_t position) {
  StackMark mark = work_stack_mark();
  StringValue name = list_item(sv(set.actions), ',', position);
  std::uint16_t number = name.length ? list_find(sv(kMaintenanceActionList), ',', name) : 0;
  work_stack_release(mark);
  return number;
}

StringValue button_captions(const ButtonSet& set, std::int16_t grid_columns) {
  StackMark mark = work_stack_mark();
  StringValue own = env_read(env::settings, env::butlabels);
  if (own.length) return work_stack_return(mark, own);
  // The set is recognised by address, so a copy of it would get the message captions even on a
  // narrow grid.
  if (&set == &kSets[0] && grid_columns > 0 && grid_columns <= kNarrowGrid)
    return work_stack_return(mark, sv(kNarrowCaptions));
  return work_stack_return(mark, message_text(sv(set.captions)));
}

bool button_enabled(std::uint16_t mask, std::uint8_t mode) {
  // The modified bit is a mark on the mode: a changed record is saved from the mode it is edited in.
  if (mode >= mant_mode::modified) mode = static_cast<std::uint8_t>(mode - mant_mode::modified);
  return mode > 15 || !(mask & (1u << mode));
}

std::uint16_t maintenance_action_number(StringValue name) {
  StackMark mark = work_stack_mark();
  StringValue upper = text_change_case(name, text_case::upper);
  std::uint16_t number = upper.pointer ? list_find(sv(kMaintenanceActionList), ',', upper) : 0;
  // Aliases are tried only after the direct lookup fails: NEXT becomes NXT, which is then looked
  // up in the same list.
  if (!number && upper.pointer) {
    StringValue alias = option_value(sv(kActionAliases), upper, option_mode::raw);
    if (alias.pointer && alias.length) number = list_find(sv(kMaintenanceActionList), ',', alias);
  }
  work_stack_release(mark);
  return number;
}
