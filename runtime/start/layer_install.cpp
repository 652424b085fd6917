/*
 * Connects the runtime's layers at start by handing functions of higher layers to lower ones.
 * runtime_install_layers runs the installers in turn, and kProgramBlocks passes the program-file
 * functions to the forms layer through thin forwarders. The code returned is that of
 * builtin_files_register alone, and the later installers run even when it fails.
 */
#include "runtime/start/layer_install.h"

#include "runtime/data/builtin_files.h"
#include "runtime/data/expression_fields.h"
#include "runtime/mant/option_stack.h"
#include "runtime/mant/program_file.h"
#include "runtime/mant/accept_program.h"
#include "runtime/screens/form_access_install.h"
#include "runtime/screens/program_blocks.h"
#include "runtime/screens/screen_fields_access.h"

namespace {
// The program-file functions the forms layer reads screens and parameter blocks through.
StringValue screen_program_file_name(StringValue name, std::uint16_t type) { return program_file_name(name, type); }
std::uint16_t screen_read_block(StringValue file, std::uint16_t format, std::uint16_t block, ProgramBlockLine line,
                                void* context) {
  return read_block_lines(file, format, block, line, context);
}
std::uint16_t screen_push_parameters(StringValue file, std::uint16_t format, std::uint16_t block) {
  return load_parameter_block_or_empty(file, format, block);
}
// The forms layer keeps a pointer to this table, not a copy, so it must have static lifetime.
const ProgramBlockAccess kProgramBlocks = {screen_program_file_name, screen_read_block, screen_push_parameters,
                                           drop_parameter_block};
}  // namespace

ResultCode runtime_install_layers() {
  ResultCode code = builtin_files_register();
  expression_fields_install();
  screens_install_form_access();
  screens_install();  // screen-field names resolve in expressions from here on
  set_program_block_access(&kProgramBlocks);
  mant_install();
  return code;
}
