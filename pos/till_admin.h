#pragma once
// Administration: the "adm" key, its password, the menu (article maintenance, the user
// configuration, the cash and period closings) and the user configuration form.
#include <string>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

// The "adm" key: the password prompt when PSW$ is set, else the menu at once.
ResultCode administration_key();
// The answer to the password prompt: the menu when it matches PSW$, else 175 shown.
ResultCode check_admin_password(StringValue typed);
// The menu of message 1005 titled with message 1004, and the chosen action.
ResultCode administration_menu();
