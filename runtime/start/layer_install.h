#pragma once
// The upward interfaces of the runtime's layers, installed in one place at start
// (as Lua's linit opens its libraries): the data layer's built-ins and record
// fields into the expression layer, the screens layer's forms into the window layer, the screen-field
// resolver (hook 0), the grid's screen access and the program-file access into the forms layer.
#include "runtime/core/result_code.h"

// Installs every layer's functions into the layers below; 0, or the first failing code. Again is harmless.
ResultCode runtime_install_layers();
