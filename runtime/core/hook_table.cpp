/*
 * Holds the callbacks in one zero-initialised array, so a slot that was never set reads as null,
 * like one out of range.
 */
#include "runtime/core/hook_table.h"

namespace {
HookFunction g_hooks[25] = {};
}

HookFunction hook_get(std::uint16_t slot) { return slot < 25 ? g_hooks[slot] : nullptr; }

std::uint16_t hook_set(HookFunction callback, std::uint16_t slot) {
  if (slot >= 25) return 255;
  g_hooks[slot] = callback;
  return slot;
}

void hook_clear_all() {
  for (HookFunction& h : g_hooks) h = nullptr;
}
