#pragma once
// Application folders by kind (APPPATH_*), the expansion of "%NAME%" in paths,
// and the folder set-up of start-up.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace app_path_kind {
constexpr std::uint16_t runpath = 1;  // APPPATH_RUNPATH: the program folder
constexpr std::uint16_t def = 2;      // APPPATH_DEFAULT: the document folder list
constexpr std::uint16_t data = 3;     // APPPATH_DATA: "..\data" of the document or docs folder
constexpr std::uint16_t docs = 4;     // APPPATH_DOCS: entry (0, 6), else the current folder
constexpr std::uint16_t help = 5;     // APPPATH_HELP: entry (0, 7), else "Help" in the document folder
constexpr std::uint16_t backup = 6;   // APPPATH_BACKUP: "Backups" in entry (0, 6)
constexpr std::uint16_t backrel = 7;  // APPPATH_BACKREL: current folder\Backups\host\database
}  // namespace app_path_kind

// Folder set-up modes of prepare_application_folders.
namespace folder_mode {
constexpr std::uint16_t program = 0;      // document folder = program folder when not set yet
constexpr std::uint16_t application = 1;  // document folder = DPATH option, else "..\APPS" of the current folder
}  // namespace folder_mode

extern const char kAppPathNames[];        // "APPPATH_RUNPATH,...,APPPATH_BACKREL"
extern const char kSystemVariableNames[]; // "ALLUSERSPROFILE,APPDATA,...,USERPROFILE"

// Path of an application folder kind (new work-stack text); the empty text for any other kind.
StringValue app_path(std::uint16_t kind);
// Kind number of an APPPATH_ name (exact), 0 when it is none.
std::uint16_t app_path_kind_of(StringValue name);
// app_path (kind) joined with name.
StringValue app_file_path(StringValue name, std::uint16_t kind);
// The program folder: drive and folder of the command line's first word, quotes removed.
StringValue program_folder();
// Each "%NAME%" replaced: APPPATH_ names by their path, system variable names by the process
// environment, anything else (and the rest of the text) by expand_percent_names. Inserted values
// are not expanded again.
StringValue expand_path_names(StringValue text);
// Value of a process environment variable (Windows folder names get Linux stand-ins in Windows form);
// the empty text when unset.
StringValue system_variable(StringValue name);
// Whether name is one of kSystemVariableNames (as written, then in small letters); its item number or 0.
std::uint16_t system_variable_number(StringValue name);
// Fills the document folder (0, 5) and the help folder (0, 7) as start-up does in the given mode.
ResultCode prepare_application_folders(std::uint16_t mode);
