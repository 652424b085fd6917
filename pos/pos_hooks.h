#pragma once
// The hooks through which the runtime calls back into the till.
#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// Device-controller hooks: this build has no device controller; each reports 148 with its name.
ResultCode DevConInit();
ResultCode DevConManage();
ResultCode DevConPrint();
// Sets the language entry to "ES" when no language is set.
ResultCode pos_default_language();
// Name of a result code from the built-in error-name list ("Indefinido" when it has none).
const char* pos_error_name(ResultCode code);
// Start-up diagnostic: with _TRACE bits 0x100 and 0x1 set and 0x10 clear, shows the About text.
ResultCode pos_startup_diagnostic(ResultCode result);
// Installs the hooks above and the till's messages (table 4 of the catalogue) into the runtime.
void pos_install_hooks();
