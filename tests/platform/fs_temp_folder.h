#pragma once
// A fresh temporary folder per test (mkdtemp), removed with its contents afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FsTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string pattern = base + "/tallyra-fs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Absolute OS path of a name below the folder.
  std::string os(const std::string& relative) const { return root_ + "/" + relative; }
  // The same in the runtime's form: drive prefix and backslashes.
  std::string win(const std::string& relative) const {
    std::string path = "C:" + root_ + "\\" + relative;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(os(relative), std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(os(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void mkdir(const std::string& relative) const { std::filesystem::create_directories(os(relative)); }
  bool os_exists(const std::string& relative) const { return std::filesystem::exists(os(relative)); }

  std::string root_;
};
