#pragma once
// Work-stack room for tests that run with the stack nearly full.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/work_stack.h"

// The largest entry the work stack still takes.
inline std::uint32_t work_stack_largest_entry() {
  std::uint32_t low = 0, high = 0xFFFF;
  while (low < high) {
    const std::uint32_t size = (low + high + 1) / 2;
    const StackMark top = work_stack_mark();
    const bool fits = work_stack_alloc(static_cast<std::uint16_t>(size), 0) == 0;
    work_stack_release(top);
    if (fits) {
      low = size;
    } else {
      high = size - 1;
    }
  }
  return low;
}

// Fills the work stack up to room bytes: large entries, then smaller ones, entries given back
// until 200 bytes more than room are free, and what lies above room taken by one entry. The
// caller releases to its mark.
inline void fill_work_stack(std::uint32_t room) {
  const StackMark mark = work_stack_mark();
  for (const std::size_t size : {60000u, 1000u, 10u}) {
    const std::string filler(size, 'f');
    while (work_stack_push(string_value_make(filler.data(), static_cast<std::uint16_t>(filler.size()))) == 0) {
    }
  }
  while (work_stack_largest_entry() < room + 200 && work_stack_mark() > mark) {
    work_stack_release(static_cast<StackMark>(work_stack_mark() - 1));
  }
  ASSERT_EQ(work_stack_alloc(static_cast<std::uint16_t>(work_stack_largest_entry() - room), 0), 0);
}
