/*
 * Formats text, writes it to a stream and keeps the cause of the first failed write in one
 * variable shared by the whole process. tool_printf hands its text to tool_write, which records a
 * failure; tool_output_end has to come after the last write, because its flush can bring out
 * errors still hidden by buffering.
 */
#include "tools/tool_output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

int g_failure = 0;  // errno of the first failed write, -1 when it gave none

void remember_failure() {
  if (g_failure == 0) g_failure = errno != 0 ? errno : -1;
}

}  // namespace

bool tool_write(FILE* out, const std::string& text) {
  // Cleared first so that a stale errno is not recorded as the cause.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::ferror(out)) {
    remember_failure();
    return false;
  }
  return true;
}

bool tool_printf(FILE* out, const char* format, ...) {
  char small[512];
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  // The first vsnprintf uses up arguments, so a text of 512 bytes or more is formatted again from
  // this copy.
  va_copy(copy, arguments);
  const int n = std::vsnprintf(small, sizeof small, format, arguments);
  va_end(arguments);
  std::string text;
  if (n < 0) {
    va_end(copy);
    return false;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(n));
  } else {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, copy);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  return tool_write(out, text);
}

int tool_output_end(FILE* out, FILE* err, int status) {
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) remember_failure();
  if (g_failure == 0) return status;
  const char* cause = g_failure > 0 ? std::strerror(g_failure) : "the write was cut short";
  std::fprintf(err, "tallyra-tool: the output could not be written: %s\n", cause);
  std::fflush(err);
  return 1;
}
