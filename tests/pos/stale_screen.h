#pragma once
// The shipped screen file as shop folders prepared before the till's display fields were screen
// fields hold it: without the field lines of block 1.
#include <string>

inline std::string screen_without_block_one_fields(const std::string& screen) {
  std::string kept;
  for (std::string::size_type at = 0; at < screen.size();) {
    std::string::size_type end = screen.find('\n', at);
    std::string line = screen.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? screen.size() : end + 1;
    if (line.rfind(" 01", 0) != 0) kept += line;
  }
  return kept;
}
