#pragma once
// Fixture for core tests: a fresh pool, work stack and value tables per test and a
// clear error record (RuntimeFixture without the environment store).
#include "tests/support/runtime_fixture.h"

class CoreTest : public RuntimeFixture {
 protected:
  CoreTest() {
    with_env_ = false;
    with_value_tables_ = true;
    check_pool_ = true;
  }
};
