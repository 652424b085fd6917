#pragma once
// HookTable: 25 replaceable callback slots (0 variable-name resolver, 1 EXEC$,
// others by their users). Slots 2 and 3 are free: the application function and
// the FILEREL relation handler have typed setters (expression_set_application_function,
// filerel_set_relation_handler).
#include <cstdint>

using HookFunction = void (*)();

namespace hook {
constexpr std::uint16_t variable_resolver = 0;
constexpr std::uint16_t exec = 1;
}  // namespace hook

HookFunction hook_get(std::uint16_t slot);
// Stores the callback (null clears); returns the slot, or 255 above 24.
std::uint16_t hook_set(HookFunction callback, std::uint16_t slot);
void hook_clear_all();

// Typed access: callers cast to the slot's documented signature.
template <typename F>
F hook_get_as(std::uint16_t slot) {
  return reinterpret_cast<F>(hook_get(slot));
}
template <typename F>
std::uint16_t hook_set_as(F callback, std::uint16_t slot) {
  return hook_set(reinterpret_cast<HookFunction>(callback), slot);
}
