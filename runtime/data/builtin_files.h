#pragma once
// The built-in functions on files and data files. The expression layer knows
// their names and numbers; this family installs its functions at start.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/expr/builtin_args.h"

// Registers FN#FLEN, FILEFIND, FILEREL, FILELOCATE, FILESEL, READ$, WRITE, KEY$ and IER into the
// built-in table; 0, or the table's code for a name it does not list.
ResultCode builtin_files_register();
// The application's handler for FILEREL: performs the relation operation; its status or a code.
using RelationHandler = ResultCode (*)(std::uint16_t file, StringValue relation, StringValue record, std::uint16_t flags);
// Installs the application's relation handler that FILEREL calls with flag 4 while _UPSTAT has bit 4
// (null removes it).
void filerel_set_relation_handler(RelationHandler handler);

// Performs a FILELOCATE action that only a screen can perform (NLS, IMP, MDE, DDE, PRN, TSL) on the
// current screen; installed by the maintenance screens. Without one such actions answer 147.
using FileLocateScreenRunner = ResultCode (*)(std::uint16_t action);
void set_filelocate_screen_runner(FileLocateScreenRunner runner);

ResultCode builtin_flen(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_filefind(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_filerel(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_filelocate(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_filesel(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_read(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_write(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_key(const BuiltinArgs* args, std::uint16_t* kind);
ResultCode builtin_ier(const BuiltinArgs* args, std::uint16_t* kind);
