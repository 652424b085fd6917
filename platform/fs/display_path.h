#pragma once
// platform/fs: a runtime path as this system writes it, for messages that name a file or a
// folder to the user ("\shop\TPDICC.DAT" is shown as "/shop/TPDICC.DAT"). Only the form
// changes: no name is looked up.
#include <string>
#include <string_view>

// The path with its drive prefix dropped and "\" separators written as "/".
std::string fs_display_path(std::string_view path);
