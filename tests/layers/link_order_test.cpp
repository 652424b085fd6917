// The layer order, checked on the built libraries: no runtime library leaves a symbol undefined
// that a library above it defines (a call that points up, declared by hand instead of included).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The runtime's folders bottom up (the order of layer_order_test.cpp).
int level_of(const std::string& folder) {
  const char* const bottom_up[] = {"runtime/core",   "runtime/startup", "runtime/expr", "runtime/data", "runtime/win",
                                   "runtime/output", "runtime/screens", "runtime/mant", "runtime/start"};
  for (int i = 0; i < 9; ++i)
    if (folder == bottom_up[i]) return i;
  return -1;
}

// The lines nm prints for a library in its portable format ("name type [value size]").
std::vector<std::pair<std::string, char>> symbols(const std::string& library, const char* options) {
  std::vector<std::pair<std::string, char>> result;
  std::string command = "nm -P " + std::string(options) + " '" + library + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    std::size_t space = text.find(' ');
    // Member headers ("lib.a[x.o]:") and blank lines carry no symbol.
    if (space == std::string::npos || space + 1 >= text.size() || text[space - 1] == ':') continue;
    result.emplace_back(text.substr(0, space), text[space + 1]);
  }
  ::pclose(pipe);
  return result;
}

TEST(LinkOrder, NoRuntimeLibraryNeedsOneAboveIt) {
  // "runtime/core=/path/libtallyra_core.a|..."
  std::map<std::string, std::string> libraries;
  std::string list = TALLYRA_RUNTIME_LIBRARIES;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    std::size_t equals = item.find('=');
    libraries[item.substr(0, equals)] = item.substr(equals + 1);
    start = end + 1;
  }
  ASSERT_EQ(libraries.size(), 9u);
  // Strong definitions only: inline functions and templates (weak) may sit in several libraries.
  std::map<std::string, std::string> defined_in;
  for (const auto& [folder, path] : libraries)
    for (const auto& [name, type] : symbols(path, "-g --defined-only"))
      if (type == 'T' || type == 'D' || type == 'B' || type == 'R') defined_in.emplace(name, folder);
  ASSERT_GT(defined_in.size(), 500u) << "nm read no symbols from the runtime libraries";
  std::set<std::string> wrong;
  for (const auto& [folder, path] : libraries) {
    for (const auto& [name, type] : symbols(path, "-u")) {
      auto owner = defined_in.find(name);
      if (owner == defined_in.end() || owner->second == folder) continue;
      if (level_of(owner->second) > level_of(folder)) wrong.insert(folder + " needs " + name + " of " + owner->second);
    }
  }
  std::string listed;
  for (const std::string& line : wrong) listed += line + "\n";
  EXPECT_EQ(listed, "") << "calls against the layer order";
}

}  // namespace
