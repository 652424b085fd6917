#pragma once
// PrivatePostgres: a PostgreSQL server of the test's own (Debian's postgresql 15), made with
// initdb in a temporary folder and listening only on a Unix socket in that folder, never a
// system server. The server refuses to run as root, so when the tests run as root initdb and
// postgres run as the unprivileged user "nobody" (setpriv); the folder is handed to that user.
// The superuser "tallyra" logs in with a password (SCRAM), so password handling is tested for
// real. stop() ends the server (fast shutdown) and keeps the cluster; start() again is a server
// restart; the folder goes when the object ends, and the server with the test process even when
// that one is killed.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

class PrivatePostgres {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  // durable: set up as a shop would run it (fsync on, synchronous commits, shared_buffers 256MB),
  // for benchmarks; otherwise without fsync, for tests.
  explicit PrivatePostgres(bool durable = false) : folder_("tallyra-pg"), durable_(durable) {}
  ~PrivatePostgres() { stop(); }
  PrivatePostgres(const PrivatePostgres&) = delete;
  PrivatePostgres& operator=(const PrivatePostgres&) = delete;

  // Makes the cluster (first call) and starts the server; false (with why()) when it fails or does
  // not answer within ten seconds.
  bool start() {
    if (folder_.path.empty()) return fail("no temporary folder");
    if (server_ > 0) return true;
    const std::string& d = folder_.path;
    if (!std::filesystem::exists(d + "/data")) {
      std::filesystem::permissions(d, std::filesystem::perms(0755));
      folder_.write("pw", password_ + "\n");
      if (geteuid() == 0) {
        passwd* nobody = getpwnam("nobody");
        if (!nobody) return fail("no user nobody to run the server as");
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        if (chown(d.c_str(), uid_, gid_) != 0 || chown((d + "/pw").c_str(), uid_, gid_) != 0)
          return fail("the folder cannot be handed to nobody");
      }
      if (run(as_server({std::string(kBin) + "/initdb", "-D", d + "/data", "-U", "tallyra", "--auth=scram-sha-256",
                         "--pwfile=" + d + "/pw", "-E", "UTF8", "--locale=C.UTF-8", "-N"}),
              d + "/initdb.log") != 0)
        return fail("initdb failed:\n" + folder_.read("initdb.log"));
      std::filesystem::remove(d + "/pw");
    }
    server_ = spawn(as_server({std::string(kBin) + "/postgres", "-D", d + "/data", "-k", d, "-c", "listen_addresses=",
                               "-p", "5432", "-c", durable_ ? "shared_buffers=256MB" : "fsync=off", "-c",
                               "max_connections=40"}),
                    d + "/server.log");
    if (server_ <= 0) return fail("postgres cannot be started");
    for (int i = 0; i < 1000; ++i) {
      if (run({std::string(kBin) + "/pg_isready", "-q", "-h", d, "-p", "5432", "-U", "tallyra", "-d", "postgres"},
              "/dev/null") == 0)
        return true;
      if (waitpid(server_, nullptr, WNOHANG) == server_) {
        server_ = 0;
        return fail("postgres ended at start:\n" + folder_.read("server.log"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fail("postgres did not come up:\n" + folder_.read("server.log"));
  }

  // Ends the server (fast shutdown: open connections are cut); the cluster stays for start().
  void stop() {
    if (server_ <= 0) return;
    kill(server_, SIGINT);
    for (int i = 0; i < 1000; ++i) {
      if (waitpid(server_, nullptr, WNOHANG) == server_) {
        server_ = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(server_, SIGKILL);
    waitpid(server_, nullptr, 0);
    server_ = 0;
  }

  // Runs one statement with psql as the superuser (the test's own checks); its output, or the
  // text "psql failed" followed by the error.
  std::string psql(const std::string& statement, const std::string& database = "postgres") {
    setenv("PGPASSWORD", password_.c_str(), 1);
    setenv("PGCLIENTENCODING", "UTF8", 1);
    std::string out = folder_.path + "/psql.out";
    int rc = run({"/usr/bin/psql", "-X", "-q", "-t", "-A", "-h", folder_.path, "-p", "5432", "-U", "tallyra", "-d",
                  database, "-c", statement},
                 out);
    unsetenv("PGPASSWORD");
    std::string text = folder_.read("psql.out");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return rc == 0 ? text : "psql failed: " + text;
  }
  // Makes a fresh database owned by the superuser; false when psql fails.
  bool create_database(const std::string& name) {
    return psql("CREATE DATABASE " + name + " ENCODING 'UTF8'").rfind("psql failed", 0) != 0;
  }

  const std::string& host() const { return folder_.path; }  // the socket folder
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& folder() const { return folder_.path; }
  const std::string& why() const { return why_; }
  bool running() const { return server_ > 0; }

 private:
  TempFolder folder_;
  bool durable_ = false;
  std::string user_ = "tallyra";
  std::string password_ = "Pw-" + std::to_string(getpid()) + "-s3cr3t";
  std::string why_;
  pid_t server_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;

  bool fail(const std::string& text) {
    why_ = text;
    return false;
  }
  std::vector<std::string> as_server(std::vector<std::string> args) const {
    if (uid_ == 0) return args;
    // --pdeathsig: a test process that dies (an abort, a sanitizer report) takes its server along
    // (TERM: the server ends once its sessions, which died with the test, are gone).
    std::vector<std::string> full = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
                                     "--regid=" + std::to_string(gid_), "--clear-groups", "--pdeathsig", "TERM"};
    full.insert(full.end(), args.begin(), args.end());
    return full;
  }
  // Output and errors go to log (an OS path).
  static pid_t spawn(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  static int run(const std::vector<std::string>& args, const std::string& log) {
    std::error_code ignored;
    if (log != "/dev/null") std::filesystem::remove(log, ignored);
    pid_t pid = spawn(args, log);
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};
