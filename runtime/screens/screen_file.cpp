// Screen files and program screens. Reading a block keeps nothing: field lines become records in the
// caller's array, text lines go to the handler. open_program_screen pushes the program's parameter block
// for the time the screen is built and pops it on every path; a screen that cannot be built leaves no
// record and no form instance. A malformed line is reported with its text and ends the reading.
#include "runtime/screens/screen_file.h"

#include <cstring>

#include "platform/ui/ui.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/expr/date_time.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/screens/form_table.h"
#include "runtime/screens/program_blocks.h"
#include "runtime/screens/screen_build.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"
#include "runtime/win/screen_font.h"
#include "runtime/win/text_grid.h"
#include "runtime/win/window_stack.h"
#include "runtime/win/window_text.h"

namespace {

constexpr std::uint16_t kParameterFormat = 1;
constexpr std::uint16_t kScreenLineFormat = 2;
constexpr std::uint16_t kScreenFileType = 2;
constexpr std::uint16_t kParameterFileType = 1;
constexpr std::uint16_t kNamePart = 4;
// The maker's web address at the end of screen titles: this build has none.
constexpr const char kMakerAddress[] = "";

// Null until set_program_block_access is called. Only the pointer is kept, so the table behind it
// must outlive its use here.
const ProgramBlockAccess* g_access = nullptr;

// A number of two digits at a position (blanks count as zeros); -1 when it is not one.
std::int32_t two_digits(StringValue line, std::uint16_t at) {
  // Blanks count as zeros in either place: " 7" gives 7 and "7 " gives 70. The length is checked
  // for each character, so a line that ends early gives -1 instead of being read past its end.
  std::int32_t value = 0;
  for (std::uint16_t i = at; i < at + 2; ++i) {
    if (i >= line.length) return -1;
    char c = line.pointer[i];
    if (c == ' ') c = '0';
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Carries the state of one load_screen_file call through read_block to take_line. count is also
// the index of the next free record, and code holds the error that ended the reading, since
// take_line itself can only answer go on or stop.
struct BlockReading {
  FieldRecord* fields;
  std::uint16_t capacity;
  std::uint16_t count;
  ScreenTextHandler handler;
  ResultCode code;
};

bool take_line(StringValue text, void* context) {
  auto* reading = static_cast<BlockReading*>(context);
  if (!text.length) return true;
  ResultCode code = 0;
  // A field line is parsed straight into the next free record. count moves on only after success,
  // so a rejected line is not counted.
  if (text.pointer[0] == '1') {
    if (reading->count >= reading->capacity) {
      code = rc::out_of_bounds;
    } else {
      code = parse_screen_field_line(text, &reading->fields[reading->count]);
      if (code == 0) ++reading->count;
    }
  } else if (reading->handler) {
    // The handler gets the first character as a number, 0 to 9, or 0xFF when it is not a digit.
    code = reading->handler(static_cast<std::uint16_t>(text.pointer[0] >= '0' && text.pointer[0] <= '9' ? text.pointer[0] - '0' : 0xFF), text);
  }
  // Only codes from 122 up end the reading. A lower code from the handler is dropped and the next
  // line is read.
  if (code >= 122) {
    report_error(code, text, 0);
    reading->code = code;
    return false;
  }
  return true;
}

}  // namespace

void set_program_block_access(const ProgramBlockAccess* access) { g_access = access; }
const ProgramBlockAccess* program_block_access() { return g_access; }

// The record is cleared first, so a malformed line leaves it empty. For example "101050203 8A"
// gives row 1, column 5, file 2, file field 3, width 8 and type A; the type is the twelfth
// character, hence the minimum length of 12.
ResultCode parse_screen_field_line(StringValue line, FieldRecord* out) {
  *out = FieldRecord{};
  // two_digits checks the length itself, so these calls may come before the length test below.
  std::int32_t row = two_digits(line, 1), column = two_digits(line, 3), file = two_digits(line, 5);
  std::int32_t field = two_digits(line, 7), width = two_digits(line, 9);
  if (line.length < 12 || line.pointer[0] != '1' || row < 0 || column < 0 || file < 0 || field < 0 || width < 0)
    return rc::screen_struct;
  out->row = static_cast<std::uint16_t>(row);
  out->column = static_cast<std::uint16_t>(column);
  out->file = static_cast<std::uint8_t>(file);
  out->file_field = static_cast<std::uint16_t>(field);
  // File 0 means the field is tied to no file; the file field number is stored but the bound flag
  // stays off.
  if (file) out->flags |= field_flag::bound;
  out->type = line.pointer[11];
  field_widths(out->type, static_cast<std::uint16_t>(width), &out->display_width, &out->input_length);
  out->length = out->input_length;
  return 0;
}

ResultCode load_screen_file(StringValue program, std::uint16_t block, std::uint16_t flags, FieldRecord* fields,
                            std::uint16_t capacity, std::uint16_t* count, ScreenTextHandler handler) {
  *count = 0;
  StackMark mark = work_stack_mark();
  StringValue file = g_access ? g_access->file_name(program, kScreenFileType) : program;
  // Without installed access functions the file counts as unreadable. The same test covers a name
  // that could not be formed, an empty name and a file not found in the document folders.
  bool readable = g_access && !string_value_code(file) && file.length &&
                  find_in_folders(env_read(env::settings, env::docpath), file).length;
  if (!readable) {
    // If the file name itself is an error value there is no text to show, so the program name is
    // reported in its place.
    ResultCode code = (flags & screen_load::missing_ok) ? 0 : report_error(rc::file_not_found, string_value_code(file) ? program : file, 0);
    work_stack_release(mark);
    return code;
  }
  BlockReading reading{fields, capacity, 0, handler, 0};
  g_access->read_block(file, kScreenLineFormat, block, take_line, &reading);
  // The file name is in use until read_block has returned, so the stack is not released earlier.
  work_stack_release(mark);
  *count = reading.count;
  // Count and error share the return value, so callers must compare it with the error range and
  // not with 0. The count alone is in *count, which also holds the lines read before an error.
  return reading.code ? reading.code : reading.count;
}

StringValue screen_title_text(StringValue title) {
  StackMark mark = work_stack_mark();
  // An empty title is replaced before formatting. The date and folder are optional parts: when one
  // gives an error value, an empty text takes its place and the title is still built.
  if (!title.length) title = env_read(env::settings, env::apdesc);
  StringValue today = date_format(sv(""), 1);
  StringValue database = text_unquote(list_item(env_read(env::settings, env::database), ',', 2));
  StringValue folder = current_folder();
  StringValue name = string_value_code(folder) ? sv("") : path_part(folder, kNamePart);
  if (string_value_code(today)) today = sv("");
  StringValue text = string_value_format(0xFFF0, " %.*s  |  %.*s  |  %.*s %.*s |  %s  ", title.length, title.pointer, today.length,
                                         today.pointer, database.length, database.pointer, name.length, name.pointer, kMakerAddress);
  return work_stack_return(mark, text);
}

ResultCode show_screen_text(std::uint16_t kind, StringValue line) {
  if (kind != 0 || line.length < 5) return 0;
  std::int32_t row = two_digits(line, 1), column = two_digits(line, 3);
  if (row < 0 || column < 0) return rc::bad_data;
  StringValue text{line.pointer + 5, static_cast<std::uint16_t>(line.length - 5)};
  WindowHandle window = top_window();
  if (!window) return 0;
  StackMark mark = work_stack_mark();
  // The title starts at the ninth character: "00101<T>Orders" gives "Orders", with the three
  // characters from "<" skipped. A line with nothing after them passes an empty title, which
  // screen_title_text replaces with the application description.
  if (row == 1 && column == 1 && text.length && text.pointer[0] == '<') {
    StringValue title = line.length > 8 ? StringValue{line.pointer + 8, static_cast<std::uint16_t>(line.length - 8)} : sv("");
    StringValue shown = screen_title_text(text_trim(title, trim::right));
    if (!string_value_code(shown)) set_window_text(window, shown);
    work_stack_release(mark);
    return 0;
  }
  CellSize cell = get_cell_size();
  TextGrid grid = get_text_grid();
  // The control id is derived from the position. With 80 columns, row 3 and column 5 give 4000 +
  // 240 + 5 = 4245. Showing a text at the same place again finds the old label by this id and
  // destroys it, so labels do not pile up.
  std::uint16_t id = static_cast<std::uint16_t>(4000 + row * grid.columns + column);
  if (WindowHandle old = ui_get_item(window, id)) ui_destroy_window(old);
  WindowHandle label = ui_create_window(0, "STATIC", work_stack_cstring(text), ws::child | ws::visible | ss::right,
                                        column_to_x(static_cast<std::int16_t>(column)), row_to_y(static_cast<std::int16_t>(row)),
                                        static_cast<std::int32_t>(text.length * cell.width), cell.height, window, id, nullptr);
  if (label) apply_control_font(label, 2);
  work_stack_release(mark);
  return 0;
}

ResultCode open_program_screen(StringValue program, StringValue key, std::uint16_t block, std::uint16_t flags,
                               StringValue return_text) {
  StackMark mark = work_stack_mark();
  // Bits 0x07 of the status word are extra load flags for this one opening: they are merged into
  // flags here and cleared at the end, so the next opening does not inherit them. A status of 2
  // therefore acts like missing_ok.
  state_word_set(sysvar::scr_stat, static_cast<std::int16_t>(state_word_get(sysvar::scr_stat) & ~0xF8));
  std::uint16_t load_flags = static_cast<std::uint16_t>(flags | (state_word_get(sysvar::scr_stat) & 0x07));
  std::uint16_t screen = find_screen_by_key(key);
  FieldRecord fields[kMaxFormFields];
  std::uint16_t count = 0;
  ResultCode code = 0;
  if (screen == kNoForm) {
    if (!g_access) {
      code = report_error(rc::file_not_found, program, 0);
    } else {
      StringValue parameters = g_access->file_name(program, kParameterFileType);
      if (string_value_code(parameters)) parameters = program;
      g_access->push_parameters(parameters, kParameterFormat, block);
      StringValue options = env_top(31);
      // The options are used from a work-stack copy, or from the environment text when the push
      // fails. Both last until build_screen has read them, because the pop and the release come
      // later.
      if (work_stack_push(options) == 0) options = work_stack_top();
      StringValue size = option_value(options, sv("SCREENSIZE$"), option_mode::unquoted);
      if (!string_value_code(size) && size.length) {
        // The grid must be set before the file is loaded, because show_screen_text works out label
        // positions and ids from it. "80,25" sets 80 columns and 25 rows; a value that is not
        // positive is passed as -1.
        std::int16_t columns = list_item_int(size, ',', 1), rows = list_item_int(size, ',', 2);
        set_text_grid(columns > 0 ? columns : -1, rows > 0 ? rows : -1, false);
      }
      code = load_screen_file(program, block, load_flags, fields, kMaxFormFields, &count, show_screen_text);
      if (code < 128) code = build_screen(fields, count, sv(""), options, key, &screen);
      g_access->pop_parameters();
    }
  } else {
    // A known key reuses its screen record, but the file is still read so that the texts appear in
    // the window. The field records read here are not used.
    code = load_screen_file(program, block, load_flags, fields, kMaxFormFields, &count, show_screen_text);
  }
  if (code < 128) {
    std::uint16_t form = form_create(screen, top_window());
    ScreenRecord* record = screen_record_get(screen);
    if (form == kNoForm) {
      // A record that other forms still refer to must stay; only one without references is
      // released.
      if (record && record->references == 0) screen_record_release(screen);
      code = rc::out_of_memory;
    } else {
      FormInstance* instance = form_get(form);
      instance->main_file = record->main_file;
      code = form_allocate_values(instance, record->values_width, record->main_file ? record_length(record->main_file) : 0);
      if (code == 0 && return_text.length) code = env_push(34, return_text);
      // The form already exists at this point, so a failure to get its values or to push the
      // return text has to close it again.
      if (code) close_form(static_cast<std::int16_t>(form));
    }
  }
  state_word_set(sysvar::scr_stat, static_cast<std::int16_t>(state_word_get(sysvar::scr_stat) & ~0x07));
  work_stack_release(mark);
  return code < 128 ? 0 : code;
}
