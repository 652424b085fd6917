// Direct built-in calls: the evaluated arguments of a call are kept aside instead of being pushed
// onto environment group 35 and cut back again, where nothing can tell the difference.
//
// Owns: the values kept aside (one growing buffer) and the frames of the direct calls running
// (outermost first), each with its values and whether it went over to group 35.
//
// Why it is the same as pushing: the function is one that reads its arguments only through the
// argument readers and touches nothing else of the store; its arguments hold no "_" (no resolver
// names, no application functions, no `_$`), no "{" (no fields), no "=" (no assignment) and no
// call but of such functions or parentheses, so evaluating them neither reads nor writes the
// store except an error detail. What is left is room: a push fails when the store is full. So
// the kept values are counted as if pushed, and before the store plus the kept values come within
// kEntryMargin entries or kByteMargin bytes of its limits (an error detail takes less), every
// running frame pushes its values onto group 35 in order (as pushing would have left them) and
// goes on as an ordinary call; so does every frame when an ordinary call begins inside one.
//
// Invariants: the frames that went over come before those that did not; the kept counts are the
// sum over the frames that did not. A frame's values are read only once all its arguments are
// evaluated (nothing is added to the buffer while its function runs).
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/work_stack.h"
#include "runtime/expr/builtin_dispatch.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/startup/environment_store.h"

namespace {

constexpr std::uint32_t kByteMargin = 8192;
constexpr std::uint32_t kEntryMargin = 64;

struct Value {
  std::uint32_t offset;
  std::uint16_t length;
};

struct Frame {
  std::size_t first;    // its first value in g_values
  std::uint16_t count;  // values kept
  bool pushed;          // went over to group 35
  std::uint16_t base;   // group 35's entries before its values, once pushed
};

std::string g_bytes;
std::vector<Value> g_values;
std::vector<Frame> g_frames;
std::uint32_t g_kept_entries = 0;
std::uint32_t g_kept_bytes = 0;

bool pure_function(std::uint16_t number) {
  static const char* const kPure[] = {"FN#SLEN", "FN#PARM", "FN$CHNG", "FN$CHRS", "FN$MASK",
                                      "FN$MIDS", "FN$PARM", "FN$TRIM", "ENVELOP$"};
  const BuiltinEntry* entry = builtin_entry(number);
  if (!entry || !entry->function || entry->mode != builtin_mode::all) return false;
  for (const char* name : kPure) {
    if (std::string_view(entry->name) == name) return true;
  }
  return false;
}

StringValue value_text(const Value& value) {
  return string_value_make(g_bytes.data() + value.offset, value.length);
}

// Pushes the kept values of every frame that did not go over yet, outermost first.
ResultCode push_all() {
  for (Frame& frame : g_frames) {
    if (frame.pushed) continue;
    frame.base = env_count(kBuiltinArgumentGroup);
    frame.pushed = true;
    for (std::uint16_t i = 0; i < frame.count; ++i) {
      const StringValue text = value_text(g_values[frame.first + i]);
      g_kept_entries -= 1;
      g_kept_bytes -= text.length;
      if (const ResultCode code = env_push(kBuiltinArgumentGroup, text)) return code;
    }
  }
  return 0;
}

// Keeps an evaluated argument of the innermost frame, or pushes it once that frame went over.
ResultCode keep(StringValue value) {
  Frame& frame = g_frames.back();
  if (!frame.pushed) {
    if (builtin_direct_room(1, value.length)) {
      g_values.push_back(Value{static_cast<std::uint32_t>(g_bytes.size()), value.length});
      g_bytes.append(value.pointer, value.length);
      ++frame.count;
      g_kept_entries += 1;
      g_kept_bytes += value.length;
      return 0;
    }
    if (const ResultCode code = push_all()) return code;
  }
  return env_push(kBuiltinArgumentGroup, value);
}

// Ends the innermost frame: its values go, from group 35 or from the buffer.
void end_frame() {
  const Frame frame = g_frames.back();
  g_frames.pop_back();
  if (frame.pushed) {
    env_pop_to(kBuiltinArgumentGroup, frame.base);
  } else {
    g_kept_entries -= frame.count;
    for (std::uint16_t i = 0; i < frame.count; ++i) g_kept_bytes -= g_values[frame.first + i].length;
  }
  if (frame.count && !g_values.empty()) {
    g_bytes.resize(g_values[frame.first].offset);
  }
  g_values.resize(frame.first);
}

}  // namespace

