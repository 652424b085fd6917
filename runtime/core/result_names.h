#pragma once
// The error-name and error-origin lists, as comma-separated texts.
#include <cstdint>

extern const char kErrorNameList[];
extern const char kErrorOriginList[];

// Item n (1-based) of a plain comma list as a static zero-terminated text; null when absent.
const char* result_list_item(const char* list, unsigned n);
