#include "runtime/start/layer_install.h"

#include "runtime/data/builtin_files.h"
#include "runtime/data/expression_fields.h"
#include "runtime/screens/form_access_install.h"

ResultCode runtime_install_layers() {
  ResultCode code = builtin_files_register();
  expression_fields_install();
  screens_install_form_access();
  return code;
}
