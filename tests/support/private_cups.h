/*
 * Runs a private print server and captures what it prints. start() writes the configuration,
 * spawns cupsd and waits until it accepts a connection; the queue methods then run lpadmin, which
 * finds that daemon through CUPS_SERVER, so they need a successful start() first. A job's bytes go
 * from cupsd over a loopback TCP port to a socat process, which appends them to the queue's sink
 * file. Call wait_idle() before reading a sink, since printing goes on in other processes. Failing
 * steps of start() and add_raw_queue() leave their reason in why_, and stop() ends each process
 * recorded in daemon_ and listeners_.
 */
#pragma once
// PrivateCups: a CUPS daemon of the test's own, started without systemd on a
// socket in a temporary folder, with raw queues whose bytes land in files
// through socat listeners (the way receipt printers take raw jobs on port
// 9100). Starting it points CUPS_SERVER (and this process's libcups) at it;
// stopping it ends the daemon and the listeners and removes the folder.
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

// Handed to every spawned child, so what start() sets with setenv reaches lpadmin too.
extern char** environ;

class PrivateCups {
 public:
  PrivateCups() : folder_("tallyra-cups") {}
  // The destructor body runs before the members are destroyed, so the processes are ended while
  // folder_ still exists.
  ~PrivateCups() { stop(); }
  // The object owns process ids; a copy would signal and wait for the same processes a second
  // time.
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Starts the daemon; false (with why()) when it does not come up within five seconds.
  bool start() {
    if (folder_.path.empty()) return fail("no temporary folder");
    const std::string& d = folder_.path;
    // Lets other users enter the folder: a cupsd running as root starts its filters and backends
    // as an unprivileged user.
    std::filesystem::permissions(d, std::filesystem::perms(0755));
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "sinks"})
      std::filesystem::create_directories(d + "/" + sub);
    socket_ = d + "/cups.sock";
    folder_.write("cupsd.conf", "Listen " + socket_ +
                                    "\nBrowsing No\nWebInterface No\nDefaultAuthType None\nLogLevel warn\n");
    // Everything the daemon writes stays in the folder; only the installed programs and data files
    // (ServerBin, DataDir) come from the system.
    folder_.write("cups-files.conf", "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d +
                                         "/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nAccessLog " + d +
                                         "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                                         "/log/page_log\nPrintcap " + d +
                                         "/printcap\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    // Either variable would take precedence over the default destination chosen with
    // set_default().
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    cupsSetServer(socket_.c_str());
    // -f keeps cupsd in the foreground, so the spawned pid stays the daemon's own and end() can
    // signal and reap it.
    daemon_ = spawn({"/usr/sbin/cupsd", "-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (daemon_ <= 0) return fail("cupsd cannot be started");
    for (int i = 0; i < 500; ++i) {
      // The socket file can exist before the daemon answers, so only a completed connection counts
      // as up.
      if (std::filesystem::exists(socket_)) {
        http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
        if (http) {
          httpClose(http);
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // daemon_ stays set here, so stop() still ends a daemon that was too slow.
    return fail("cupsd did not come up:\n" + folder_.read("log/error_log"));
  }

  // Adds a raw queue on a socat sink; returns the sink file's OS path (empty on failure, see why()).
  std::string add_raw_queue(const std::string& name, const std::vector<std::string>& options = {}) {
    std::string sink = folder_.path + "/sinks/" + name + ".bin";
    for (int attempt = 0; attempt < 20; ++attempt) {
      // free_port() has released the port again by the time socat binds it, so another process can
      // get in between; hence up to 20 attempts.
      int port = free_port();
      if (port <= 0) continue;
      // -u copies one way, from the connection to the file. fork keeps the listener alive after
      // the first connection, and append puts later jobs behind earlier ones.
      pid_t listener = spawn({"/usr/bin/socat", "-u",
                              "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                              "OPEN:" + sink + ",creat,append"});
      if (listener <= 0) return fail_text("socat cannot be started");
      if (!wait_listening(port)) {
        end(listener);
        continue;  // the port was taken meanwhile: try another
      }
      // Recorded before lpadmin runs, so stop() ends the listener even when the queue cannot be
      // made.
      listeners_.push_back(listener);
      // -E after -p enables the queue and makes it accept jobs; placed before -p it would ask for
      // encryption instead.
      std::vector<std::string> args = {"/usr/sbin/lpadmin", "-p", name, "-E", "-v",
                                       "socket://127.0.0.1:" + std::to_string(port)};
      for (const std::string& o : options) {
        args.push_back("-o");
        args.push_back(o);
      }
      if (run(args) != 0) return fail_text("lpadmin failed for " + name);
      return sink;
    }
    return fail_text("no free port for " + name);
  }
  // Makes a queue the server's default destination.
  bool set_default(const std::string& name) { return run({"/usr/sbin/lpadmin", "-d", name}) == 0; }
  bool remove_queue(const std::string& name) { return run({"/usr/sbin/lpadmin", "-x", name}) == 0; }

  // Waits (up to ten seconds) until the server has no job that is not finished, and the sinks have
  // stopped growing; false on timeout.
  bool wait_idle() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      cups_job_t* jobs = nullptr;
      // A failed query gives -1, which counts as not idle and is tried again until the deadline.
      int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active, jobs);
      if (active == 0) {
        // A job can be finished for CUPS while socat is still writing, so the total size must be
        // the same 100 ms apart.
        std::uintmax_t before = sinks_size();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (sinks_size() == before) return true;
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The states of every job the server has seen (IPP job-state values, in job order).
  std::vector<int> job_states() {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<int> states;
    // After a failed query n is -1, so the list comes back empty, just as with no jobs.
    for (int i = 0; i < n; ++i) states.push_back(jobs[i].state);
    cupsFreeJobs(n, jobs);
    return states;
  }
  // The titles of every job the server has seen.
  std::vector<std::string> job_titles() {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<std::string> titles;
    for (int i = 0; i < n; ++i) titles.push_back(jobs[i].title ? jobs[i].title : "");
    cupsFreeJobs(n, jobs);
    return titles;
  }

  // May be called repeatedly: the cleared list and the zeroed pid leave nothing to end twice.
  void stop() {
    for (pid_t p : listeners_) end(p);
    listeners_.clear();
    if (daemon_ > 0) end(daemon_);
    daemon_ = 0;
  }

  const std::string& socket() const { return socket_; }
  const std::string& folder() const { return folder_.path; }
  const std::string& why() const { return why_; }
  std::string read_file(const std::string& os_path) const {
    std::ifstream in(os_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  TempFolder folder_;
  std::string socket_;
  pid_t daemon_ = 0;
  std::vector<pid_t> listeners_;
  std::string why_;

  bool fail(const std::string& text) {
    why_ = text;
    return false;
  }
  std::string fail_text(const std::string& text) {
    why_ = text;
    return std::string();
  }
  // argv borrows the strings of args, which outlive the call. posix_spawn does not search PATH, so
  // args[0] must be a full path. Standard output is dropped; standard error is inherited.
  static pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  // Gives the exit code, or -1 when the program could not be started or was killed by a signal, so
  // only 0 means success.
  static int run(const std::vector<std::string>& args) {
    pid_t pid = spawn(args);
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Allows about three seconds (300 waits of 10 ms) after SIGTERM. SIGKILL cannot be ignored, so
  // the last waitpid may block; either way the child is reaped.
  static void end(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Binding with port 0, left by the zeroed address, makes the kernel pick a free port, which
  // getsockname reads back.
  static int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(s);
    return port;
  }
  // Each probe connects and closes without sending, so it adds no bytes to the sink.
  static bool wait_listening(int port) {
    for (int i = 0; i < 300; ++i) {
      int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
      if (ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::uintmax_t sinks_size() const {
    std::uintmax_t total = 0;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path + "/sinks", ignored))
      total += std::filesystem::file_size(e.path(), ignored);
    return total;
  }
};
