/*
 * Keeps screens and form instances as elements of two value tables and tracks which of each is
 * current. Opening a form on an existing screen adds a reference to that screen and makes the form
 * current; closing it drops the reference, and the last one takes the screen with it. Released
 * elements are cleared and reused, so a number can later stand for another form. Each form owns
 * one memory block for its current values, saved values and record areas, which must be allocated
 * before form_buffer returns anything.
 */
#include "runtime/screens/form_table.h"

#include <cstring>

#include "runtime/core/memory_pool.h"
#include "runtime/core/number_text.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/value_table.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/environment_store.h"
#include "runtime/win/text_grid.h"

namespace {
// These numbers may outlive what they name. Read them through current_form and current_screen,
// which check them against the tables first.
std::uint16_t g_current_form = kNoForm;
std::uint16_t g_current_screen = kNoForm;

// The first free element of a table, or its count (a new element).
template <typename Record>
std::uint16_t free_index(std::uint16_t table) {
  // Closing clears an element without removing it, so the gaps are searched first. Returning the
  // count makes the following value_table_set append.
  std::uint16_t count = value_table_info(table, 0);
  for (std::uint16_t i = 0; i < count; ++i) {
    auto* record = static_cast<Record*>(value_table_get(table, i));
    if (record && !record->in_use) return i;
  }
  return count;
}

// Frees what the record owns and clears it, without looking at the reference count; that is left
// to the callers.
void release_screen(std::uint16_t screen) {
  ScreenRecord* record = screen_record_get(screen);
  if (!record) return;
  // Both blocks are freed before the record is cleared, since clearing wipes the only pointers to
  // them.
  if (record->attributes) pool_free(owner::screens, record->attributes);
  if (record->block) pool_free(owner::screens, record->block);
  *record = ScreenRecord{};
  if (g_current_screen == screen) g_current_screen = kNoForm;
}
}  // namespace

std::uint16_t screen_attribute_count() {
  constexpr std::uint16_t kOptionStack = 31;
  StringValue options = env_top(kOptionStack);
  TextSpan span{0, 0};
  std::int64_t count = 0;
  // The option text has priority; the integer variable is consulted only when the option is
  // absent.
  if (options.length && option_locate(options, sv("MAX_IDS_ATTR%"), false, &span) == 0) {
    count = text_to_int64(string_value_make(options.pointer + span.offset, span.length));
  } else {
    VariableRef ref = variable_lookup(sv("MAX_IDS_ATTR"));
    if (ref.kind == var_kind::integer && ref.index != 0xFFFF) count = state_word_get(ref.index);
  }
  // The limits are applied to the 64-bit value before it is narrowed, so -5 gives 0 and a huge
  // number gives the maximum instead of a wrapped one.
  if (count < 0) count = 0;
  return static_cast<std::uint16_t>(count > kMaxColourAttributes ? kMaxColourAttributes : count);
}

// The new screen has no references; form_create adds them. The colour array belongs to the table
// element once that is stored.
std::uint16_t screen_record_create(std::uint16_t attribute_count, std::uint16_t key_map) {
  ScreenRecord record{};
  record.in_use = 1;
  record.key_map = key_map;
  record.attribute_count = attribute_count;
  if (attribute_count) {
    record.attributes = static_cast<ControlColour*>(pool_alloc(owner::screens, attribute_count * sizeof(ControlColour)));
    if (!record.attributes) return kNoForm;
  }
  std::uint16_t index = free_index<ScreenRecord>(kScreenTable);
  if (index == 0xFFFF || !value_table_set(kScreenTable, index, &record, sizeof record)) {
    // The element was not stored, so nothing else owns the array and it must be freed here.
    if (record.attributes) pool_free(owner::screens, record.attributes);
    return kNoForm;
  }
  return index;
}

ResultCode screen_record_release(std::uint16_t screen) {
  ScreenRecord* record = screen_record_get(screen);
  // A screen with open forms is not released; their instances still hold its number.
  if (!record || record->references) return rc::data_error;
  release_screen(screen);
  return 0;
}

ScreenRecord* screen_record_get(std::uint16_t screen) {
  // A table whose elements have another size, such as one not yet filled, has no screens to
  // return, and the cast below would be wrong for it.
  if (value_table_info(kScreenTable, 1) != sizeof(ScreenRecord)) return nullptr;
  auto* record = static_cast<ScreenRecord*>(value_table_get(kScreenTable, screen));
  return record && record->in_use ? record : nullptr;
}

std::uint16_t form_create(std::uint16_t screen, WindowHandle window) {
  ScreenRecord* record = screen_record_get(screen);
  if (!record) return kNoForm;
  FormInstance form{};
  form.in_use = 1;
  form.screen = screen;
  form.record_index = 1;
  form.window = window;
  // The instance is written to the table first and the reference added after, so a failure here
  // leaves the screen's count unchanged.
  std::uint16_t index = free_index<FormInstance>(kFormTable);
  if (index == 0xFFFF || !value_table_set(kFormTable, index, &form, sizeof form)) return kNoForm;
  // The screen is fetched again after the table write instead of relying on the pointer obtained
  // before it.
  ++screen_record_get(screen)->references;
  // Makes the new form current, which also selects its screen and loads its key map.
  switch_form(static_cast<std::int16_t>(index));
  return index;
}

