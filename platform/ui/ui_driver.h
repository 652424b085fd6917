#pragma once
// The test driver of the headless display: a script of steps that run one at a
// time whenever the queue is empty (inside ui_wait_message), so that nested
// modal loops are driven step by step on the one thread as a person would
// drive them. Clicks and keys go through the display as real input events.
// A step that cannot run records a failure, drops the rest and posts msg::quit.
#include <cstdint>

#include "platform/ui/ui_constants.h"

using DriverCallback = void (*)(void* context);

// Clicks (press and release at its centre) the visible control with that id in the active window.
void ui_driver_click_id(std::uint16_t id);
// Clicks the visible control of the active window whose text equals caption.
void ui_driver_click_caption(const char* caption);
// Clicks at a screen point; double: two clicks making a double click.
void ui_driver_click_at(std::int32_t x, std::int32_t y, bool double_click);
// Double-clicks row (0-based) of the list box with that id in the active window.
void ui_driver_double_click_row(std::uint16_t id, std::int32_t row);
// Moves the pointer over the visible control with that id and turns the wheel by steps notches
// (positive: away from the user).
void ui_driver_wheel(std::uint16_t id, std::int32_t steps);
// Presses and releases a key with display_mod:: modifiers held.
void ui_driver_key(std::uint16_t virtual_key, std::uint8_t modifiers);
// Types Windows-1252 text (as text input, one event per character).
void ui_driver_type(const char* text);
// Waits until the active (top) window's title equals title; fails when nothing else can happen, or after
// 10 s while timers keep the display busy.
void ui_driver_wait_top(const char* title);
// Copies the text of control id of the active window (0: the window itself) into buffer when it runs.
void ui_driver_read_text(std::uint16_t id, char* buffer, std::int32_t capacity);
// Writes a PNG of the display.
void ui_driver_screenshot(const char* path);
// Calls back (for checks made between steps).
void ui_driver_call(DriverCallback callback, void* context);
// Closes the active window through its close box.
void ui_driver_close_active();
// Fails unless control id of the active window (0: the window) shows exactly text when it runs; the
// failure names the control as «control ID», or as «control #ID» (as scripts write it) with hash_id.
void ui_driver_expect_text(std::uint16_t id, const char* text, bool hash_id = false);
// Delivers a code as a barcode reader typing into the keyboard does (Ctrl+], the code, carriage return).
void ui_driver_scan(const char* code);
// The script line that the steps added from now on come from (0: none); failures then read
// "step N (line L): what failed".
void ui_driver_set_line(std::int32_t line);

// Fails the step that is running, or that ran last when none is (a check made by a call step, or a
// program that ended before its script): "step N (line L): why", the rest dropped, msg::quit posted.
void ui_driver_fail(const char* why);

// Steps not yet run.
std::int32_t ui_driver_pending();
// The failure text of the script ("" when none).
const char* ui_driver_failure();
// Drops the script and the failure.
void ui_driver_reset();