bool builtin_direct_room(std::uint32_t entries, std::uint32_t bytes) {
  return env_entries_in_use() + g_kept_entries + entries + kEntryMargin < env::max_entries &&
         env_text_bytes_in_use() + g_kept_bytes + bytes + kByteMargin < env::text_capacity;
}

void builtin_direct_materialize() {
  if (g_kept_entries) push_all();
}

bool builtin_direct_possible(std::uint16_t number, StringValue raw) {
  if (!pure_function(number) || !raw.pointer) return false;
  std::uint16_t name_start = 0;
  for (std::uint16_t i = 0; i < raw.length; ++i) {
    const char c = raw.pointer[i];
    if (c == '\'' || c == '"') {
      ++i;
      while (i < raw.length && raw.pointer[i] != c) ++i;
      name_start = static_cast<std::uint16_t>(i + 1);
      continue;
    }
    if (c == '_' || c == '{' || c == '=') return false;
    if (c == '(') {
      // «N%(1)»: the "%" ends an integer array's name, as the scanner reads it.
      if (i > 0 && raw.pointer[i - 1] == '%') return false;
      if (i > name_start &&
          !pure_function(builtin_lookup(string_value_make(raw.pointer + name_start, static_cast<std::uint16_t>(i - name_start))))) {
        return false;
      }
      name_start = static_cast<std::uint16_t>(i + 1);
    } else if (is_operator_char(c)) {
      name_start = static_cast<std::uint16_t>(i + 1);
    }
  }
  return true;
}

ResultCode builtin_call_direct(std::uint16_t number, const ExpressionToken* token, const StringValue* arguments,
                               std::uint16_t count, std::uint16_t* kind) {
  *kind = 0;
  const BuiltinEntry* entry = builtin_entry(number);
  if (!entry) return rc::syntax_error;
  if (!entry->function) return rc::feature_removed;
  const StackMark mark = work_stack_mark();
  BuiltinArgs args;
  ResultCode code = builtin_call_start(entry, token, count, &args);
  if (code == 0 && count > kBuiltinMaxEvaluated) code = rc::syntax_error;
  if (code != 0) return builtin_call_result(mark, code);
  g_frames.push_back(Frame{g_values.size(), 0, false, 0});
  for (std::uint16_t i = 0; i < count && code == 0; ++i) {
    const StackMark before = work_stack_mark();
    StringValue value{&kMissingArgument, 1};
    if (!arguments[i].length) {
      args.kinds[i] = arg_kind::missing;
    } else {
      bool is_text = false;
      code = builtin_evaluate(arguments[i], &is_text);
      if (code) break;
      args.kinds[i] = is_text ? arg_kind::text : arg_kind::number;
      value = work_stack_top();
    }
    code = keep(value);
    work_stack_release(before);
    if (code == 0) args.evaluated = static_cast<std::uint16_t>(i + 1);
  }
  if (code == 0) {
    const Frame& frame = g_frames.back();
    StringValue values[kBuiltinMaxEvaluated];
    if (frame.pushed) {
      args.base = frame.base;
    } else {
      for (std::uint16_t i = 0; i < frame.count; ++i) values[i] = value_text(g_values[frame.first + i]);
      args.values = values;
    }
    code = entry->function(&args, kind);
  }
  end_frame();
  return builtin_call_result(mark, code);
}
