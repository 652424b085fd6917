/*
 * Checks how folder names, path texts and the application name are derived from the command line,
 * the settings store and the process environment. A test fills the store with set() and puts a
 * command line in place with take(), then compares the text a path function returns or the entries
 * that a storing function leaves behind. Both inputs last for the whole test, so a later step
 * works on what an earlier one left. Folder results use backslashes even when the input was a
 * slash path of the host.
 */
#include "runtime/startup/app_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "env_fixture.h"
#include "runtime/startup/app_identity.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/path_files.h"

namespace {
// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
 public:
  // The old text is copied before setenv runs, because the pointer from getenv may no longer be
  // valid once the environment changes. A null value removes the variable for the test, which is
  // not the same as setting it to an empty text.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Needed beside old_, which is empty both for a variable that was missing and for one that was
  // set to an empty text.
  bool had_ = false;
  std::string old_;
};

class AppPathsTest : public EnvTest {
 protected:
  // ASSERT_EQ returns from this helper, not from the test that called it: after a failed store
  // write the test is marked failed but runs on.
  void set(std::uint16_t entry, const std::string& text) { ASSERT_EQ(env_write(env::settings, entry, sv(text)), 0); }
  void take(const std::string& line) { ASSERT_EQ(command_line_set(kCommandLineText, sv(line), nullptr), 0); }
  std::string cwd() {
    char buffer[4096];
    std::string path = getcwd(buffer, sizeof buffer) ? buffer : "";
    // Expected values must have the form the path functions return, so the slashes of the host
    // path are turned.
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
};

// The program folder is the first word up to its last separator, which is itself dropped. Quotes
// let that word contain blanks, and a bare program name has no folder, so the result is empty.
TEST_F(AppPathsTest, ProgramFolderFromTheFirstWord) {
  take("C:\\APPS\\TP\\TALLYRA.EXE /TRACE=1");
  EXPECT_EQ(str(app_path(app_path_kind::runpath)), "C:\\APPS\\TP");
  take("\"C:\\Program Files\\Tallyra\\tallyra.exe\" /APNAME=X");
  EXPECT_EQ(str(app_path(app_path_kind::runpath)), "C:\\Program Files\\Tallyra");
  take("/srv/tallyra/build/pos/tallyra /TRACE=1");
  EXPECT_EQ(str(program_folder()), "\\srv\\tallyra\\build\\pos");
  take("tallyra");
  EXPECT_EQ(str(program_folder()), "");
}

TEST_F(AppPathsTest, KindsFromTheStore) {
  set(env::docpath, "C:\\APPS\\TP,C:\\OTHER");
  set(env::data_root, "D:\\ROOT");
  set(env::helppath, "C:\\HELPS");
  // The entry comes back whole, including the comma and the second folder.
  EXPECT_EQ(str(app_path(app_path_kind::def)), "C:\\APPS\\TP,C:\\OTHER");
  EXPECT_EQ(str(app_path(app_path_kind::docs)), "D:\\ROOT");
  EXPECT_EQ(str(app_path(app_path_kind::help)), "C:\\HELPS");
  // Backup has no entry of its own here: it is the data root with \Backups added.
  EXPECT_EQ(str(app_path(app_path_kind::backup)), "D:\\ROOT\\Backups");
  // The numbers 0 and 8 give an empty text, not an error value.
  EXPECT_EQ(str(app_path(0)), "");
  EXPECT_EQ(str(app_path(8)), "");
  EXPECT_EQ(str(app_file_path(sv("X.DAT"), app_path_kind::docs)), "D:\\ROOT\\X.DAT");
}

// With no data root stored, docs falls back to the working folder and backup becomes a relative
// name. Help is built from the document folder.
TEST_F(AppPathsTest, DefaultsWithoutEntries) {
  set(env::docpath, "C:\\APPS\\TP");
  EXPECT_EQ(str(app_path(app_path_kind::docs)), cwd());
  EXPECT_EQ(str(app_path(app_path_kind::help)), "C:\\APPS\\TP\\Help");
  EXPECT_EQ(str(app_path(app_path_kind::backup)), "Backups");
}

// The data folder is a sibling named data. For a program on C: it lies beside the data root, so
// ...\Documents\TP gives ...\Documents\data; for F: or g: it lies beside the document folder, so
// C:\APPS\TP gives C:\APPS\data.
TEST_F(AppPathsTest, DataFolderDependsOnTheProgramDrive) {
  set(env::docpath, "C:\\APPS\\TP");
  set(env::data_root, "C:\\Users\\Ana\\Documents\\TP");
  take("C:\\APPS\\TP\\TALLYRA.EXE");
  EXPECT_EQ(str(app_path(app_path_kind::data)), "C:\\Users\\Ana\\Documents\\data");
  take("F:\\APPS\\TP\\TALLYRA.EXE");
  EXPECT_EQ(str(app_path(app_path_kind::data)), "C:\\APPS\\data");
  take("g:\\APPS\\TP\\TALLYRA.EXE");
  EXPECT_EQ(str(app_path(app_path_kind::data)), "C:\\APPS\\data");
  take("/opt/tallyra/tallyra");  // no drive: beside the document folder
  EXPECT_EQ(str(app_path(app_path_kind::data)), "C:\\APPS\\data");
}

// The first two comma fields of the entry become folder levels, the first without its blanks and
// quotes. The later fields must not show up in the path.
TEST_F(AppPathsTest, BackupFolderOfTheDatabase) {
  set(env::database, " 'shop-host' ,tienda,user,secret");
  EXPECT_EQ(str(app_path(app_path_kind::backrel)), cwd() + "\\Backups\\shop-host\\tienda");
  set(env::database, "");
  EXPECT_EQ(str(app_path(app_path_kind::backrel)), cwd() + "\\Backups");
}

TEST_F(AppPathsTest, ExpandApplicationFolderNames) {
  set(env::docpath, "C:\\APPS\\TP");
  set(env::helppath, "C:\\APPS\\TP\\Help");
  EXPECT_EQ(str(expand_path_names(sv("%APPPATH_HELP%\\X"))), "C:\\APPS\\TP\\Help\\X");
  EXPECT_EQ(str(expand_path_names(sv("%APPPATH_DEFAULT%\\A;%APPPATH_DEFAULT%\\B"))), "C:\\APPS\\TP\\A;C:\\APPS\\TP\\B");
  EXPECT_EQ(str(expand_path_names(sv("no names"))), "no names");
  // A single percent sign has no closing partner, so it stays as text.
  EXPECT_EQ(str(expand_path_names(sv("100% sure"))), "100% sure");
  EXPECT_EQ(str(expand_path_names(sv(""))), "");
  // Five expansions leave five entries, so the empty and unchanged results take one too and no
  // intermediate value remains.
  EXPECT_EQ(work_stack_mark() - mark_, 5);
}

// %APNAME% yields the two-letter prefix, so TP0001:extra contributes TP.
TEST_F(AppPathsTest, ExpandOtherNamesThroughTheGeneralExpansion) {
  set(env::apname, "TP0001:extra");
  take("C:\\APPS\\TP\\TALLYRA.EXE");
  set(env::docpath, "C:\\APPS\\TP");
  set(env::data_root, "C:\\D");
  EXPECT_EQ(str(expand_path_names(sv("%APNAME%CLCUSR.DAT"))), "TPCLCUSR.DAT");
  EXPECT_EQ(str(expand_path_names(sv("%APPPATH_DATA%\\%APNAME%PARINI.DAT"))), "C:\\data\\TPPARINI.DAT");
  // Both names contribute nothing, which leaves the X between them; the data root stored above
  // does not appear.
  EXPECT_EQ(str(expand_path_names(sv("%UNKNOWN%X%APPPATH_DOCS%"))), "X");
}

// The inserted value is not scanned again, otherwise an entry that names itself would have no end.
TEST_F(AppPathsTest, ExpandedValuesAreNotExpandedAgain) {
  set(env::helppath, "%APPPATH_HELP%");
  EXPECT_EQ(str(expand_path_names(sv("%APPPATH_HELP%\\x"))), "%APPPATH_HELP%\\x");
}

TEST_F(AppPathsTest, ExpandSystemVariables) {
  ScopedVariable temp("TEMP", "/var/tmp/tly");
  // Removed so that the last expectation has to take its folder from HOME.
  ScopedVariable home("USERPROFILE", nullptr);
  EXPECT_EQ(str(expand_path_names(sv("%TEMP%\\a.txt"))), "\\var\\tmp\\tly\\a.txt");
  EXPECT_EQ(str(expand_path_names(sv("%temp%\\a.txt"))), "\\var\\tmp\\tly\\a.txt");
  ScopedVariable profile("HOME", "/home/ana");
  EXPECT_EQ(str(expand_path_names(sv("%USERPROFILE%\\x"))), "\\home\\ana\\x");
}

// Three copies of 22000 characters make 66000, more than the 65535 a 16-bit length can hold. The
// error value has a null pointer and carries the code in its length, and the work stack is back at
// its mark.
TEST_F(AppPathsTest, ExpansionTooLongGives146) {
  set(env::docpath, std::string(22000, 'd'));
  StringValue value = expand_path_names(sv("%APPPATH_DEFAULT%%APPPATH_DEFAULT%%APPPATH_DEFAULT%"));
  EXPECT_EQ(value.pointer, nullptr);
  EXPECT_EQ(value.length, 146);
  EXPECT_EQ(error_code(), 146);
  EXPECT_EQ(work_stack_mark(), mark_);
}

// Known names have a number and are found without regard to case; PATH gets 0. An unset TEMP is
// replaced by TMPDIR, and by \tmp when that is missing as well.
TEST_F(AppPathsTest, SystemVariableNamesAndStandIns) {
  EXPECT_EQ(system_variable_number(sv("TEMP")), 9);
  EXPECT_EQ(system_variable_number(sv("temp")), 9);
  EXPECT_EQ(system_variable_number(sv("SYSTEMROOT")), 8);
  EXPECT_EQ(system_variable_number(sv("PATH")), 0);
  {
    ScopedVariable temp("TEMP", nullptr);
    ScopedVariable tmpdir("TMPDIR", "/scratch");
    EXPECT_EQ(str(system_variable(sv("TEMP"))), "\\scratch");
  }
  {
    ScopedVariable temp("TEMP", nullptr);
    ScopedVariable tmpdir("TMPDIR", nullptr);
    EXPECT_EQ(str(system_variable(sv("TEMP"))), "\\tmp");
  }
  ScopedVariable other("TALLYRA_TEST_VALUE", "a/b");
  EXPECT_EQ(str(system_variable(sv("TALLYRA_TEST_VALUE"))), "a/b");  // not a folder name: unchanged
  ScopedVariable unset("TALLYRA_TEST_UNSET", nullptr);
  EXPECT_EQ(str(system_variable(sv("TALLYRA_TEST_UNSET"))), "");
  ScopedVariable drive("HOMEDRIVE", nullptr);
  EXPECT_EQ(str(system_variable(sv("HOMEDRIVE"))), "");
}

// In this mode /DPATH has no effect: empty entries are filled from the program's own folder, and
// the second call leaves filled ones alone.
TEST_F(AppPathsTest, ProgramFolderModeFillsOnlyEmptyEntries) {
  take("C:\\APPS\\TP\\TALLYRA.EXE /DPATH=C:\\ELSEWHERE");
  ASSERT_EQ(prepare_application_folders(folder_mode::program), 0);
  EXPECT_EQ(str(env_read(env::settings, env::docpath)), "C:\\APPS\\TP");
  EXPECT_EQ(str(env_read(env::settings, env::helppath)), "C:\\APPS\\TP\\Help");
  set(env::docpath, "C:\\MINE");
  set(env::helppath, "C:\\MYHELP");
  ASSERT_EQ(prepare_application_folders(folder_mode::program), 0);
  EXPECT_EQ(str(env_read(env::settings, env::docpath)), "C:\\MINE");
  EXPECT_EQ(str(env_read(env::settings, env::helppath)), "C:\\MYHELP");
}

TEST_F(AppPathsTest, ApplicationFolderModeUsesDpath) {
  // A value holding ":" (or "/") has to be quoted, or the option ends there.
  take("C:\\APPS\\TP\\TALLYRA.EXE /DPATH=C:\\ELSEWHERE");
  ASSERT_EQ(prepare_application_folders(folder_mode::application), 0);
  EXPECT_EQ(str(env_read(env::settings, env::docpath)), "C");
  // The call above filled the help entry, and a filled one is kept, so it has to go before the
  // next help folder can be derived.
  env_delete(env::settings, env::helppath);
  take("C:\\APPS\\TP\\TALLYRA.EXE /DPATH='C:\\ELSEWHERE'");
  set(env::docpath, "C:\\APPS\\TP");
  // Unlike program mode, a given /DPATH replaces a document folder that is already stored.
  ASSERT_EQ(prepare_application_folders(folder_mode::application), 0);
  EXPECT_EQ(str(env_read(env::settings, env::docpath)), "C:\\ELSEWHERE");
  EXPECT_EQ(str(env_read(env::settings, env::helppath)), "C:\\ELSEWHERE\\Help");
  take("prog /DPATH=.\\shop");
  ASSERT_EQ(prepare_application_folders(folder_mode::application), 0);
  EXPECT_EQ(str(env_read(env::settings, env::docpath)), cwd() + "\\SHOP");
  EXPECT_EQ(str(env_read(env::settings, env::helppath)), "C:\\ELSEWHERE\\Help");  // kept
}

TEST_F(AppPathsTest, ApplicationFolderModeWithoutDpath) {
  take("prog");
  ASSERT_EQ(prepare_application_folders(folder_mode::application), 0);
  std::string here = cwd();
  // A working folder \a\b gives the parent \a and so expects \a\APPS; directly below the root the
  // parent text is empty and \APPS is expected.
  std::string parent = here.substr(0, here.find_last_of('\\'));
  if (parent.empty()) parent = "\\";
  EXPECT_EQ(str(env_read(env::settings, env::docpath)), parent == "\\" ? "\\APPS" : parent + "\\APPS");
}

// The option wins over the identifier passed in and is stored in capitals. Just the part before
// the colon is replaced, so OLD:second becomes QZ0002:second.
TEST_F(AppPathsTest, ApplicationNameFromOptionOrIdentifier) {
  take("prog");
  ASSERT_EQ(store_application_name(sv("TP0001")), 0);
  EXPECT_EQ(str(env_read(env::settings, env::apname)), "TP0001");
  EXPECT_EQ(str(application_prefix()), "TP");
  set(env::apname, "OLD:second");
  take("prog -APNAME=qz0002");
  ASSERT_EQ(store_application_name(sv("TP0001")), 0);
  EXPECT_EQ(str(env_read(env::settings, env::apname)), "QZ0002:second");
  EXPECT_EQ(str(application_name()), "QZ0002");
  EXPECT_EQ(str(application_prefix()), "QZ");
  take("prog");
  ASSERT_EQ(store_application_name(sv("")), 0);  // an empty name changes nothing
  EXPECT_EQ(str(env_read(env::settings, env::apname)), "QZ0002:second");
  set(env::apname, "T");
  EXPECT_EQ(str(application_prefix()), "T");
  EXPECT_EQ(work_stack_mark(), mark_);
}

// An empty description leaves the stored one in place, and an error value comes back as its own
// code.
TEST_F(AppPathsTest, DescriptionOnlyWhenGiven) {
  ASSERT_EQ(store_application_description(sv("Tallyra for Windows")), 0);
  ASSERT_EQ(store_application_description(sv("")), 0);
  EXPECT_EQ(str(env_read(env::settings, env::apdesc)), "Tallyra for Windows");
  EXPECT_EQ(store_application_description(string_value_error(163)), 163);
}
}  // namespace
