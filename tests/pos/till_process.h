#pragma once
// Runs the built till as a process on a shop folder: `tallyra --headless --script FILE`, its
// standard error into a file of the folder. For tests that need more than one till at a time.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

struct TillProcess {
  pid_t pid = -1;
  std::string err_path;
  int status = -1;  // exit status once waited for; -1 when killed
  std::string err;

  // Starts the till in folder with the script; stderr goes to folder/<tag>.stderr.
  bool start(const std::string& folder, const std::string& script, const std::string& tag) {
    const std::string till = std::string(TALLYRA_BINARY_DIR) + "/pos/tallyra";
    err_path = folder + "/" + tag + ".stderr";
    pid = fork();
    if (pid == 0) {
      if (!freopen(err_path.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(121);
      if (chdir(folder.c_str()) != 0) _exit(120);
      // Leaks are the in-process tests' business; a killed till must not report its stores.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl(till.c_str(), till.c_str(), "--headless", "--script", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid > 0;
  }
  // Whether the till is still running (reaps it when it has ended).
  bool running() {
    if (pid <= 0) return false;
    int s = 0;
    pid_t r = waitpid(pid, &s, WNOHANG);
    if (r == 0) return true;
    finish(s);
    return false;
  }
  int wait() {
    if (pid > 0) {
      int s = 0;
      waitpid(pid, &s, 0);
      finish(s);
    }
    return status;
  }
  void kill_now() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      wait();
    }
  }
  ~TillProcess() { kill_now(); }

 private:
  void finish(int s) {
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    pid = -1;
    std::ifstream in(err_path, std::ios::binary);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};
