#pragma once
// The till's dialogs that are forms: the password prompt, the user configuration and the
// article maintenance.
#include "runtime/core/result_code.h"

// "Configuracion Usuario": the form of message 1016; on confirmation the variables are saved into
// the user configuration file and take effect at once. The password field starts empty and is
// never shown; left empty it keeps the current password, otherwise its hash is stored.
ResultCode edit_user_configuration();
// "Mantenimiento de Articulos": the maintenance window of TPMAIN2 over the articles; the pages are
// rebuilt when the till gets the focus again.
ResultCode maintain_articles();
