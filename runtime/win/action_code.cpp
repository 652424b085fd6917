/*
 * Translates keys and command ids into ActionCodes by fixed tables and ranges. A virtual key is
 * first reduced to a key class, which then selects an entry in one of two maps chosen by a state
 * variable. Command ids bypass the classes: their range gives the action and the offset within it
 * the argument. "No action" is 0 on the key path but 0xFFFF on the command path, so a caller must
 * test for the value of the path it used.
 */
#include "runtime/win/action_code.h"

#include "platform/ui/ui_constants.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"

const char kMaintenanceActionList[] = "NEW,TOP,PRV,RLD,NXT,BOT,FND,SVE,INS,DEL,LST,NLS,BLS,IMP,MDE,DDE,PRN,TSL";

namespace {
struct KeyEntry {
  std::uint16_t key;
  // Used as an index into a row of kKeyMaps, so it must stay below key_class::map_size.
  std::uint16_t key_class;
};
// Searched in this order.
constexpr KeyEntry kKeyTable[] = {
    {vk::enter, 0},       {vk::tab, 9},         {vk::escape, 3},      {vk::f1, 11},         {vk::f1 + 1, 12},
    {vk::f1 + 2, 13},     {vk::f1 + 3, 14},     {vk::f1 + 4, 15},     {vk::f1 + 5, 16},     {vk::f1 + 6, 17},
    {vk::f1 + 7, 18},     {vk::f1 + 8, 19},     {vk::f1 + 9, 20},     {vk::f1 + 10, 21},    {vk::up, 22},
    {vk::prior, 23},      {vk::left, 4},        {vk::right, 4},       {vk::down, 28},       {vk::next, 29},
    {0xEF, 6},
};

// For example, m25(mant::PRV) is 25 | 3 << 8, which is 0x0319.
constexpr ActionCode m25(std::uint8_t number) { return action_code(action::maintenance, number); }

// Indexed by map and then by key class. The two maps differ in classes 13, 14 and 21 only. Classes
// 8 and 32 have entries although key_class_of never returns them.
constexpr ActionCode kKeyMaps[2][key_class::map_size] = {
    {
        1, 0, 0, 21, 0, 0, 0, 0, 2, 1,             // 0..9
        0, 19, 20, m25(mant::BLS), m25(mant::NLS),  // 10..14
        m25(mant::PRN), m25(mant::FND), m25(mant::IMP), m25(mant::DEL), m25(mant::INS),  // 15..19
        m25(mant::DDE), m25(mant::DDE), 32, m25(mant::PRV), 0, 0, 0, 0, 31, m25(mant::NXT),  // 20..29
        0, 0, 22,                                   // 30..32
    },
    {
        1, 0, 0, 21, 0, 0, 0, 0, 2, 1,
        0, 19, 20, m25(mant::MDE), 0,
        m25(mant::PRN), m25(mant::FND), m25(mant::IMP), m25(mant::DEL), m25(mant::INS),
        m25(mant::DDE), m25(mant::MDE), 32, m25(mant::PRV), 0, 0, 0, 0, 31, m25(mant::NXT),
        0, 0, 22,
    },
};
}  // namespace

std::uint16_t key_class_of(std::uint16_t virtual_key) {
  for (const KeyEntry& entry : kKeyTable)
    if (entry.key == virtual_key) return entry.key_class;
  return key_class::ordinary;
}

ActionCode action_for_key_class(std::uint16_t key_class) {
  std::int16_t map = state_word_get(sysvar::keymap);
  // The map number is signed and comes from a variable, so both ends are checked before it is used
  // as an index.
  if (map < 0 || map > 1 || key_class >= key_class::map_size) return 0;
  return kKeyMaps[map][key_class];
}

ActionCode action_for_command(std::uint16_t id) {
  // No branch below builds a code with 0xFF in its low byte, so this marker cannot be mistaken for
  // an action. Id 3003 gives 0x0319, the same code as Page Up.
  ActionCode code = 0xFFFF;
  if (id >= 1500 && id <= 1699)
    code = action_code(action::choice, static_cast<std::uint8_t>(id - 1500));
  else if (id >= 1700 && id <= 1949)
    code = action_code(action::list_row, static_cast<std::uint8_t>(id - 1700));
  else if (id >= 3000 && id <= 3020)
    code = action_code(action::maintenance, static_cast<std::uint8_t>(id - 3000));
  else if (id == control_id::ok)
    code = action_code(action::maintenance, mant::ok_button);
  else if (id == control_id::index)
    code = action_code(action::maintenance, mant::index_button);
  else if (id >= 3600 && id <= 3649)
    code = action_code(action::keypad, static_cast<std::uint8_t>(id - 3600));
  else if (id >= 3650 && id < 3650 + 256)
    code = action_code(action::function_button, static_cast<std::uint8_t>(id - 3650));
  if (code != 0xFFFF) state_word_set(sysvar::last_key, key_class::ordinary);
  return code;
}
