#pragma once
// The input script of the till: the common input script (platform/ui/ui_script.h) played by the
// headless display's test driver against the real till window, with the till's own step close (the
// top window's close box). When the last step has run the till ends as a disconnect does, without
// the questions.
#include <string>

// Parses the script and queues its steps; false with "line L: ..." in *error for a malformed one.
// Screenshot files without a folder go into screenshots_folder when it is given.
bool queue_till_script(const std::string& text, const std::string& screenshots_folder, std::string* error);
// After the run: the failure of the script ("step N (line L): ..."), empty when it ran to its end.
std::string till_script_failure();
// Forgets the script's state (tests).
void reset_till_script();
