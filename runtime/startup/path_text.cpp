/*
 * Builds, splits and resolves path texts by their characters alone, without asking the file
 * system. Joining goes through one builder that adds up the lengths, reserves a single work-stack
 * entry and copies the parts into it, while splitting first finds the marks that divide a path and
 * then appends the wanted pieces to the top entry. Resolving shortens the base, joins the rest and
 * tidies the result in place. An error value passed in as a path is handed back as it is, so calls
 * can be nested and checked once at the end.
 */
#include "runtime/startup/path_text.h"

#include <cstring>
#include <initializer_list>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"

// The leading comma makes item 1 empty, so that "FD" is item 2; the numbers in file_kind depend on
// this order.
const char kFileKindList[] = ",FD,DIR,NDX,TMP,TXT";
// "DAT" fills both items 4 and 5; removing one would shift the later types, such as "PDF" at 10.
const char kFileTypeList[] = "PPN,PAN,STP,DAT,DAT,PDC,PRX,QZA,PMT,PDF,TXT,PDI,HLP,CFG";

namespace {
// Must keep the same order as kFileKindList, since one item number is used for both.
const char kFileKindListSmall[] = ",fd,dir,ndx,tmp,txt";

// One new work-stack entry holding the parts in order, "/" turned into "\".
// 146 (recorded with origin 3) when the total exceeds a text's 65,535 bytes.
StringValue build_path(std::initializer_list<StringValue> parts) {
  // 32 bits, because the sum of several 16-bit lengths could wrap and pass the limit test below.
  std::uint32_t total = 0;
  for (StringValue part : parts) total += part.length;
  if (total > 0xFFFF) return error_or_value(1, origin::str_concat, rc::string_too_long, StringValue{});
  StringValue out = work_stack_fill(static_cast<std::uint16_t>(total), 0xFF);
  if (string_value_code(out)) return out;
  char* write = const_cast<char*>(out.pointer);
  for (StringValue part : parts) {
    // An empty part may have a null pointer, which memcpy must not be given even for zero bytes.
    if (part.length) std::memcpy(write, part.pointer, part.length);
    write += part.length;
  }
  for (std::uint16_t i = 0; i < out.length; ++i)
    if (out.pointer[i] == '/') const_cast<char*>(out.pointer)[i] = '\\';
  return out;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Positions of the first ":", the last "\" and the last "." behind it (0xFFFF when absent).
struct PathMarks {
  std::uint16_t colon;
  std::uint16_t slash;
  std::uint16_t dot;
};

PathMarks path_marks(StringValue path) {
  PathMarks marks{0xFFFF, 0xFFFF, 0xFFFF};
  for (std::uint16_t i = 0; i < path.length; ++i) {
    char c = path.pointer[i];
    if (c == ':' && marks.colon == 0xFFFF) marks.colon = i;
    if (is_separator(c)) marks.slash = i;
    if (c == '.') marks.dot = i;
  }
  // A dot in a folder name starts no extension: "C:\A.B\C" has its dot at 4 and its last separator
  // at 6, so the dot is dropped.
  if (marks.dot != 0xFFFF && marks.slash != 0xFFFF && marks.dot < marks.slash) marks.dot = 0xFFFF;
  return marks;
}

bool has_drive(StringValue path) { return path.length >= 2 && path.pointer[1] == ':'; }
}  // namespace

StringValue to_backslashes(StringValue path) {
  if (string_value_code(path)) return path;
  return build_path({path});
}

StringValue join_path(StringValue folder, StringValue name) {
  if (string_value_code(folder)) return folder;
  if (string_value_code(name)) return name;
  static const char kBackslash[] = "\\";
  // A bare drive gets a separator too: "C:" and "X" give "C:\X".
  bool separator = folder.length && name.length && !is_separator(folder.pointer[folder.length - 1]) &&
                   !is_separator(name.pointer[0]);
  return build_path({folder, StringValue{kBackslash, static_cast<std::uint16_t>(separator ? 1 : 0)}, name});
}

StringValue join_extension(StringValue name, StringValue extension) {
  if (string_value_code(name)) return name;
  if (string_value_code(extension)) return extension;
  StackMark mark = work_stack_mark();
  static const char kDot[] = ".";
  // An empty extension gives a dot of length 0, so no "." is left hanging behind the name.
  StringValue dot{kDot, static_cast<std::uint16_t>(extension.length ? 1 : 0)};
  std::uint32_t total = static_cast<std::uint32_t>(name.length) + dot.length + extension.length;
  if (total > 0xFFFF) return error_or_value(1, origin::str_concat, rc::string_too_long, StringValue{});
  // The first call leaves name and dot on top of the stack, and the second extends that entry.
  // Unlike build_path, this keeps any "/" in the name.
  if (work_stack_concat(name, dot) || work_stack_concat(work_stack_top(), extension)) {
    work_stack_release(mark);
    return string_value_error(rc::out_of_memory);
  }
  return work_stack_return(mark, work_stack_top());
}

// The pieces are views into path until they are appended. For "C:\A\B.TXT" the marks are colon 1,
// separator 4 and dot 6, which gives drive "C:", folder "\A", name "B" and extension "TXT"; the
// separator before the name and the dot belong to no piece and are added back when pieces are
// combined.
StringValue path_part(StringValue path, std::uint16_t mask) {
  if (string_value_code(path)) return path;
  PathMarks marks = path_marks(path);
  std::uint16_t drive_end = marks.colon == 0xFFFF ? 0 : static_cast<std::uint16_t>(marks.colon + 1);
  // A ":" behind the last "\" is not a drive ("\A\B:C" has none).
  if (marks.slash != 0xFFFF && marks.colon != 0xFFFF && marks.colon > marks.slash) drive_end = 0;
  std::uint16_t name_start = marks.slash == 0xFFFF ? drive_end : static_cast<std::uint16_t>(marks.slash + 1);
  if (name_start < drive_end) name_start = drive_end;
  // A dot in front of the name does not end it: in "A.B:C" the name starts at 4, behind the dot at
  // 1, and runs to the end of the text.
  std::uint16_t name_end = marks.dot == 0xFFFF || marks.dot < name_start ? path.length : marks.dot;
  StringValue drive{path.pointer, drive_end};
  StringValue folder{path.pointer + drive_end,
                     static_cast<std::uint16_t>(marks.slash == 0xFFFF || marks.slash < drive_end ? 0 : marks.slash - drive_end)};
  StringValue name{path.pointer + name_start, static_cast<std::uint16_t>(name_end - name_start)};
  StringValue extension{path.pointer + name_end, 0};
  // Kept apart from the extension's length, because "A." has a dot but an empty extension; with
  // name and extension selected it comes back as "A.".
  bool has_dot = name_end < path.length;
  if (has_dot) extension = StringValue{path.pointer + name_end + 1, static_cast<std::uint16_t>(path.length - name_end - 1)};

  StackMark mark = work_stack_mark();
  // Starts with an empty entry, so that every append can extend the top of the stack, whichever
  // piece comes first.
  if (work_stack_push(StringValue{path.pointer, 0})) return string_value_error(rc::out_of_memory);
  auto append = [](StringValue part) { return work_stack_concat(work_stack_top(), part); };
  ResultCode code = 0;
  if (mask & path_mask::drive) code = append(drive);
  if (!code && (mask & path_mask::folder)) code = append(folder);
  if (!code && (mask & path_mask::name)) {
    StringValue taken = work_stack_top();
    if (taken.length && taken.pointer[taken.length - 1] != ':') code = append(StringValue{"\\", 1});
    if (!code) code = append(name);
  }
  if (!code && (mask & path_mask::extension)) {
    // The dot is added only behind something already taken, so the extension mask alone gives
    // "TXT" and not ".TXT".
    if (work_stack_top().length && has_dot) code = append(StringValue{".", 1});
    if (!code) code = append(extension);
  }
  if (code) {
    work_stack_release(mark);
    return string_value_error(code);
  }
  return work_stack_return(mark, work_stack_top());
}

StringValue resolve_path(StringValue base, StringValue relative) {
  if (string_value_code(base)) return base;
  if (string_value_code(relative)) return relative;
  StackMark mark = work_stack_mark();
  // A drive makes the second path independent of the base, which is then ignored; its "/" are
  // still turned.
  if (has_drive(relative)) return work_stack_return(mark, to_backslashes(relative));
  // Skip the leading "." and ".." items; each ".." drops the last part of the base.
  std::uint16_t at = 0;
  while (at < relative.length) {
    std::uint16_t end = at;
    while (end < relative.length && !is_separator(relative.pointer[end])) ++end;
    std::uint16_t size = static_cast<std::uint16_t>(end - at);
    bool dot = size == 1 && relative.pointer[at] == '.';
    bool dots = size == 2 && relative.pointer[at] == '.' && relative.pointer[at + 1] == '.';
    // An empty item ends the loop as well, so a leading separator does not lead back to the root:
    // "\X" on "C:\A" gives "C:\A\X".
    if (!dot && !dots) break;
    if (dots) {
      // Without this, "C:\A\" would lose only its last separator to a "..", not the folder "A".
      // Only the local length changes; the caller's text stays as it was.
      if (base.length && is_separator(base.pointer[base.length - 1])) --base.length;
      std::uint16_t last = 0xFFFF;
      for (std::uint16_t i = 0; i < base.length; ++i)
        if (is_separator(base.pointer[i])) last = i;
      if (last == 0xFFFF) base.length = has_drive(base) ? 2 : 0;  // "C:" or nothing is left
      else base.length = last == 0 ? 1 : last;                      // "" stays for the root
    }
    // Steps over the separator, or stops at the end of the text. With base "C:\A\B" and "..\X",
    // the base is cut to 4 characters, "C:\A", and "X" is left to join.
    at = end < relative.length ? static_cast<std::uint16_t>(end + 1) : end;
  }
  StringValue joined = join_path(base, StringValue{relative.pointer + at, static_cast<std::uint16_t>(relative.length - at)});
  if (string_value_code(joined)) {
    work_stack_release(mark);
    return joined;
  }
  // "\.\" becomes "\" (in place: the text only gets shorter).
  char* text = const_cast<char*>(joined.pointer);
  // The write position never passes the read position, so the text can be compacted in its own
  // entry. The join has already turned each "/", so only "\" needs testing.
  std::uint16_t out = 0;
  for (std::uint16_t in = 0; in < joined.length;) {
    // Reading resumes on the closing "\", which may open the next match: in "A\.\.\B" it moves
    // from 1 to 3 to 5 before a separator is copied, giving "A\B". A ".." found here is left
    // alone.
    if (in + 2 < joined.length && text[in] == '\\' && text[in + 1] == '.' && text[in + 2] == '\\') {
      in = static_cast<std::uint16_t>(in + 2);
      continue;
    }
    text[out++] = text[in++];
  }
  return work_stack_return(mark, StringValue{joined.pointer, out});
}

StringValue file_type_name(StringValue name, std::uint16_t type) {
  StringValue extension = list_item(sv(kFileTypeList), ',', type);
  return join_extension(name, extension);
}

StringValue file_kind_name(std::uint16_t kind) {
  const char* list = kind & file_kind::small_letters ? kFileKindListSmall : kFileKindList;
  // The mask takes off the small-letter bit to leave the item number: 0x83 picks item 3 of the
  // small list, "dir".
  return list_item(sv(list), ',', static_cast<std::uint16_t>(kind & 0x7F));
}
