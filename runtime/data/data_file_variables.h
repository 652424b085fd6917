#pragma once
// One integer variable per data file of the dictionary, named by the file's
// logical name in capitals and holding its file number.
#include "runtime/core/result_code.h"

// Creates the variables in file-number order from 1; stops at the first failure.
ResultCode register_data_file_variables();
