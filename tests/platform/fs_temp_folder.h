#pragma once
// A fresh temporary folder per test (mkdtemp), removed with its contents afterwards
// (RuntimeFixture without the pool: the file-system layer needs none).
#include <filesystem>
#include <string>

#include "tests/support/runtime_fixture.h"

class FsTempFolder : public RuntimeFixture {
 protected:
  FsTempFolder() {
    with_pool_ = false;
    folder_tag_ = "tallyra-fs";
  }
  void mkdir(const std::string& relative) const { std::filesystem::create_directories(os(relative)); }
};
