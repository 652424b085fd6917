// Stand-ins for the built-in call-out, used only while the built-in functions module
// is not linked: names are numbered, calls answer 148 (feature not available).
#include <cstring>

#include "runtime/core/token_scan.h"
#include "runtime/expr/builtin_dispatch.h"

namespace {
// Finds a built-in's number by searching a fixed table, where a name's place is its number, and
// refuses the call itself. Both functions are weak symbols, so an ordinary definition of the same
// function takes their place at link time.
const char* const kNames[] = {"_#", "FN#FLEN", "FN#SLEN", "FN#PARM", "FN#VALN", "FN#ACUM", "CHK#", "FILEFIND",
                              "FILEREL", "FILELOCATE", "FILESEL", "FN$CHNG", "FN$CHRS", "FN$DATE", "FN$FLDS",
                              "FN$MASK", "FN$MIDS", "FN$PARM", "FN$TRIM", "ENVELOP$", "CHK$", "SORT$", "EXEC$",
                              "READ$", "WRITE", "MACRO$", "ENVRON$", "_$", "KEY$", "TIME$", "IER", "EXP$",
                              "SQLCHILD"};
}  // namespace

__attribute__((weak)) std::uint16_t builtin_lookup(StringValue name) {
  // The first pass compares the name as written, the second upper-cases the caller's letters, so
  // an exact match anywhere in the table wins. "ier" fails the first pass and gets 31 in the
  // second.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint16_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
      const std::size_t n = std::strlen(kNames[i]);
      if (n != name.length) continue;
      std::size_t j = 0;
      while (j < n && (pass ? ascii_upper(name.pointer[j]) : name.pointer[j]) == kNames[i][j]) ++j;
      if (j == n) return static_cast<std::uint16_t>(i + 1);
    }
  }
  return 0;
}

__attribute__((weak)) ResultCode builtin_call(std::uint16_t, const ExpressionToken*, std::uint16_t* kind) {
  *kind = 0;
  return rc::feature_removed;
}
