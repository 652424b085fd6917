/*
 * Checks that names between percent signs are replaced by values from the environment store. Each
 * test writes the settings first and then expands texts that use them, so a result depends on what
 * the store holds at the time of the call. Unknown names vanish, and the database password is
 * treated in the same way.
 */
#include "runtime/startup/percent_names.h"

#include "runtime/startup/environment_store.h"
#include "tests/startup/env_fixture.h"

namespace {

using PercentNames = EnvTest;

TEST_F(PercentNames, ExpandedFromTheEnvironment) {
  // Only TP of this value reaches the expanded file name.
  env_write(env::settings, env::apname, sv("TP0001:second"));
  env_write(env::settings, env::docpath, sv("C:\\APPS\\TP"));
  // The fields are host, database name, user and password. The quotes are removed and Shop keeps
  // its case, while the unquoted host comes out as HOST1.
  env_write(env::settings, env::database, sv("host1,'Shop',ana,secret"));
  EXPECT_EQ(str(expand_percent_names(sv("%DOCPATH%\\%APNAME%CLCUSR.DAT"))), "C:\\APPS\\TP\\TPCLCUSR.DAT");
  EXPECT_EQ(str(expand_percent_names(sv("%DATABASE_DBNAME%/%DATABASE_HOST%"))), "Shop/HOST1");
  EXPECT_EQ(str(expand_percent_names(sv("a%UNKNOWN%b"))), "ab");
  EXPECT_EQ(str(expand_percent_names(sv("no names"))), "no names");
  // The value is put in once and not expanded again, which would otherwise never end.
  env_write(env::settings, env::docpath, sv("%DOCPATH%"));  // a value naming itself ends
  EXPECT_EQ(str(expand_percent_names(sv("%DOCPATH%"))), "%DOCPATH%");
}

// The database password never goes into a file name or a text, whatever case the name is in.
TEST_F(PercentNames, TheDatabasePasswordExpandsToNothing) {
  env_write(env::settings, env::database, sv("host1,shop,ana,'s3cr3t'"));
  for (const char* text : {"%DATABASE_PASSW%", "x%DATABASE_PASSW%y.%DATABASE_USER%", "%database_passw%"}) {
    std::string expanded = str(expand_percent_names(sv(text)));
    EXPECT_EQ(expanded.find("s3cr3t"), std::string::npos) << text;
  }
  // The text around the password name stays, and the other fields still expand.
  EXPECT_EQ(str(expand_percent_names(sv("x%DATABASE_PASSW%y.%DATABASE_USER%"))), "xy.ANA");
  EXPECT_EQ(str(expand_percent_names(sv("%DATABASE_PASSW%"))), "");
}

}  // namespace
