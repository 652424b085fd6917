// The layer order, checked on the source tree: every include line of runtime/, pos/, tools/ and
// platform/ and every link of a runtime library points down the order (or to its own folder), and
// only platform/ includes headers of the operating system and its libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders bottom up. A folder may use its own folder and those of a lower level; folders of one
// level do not use each other unless an edge below allows it.
struct Layer {
  const char* folder;
  int level;
};
const Layer kLayers[] = {
    {"platform", 0},        {"runtime/core", 1},    {"runtime/startup", 2}, {"runtime/expr", 3},
    {"runtime/data", 4},    {"runtime/win", 5},     {"runtime/output", 6},  {"runtime/screens", 7},
    {"runtime/mant", 8},    {"runtime/start", 9},   {"pos", 10},            {"tools", 10},
};
// Edges between folders of one level: tallyra-tool starts the runtime as the till does.
const std::pair<const char*, const char*> kSideEdges[] = {{"tools", "pos"}};
// The library of each runtime folder.
const std::pair<const char*, const char*> kLibraries[] = {
    {"tallyra_core", "runtime/core"},       {"tallyra_startup", "runtime/startup"}, {"tallyra_expr", "runtime/expr"},
    {"tallyra_data", "runtime/data"},       {"tallyra_win", "runtime/win"},         {"tallyra_output", "runtime/output"},
    {"tallyra_screens", "runtime/screens"}, {"tallyra_mant", "runtime/mant"},       {"tallyra_start", "runtime/start"},
};

// The layer folder of a path inside the tree ("runtime/expr/variables.h" -> "runtime/expr"), or "".
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find('/');
  if (slash == std::string::npos) return "";
  std::string top = path.substr(0, slash);
  if (top != "runtime") return top;
  std::size_t second = path.find('/', slash + 1);
  return second == std::string::npos ? "" : path.substr(0, second);
}

int level_of(const std::string& folder) {
  for (const Layer& layer : kLayers)
    if (folder == layer.folder) return layer.level;
  return -1;
}

// Whether a file of folder from may include (or link) folder to.
bool allowed(const std::string& from, const std::string& to) {
  if (from == to) return true;
  int a = level_of(from), b = level_of(to);
  if (a < 0 || b < 0) return false;
  if (b < a) return true;
  return std::any_of(std::begin(kSideEdges), std::end(kSideEdges),
                     [&](const auto& edge) { return from == edge.first && to == edge.second; });
}

struct Include {
  std::string file;  // relative to the source folder
  int line;
  std::string target;
  bool system;  // <...>
};

std::vector<Include> includes_of(const std::vector<std::string>& tops) {
  const fs::path root = TALLYRA_SOURCE_DIR;
  const std::regex pattern(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> result;
  for (const std::string& top : tops) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      std::string relative = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string text;
      for (int number = 1; std::getline(in, text); ++number) {
        std::smatch match;
        if (std::regex_search(text, match, pattern)) result.push_back({relative, number, match[2], match[1] == "<"});
      }
    }
  }
  return result;
}

TEST(LayerOrder, TheRuleOfTheTable) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"runtime/core", "runtime/core", true},     {"runtime/startup", "runtime/core", true},
      {"runtime/core", "runtime/startup", false}, {"runtime/expr", "runtime/data", false},
      {"runtime/data", "runtime/expr", true},     {"runtime/win", "runtime/screens", false},
      {"runtime/screens", "runtime/win", true},   {"runtime/data", "runtime/mant", false},
      {"runtime/start", "runtime/mant", true},    {"runtime/mant", "runtime/start", false},
      {"pos", "runtime/start", true},             {"runtime/start", "pos", false},
      {"runtime/core", "platform", true},         {"platform", "runtime/core", false},
      {"tools", "pos", true},                     {"pos", "tools", false},
      {"runtime/expr", "tests", false},           {"runtime/other", "runtime/core", false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
  EXPECT_EQ(folder_of("runtime/expr/variables.h"), "runtime/expr");
  EXPECT_EQ(folder_of("platform/ui/ui.h"), "platform");
  EXPECT_EQ(folder_of("pos/pos_hooks.h"), "pos");
}

TEST(LayerOrder, EveryIncludePointsDown) {
  std::vector<Include> all = includes_of({"runtime", "pos", "tools", "platform"});
  ASSERT_GT(all.size(), 500u) << "the source tree was not found at " << TALLYRA_SOURCE_DIR;
  std::string wrong;
  for (const Include& include : all) {
    std::string from = folder_of(include.file);
    if (level_of(from) < 0) {
      wrong += include.file + ": its folder has no place in the layer table\n";
      continue;
    }
    // A name without a folder is a file beside the includer (generated or local).
    if (include.system || include.target.find('/') == std::string::npos) continue;
    std::string to = folder_of(include.target);
    if (!allowed(from, to))
      wrong += include.file + ":" + std::to_string(include.line) + " includes " + include.target + "\n";
  }
  EXPECT_EQ(wrong, "") << "includes against the layer order";
}

TEST(LayerOrder, OnlyPlatformIncludesSystemHeaders) {
  std::string wrong;
  for (const Include& include : includes_of({"runtime", "pos", "tools"})) {
    // Above platform/ only the C++ standard library: its headers have neither a folder nor ".h".
    if (include.system && (include.target.find('/') != std::string::npos ||
                           include.target.find(".h") != std::string::npos))
      wrong += include.file + ":" + std::to_string(include.line) + " includes <" + include.target + ">\n";
  }
  EXPECT_EQ(wrong, "") << "operating-system headers above platform/";
}

TEST(LayerOrder, RuntimeLibrariesLinkOnlyDownward) {
  const fs::path root = TALLYRA_SOURCE_DIR;
  std::string wrong;
  int seen = 0;
  for (const auto& [library, folder] : kLibraries) {
    std::ifstream in(root / folder / "CMakeLists.txt");
    ASSERT_TRUE(in) << folder << "/CMakeLists.txt";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("LINK_GROUP"), std::string::npos) << folder;
    const std::regex link(R"(\btallyra_[a-z_]+\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
      std::string name = it->str();
      if (name == "tallyra_library" || name == library || name.rfind("tallyra_platform_", 0) == 0) continue;
      auto target = std::find_if(std::begin(kLibraries), std::end(kLibraries),
                                 [&](const auto& entry) { return name == entry.first; });
      if (target == std::end(kLibraries) || !allowed(folder, target->second) || folder == std::string(target->second))
        wrong += std::string(folder) + " links " + name + "\n";
      ++seen;
    }
  }
  EXPECT_EQ(wrong, "") << "runtime libraries linked against the layer order";
  EXPECT_GE(seen, 8) << "every runtime library but the lowest links the one below it";
  std::ifstream top(root / "runtime" / "CMakeLists.txt");
  std::string text((std::istreambuf_iterator<char>(top)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("LINK_GROUP"), std::string::npos) << "runtime/CMakeLists.txt links a rescanned group";
}

}  // namespace
