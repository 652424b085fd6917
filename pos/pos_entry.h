#pragma once
// The till's start, run and end.

// Configures the stores, starts the runtime as "TP0001", runs the main window and ends the run;
// returns the process exit code.
int pos_main(int argc, const char* const* argv);
