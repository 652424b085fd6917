/*
 * Gives a test a private directory, with helpers that put files in it and read them back by
 * relative path. The helpers build on path, which the constructor sets once. enter() and leave()
 * use previous to switch the process-wide current folder, and the destructor undoes an enter()
 * still in force before it deletes the tree.
 */
#pragma once
// A fresh temporary folder (mkdtemp) removed with its contents when the object ends.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct TempFolder {
  std::string path;
  std::string previous;  // current folder before enter()

  explicit TempFolder(const char* tag = "tallyra") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, hence the writable buffer. If it fails, path stays
    // empty and the destructor deletes nothing.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    if (!previous.empty()) leave();
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string os(const std::string& relative) const { return path + "/" + relative; }
  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(os(relative)).parent_path());
    std::ofstream out(os(relative), std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(os(relative), std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(os(relative)); }
  // Makes the folder the process's current folder until leave().
  void enter() {
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
  }
  void leave() {
    std::filesystem::current_path(previous);
    previous.clear();
  }
};