FormInstance* form_get(std::uint16_t form) {
  if (value_table_info(kFormTable, 1) != sizeof(FormInstance)) return nullptr;
  auto* instance = static_cast<FormInstance*>(value_table_get(kFormTable, form));
  return instance && instance->in_use ? instance : nullptr;
}

// -1 only asks for the current number, unchecked. An unknown form returns kNoForm and leaves the
// current form and screen as they were.
std::uint16_t switch_form(std::int16_t form) {
  if (form == -1) return g_current_form;
  FormInstance* instance = form_get(static_cast<std::uint16_t>(form));
  if (!instance) return kNoForm;
  g_current_form = static_cast<std::uint16_t>(form);
  g_current_screen = instance->screen;
  if (ScreenRecord* screen = screen_record_get(instance->screen))
    state_word_set(sysvar::keymap, static_cast<std::int16_t>(screen->key_map));
  return g_current_form;
}

std::uint16_t current_form() {
  // A number whose element is no longer in use is dropped at the first question, so callers get
  // kNoForm and not a closed form.
  if (g_current_form != kNoForm && !form_get(g_current_form)) g_current_form = kNoForm;
  return g_current_form;
}

std::uint16_t current_screen() {
  if (g_current_screen != kNoForm && !screen_record_get(g_current_screen)) g_current_screen = kNoForm;
  return g_current_screen;
}

// The block holds current values, saved values and two record areas in that order. With a values
// length of 100 and a record length of 40 they start at 0, 100, 200 and 240. The result is null
// for no form, no block, a number above 3, or a record area of no length.
char* form_buffer(FormInstance* form, std::uint16_t which) {
  if (!form || !form->value_block || which > 3) return nullptr;
  if (which >= 2 && !form->record_length) return nullptr;
  char* base = static_cast<char*>(form->value_block);
  std::size_t offset = which < 2 ? std::size_t{which} * form->values_length
                                 : 2u * form->values_length + std::size_t{which - 2u} * form->record_length;
  return base + offset;
}

ResultCode form_allocate_values(FormInstance* form, std::uint16_t values_length, std::uint16_t record_length) {
  if (!form) return rc::data_error;
  // The old contents are not carried over, and pointers obtained earlier from form_buffer or
  // field_value become invalid.
  if (form->value_block) pool_free(owner::screens, form->value_block);
  // Cleared before the new allocation, so that after a failure form_buffer returns null and
  // closing does not free the old block twice.
  form->value_block = nullptr;
  std::size_t size = 2u * values_length + 2u * record_length;
  form->values_length = values_length;
  form->record_length = record_length;
  // A form without values still gets a block, which keeps a null pointer for failure or a form not
  // yet allocated.
  if (size == 0) size = 1;
  form->value_block = pool_alloc(owner::screens, static_cast<std::uint32_t>(size));
  if (!form->value_block) return rc::out_of_memory;
  // Blanks are the padding of stored fields, so every field starts out as an empty text.
  std::memset(form->value_block, ' ', size);
  return 0;
}

ResultCode set_form_action_handler(ScreenActionHandler handler, FormKeyHandler key_handler, FormExitHook exit_hook) {
  FormInstance* instance = form_get(current_form());
  if (!instance) return rc::data_error;
  // Such a form keeps its handlers; the call still counts as successful.
  if (instance->flags & form_flag::no_handler) return 0;
  instance->action_handler = handler;
  instance->key_handler = key_handler;
  instance->exit_hook = exit_hook;
  return 0;
}

ResultCode close_form(std::int16_t form) {
  std::uint16_t number = form == -1 ? current_form() : static_cast<std::uint16_t>(form);
  FormInstance* instance = form_get(number);
  if (!instance) return rc::data_error;
  // The screen number is needed after the instance has been cleared, so it is saved first.
  std::uint16_t screen = instance->screen;
  if (instance->value_block) pool_free(owner::screens, instance->value_block);
  *instance = FormInstance{};
  if (ScreenRecord* record = screen_record_get(screen)) {
    if (record->references > 0) --record->references;
    // The last form of a screen also releases the screen, including its definition and colours. A
    // caller that still needs either must read it before closing.
    if (record->references == 0) release_screen(screen);
  }
  // No other form is selected in its place; the caller has to use switch_form.
  if (g_current_form == number) g_current_form = kNoForm;
  set_text_grid(0, 0, false);
  set_grid_margins(0, 0, 0, -1);
  return 0;
}

// Forms go first because they own value blocks. The screens are then released whatever their
// reference counts say, and the tables themselves are freed last, as both loops read them.
void form_tables_reset() {
  std::uint16_t forms = value_table_info(kFormTable, 0);
  for (std::uint16_t i = 0; i < forms; ++i)
    if (FormInstance* instance = form_get(i)) {
      if (instance->value_block) pool_free(owner::screens, instance->value_block);
      *instance = FormInstance{};
    }
  std::uint16_t screens = value_table_info(kScreenTable, 0);
  for (std::uint16_t i = 0; i < screens; ++i) release_screen(i);
  value_table_free(kFormTable);
  value_table_free(kScreenTable);
  g_current_form = kNoForm;
  g_current_screen = kNoForm;
}
