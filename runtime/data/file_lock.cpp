#include "runtime/data/file_lock.h"

#include <cstdio>
#include <cstring>

#include "platform/fs/file_system.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/dictionary.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"

StringValue file_lock_path(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue name = file_logical_name(file);
  if (work_stack_concat(name, sv(".lock")) != 0) return work_stack_return(mark, string_value_error(rc::out_of_memory));
  StringValue lock_name = work_stack_top();
  StringValue folder = current_folder();
  if (string_value_code(folder) != 0) return work_stack_return(mark, lock_name);
  return work_stack_return(mark, join_path(folder, lock_name));
}

ResultCode file_lock_acquire(std::uint16_t file, char* out, std::uint16_t room) {
  StackMark mark = work_stack_mark();
  StringValue path = file_lock_path(file);
  if (string_value_code(path) != 0 || path.length + 1u > room) {
    work_stack_release(mark);
    return rc::open_error;
  }
  FILE* stream = nullptr;
  FsCode code = fs_create_exclusive(sv_view(path), &stream);
  if (code == fs_code::exists) {
    work_stack_release(mark);
    return rc::permission_denied;
  }
  if (code != fs_code::ok) {
    work_stack_release(mark);
    return rc::open_error;
  }
  bool written = std::fputc(' ', stream) != EOF;
  if (std::fclose(stream) != 0) written = false;
  std::memcpy(out, path.pointer, path.length);
  out[path.length] = '\0';
  work_stack_release(mark);
  if (!written) {
    fs_delete(out);
    out[0] = '\0';
    return rc::open_error;
  }
  return 0;
}

void file_lock_release(const char* path) {
  if (path && path[0]) fs_delete(path);
}

bool file_lock_exists(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  StringValue path = file_lock_path(file);
  bool exists = string_value_code(path) == 0 && fs_exists(sv_view(path));
  work_stack_release(mark);
  return exists;
}
