#pragma once
// Files read whole, byte for byte, for checks on what a run wrote or left as it was.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The file's bytes; "" when it cannot be read.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file under folder by its relative path, with its bytes; the file named except left out.
inline std::map<std::string, std::string> files_under(const std::string& folder, const std::string& except = "") {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (name != except) files[name] = slurp(entry.path().string());
  }
  return files;
}
