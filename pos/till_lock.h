#pragma once
// The till's hold on its shop folder: one till at a time works on a folder's data files.
#include <string>

#include "runtime/core/result_code.h"

// Holds the lock file "<APNAME>TILL.lock" of the current folder, taking over one left by a till
// that stopped; 175 with the lock file as the detail while another till runs on the folder, 138
// when it cannot be made. Holding it again is 0.
ResultCode hold_till_lock();
// Lets go of the lock file (deleted); nothing when it is not held.
void release_till_lock();
// The message of the last refusal (UTF-8, as the box showed it); empty when the lock was had.
const std::string& till_lock_refusal();
// Whether another process, a till, holds the current folder's lock file (its path into *path).
bool till_runs_elsewhere(std::string* path);
