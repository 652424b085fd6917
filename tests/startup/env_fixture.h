#pragma once
// Fixture for environment, path and command-line tests: a fresh pool and environment
// store per test, a clear error record, a temporary folder, and a check that no pool
// block is left behind.
#include "tests/support/runtime_fixture.h"

class EnvTest : public RuntimeFixture {
 protected:
  EnvTest() {
    folder_tag_ = "tallyra-env";
    check_pool_ = true;
  }
};
