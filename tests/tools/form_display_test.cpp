// tallyra-tool form on a real display: without a script the form opens in a real SDL window (on Xvfb),
// xdotool types into it as a person at the keyboard would, and the values the form gave are printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {

std::string find_program(const char* name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string path = std::string(folder) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A free X display number: neither its lock file nor its socket exists.
int free_display() {
  for (int n = 140; n < 400; ++n) {
    struct stat st;
    if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0 &&
        stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
      return n;
  }
  return -1;
}

pid_t start(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 when the process had to be killed after timeout_ms.
int finish(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(FormToolDisplay, AFormInARealWindowTakesTypedKeysAndPrintsItsValues) {
  const std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string xdotool = find_program("xdotool");
  ASSERT_FALSE(xdotool.empty()) << "xdotool is needed with Xvfb";
  // Another program may take the same free number at the same moment: then the next one is tried.
  pid_t server = -1;
  std::string display;
  for (int attempt = 0; attempt < 5 && display.empty(); ++attempt) {
    const int number = free_display();
    ASSERT_GT(number, 0);
    const std::string name = ":" + std::to_string(number);
    server = start({xvfb, name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_GT(server, 0);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    int status = 0;
    for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i) {
      if (waitpid(server, &status, WNOHANG) == server) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (access(socket.c_str(), F_OK) == 0 && waitpid(server, &status, WNOHANG) == 0) display = name;
  }
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  TempFolder folder("tallyra-form-display");
  // The tool inherits the display; it runs with the test command's sanitizer options.
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // Leaks of third-party libraries (SDL's D-Bus connection) are suppressed by the test command's one file.
  const bool own_lsan = std::getenv("LSAN_OPTIONS") == nullptr;
  if (own_lsan) setenv("LSAN_OPTIONS", "suppressions=" TALLYRA_SOURCE_DIR "/tests/lsan.supp", 1);
  ToolRun run{-1, "", ""};
  std::atomic<bool> ended{false};
  std::thread tool([&] {
    run = run_tool({"form", "--title", "Datos", "'Nombre:':'A20':NOM$,'Precio:':'28':P#:0:PRECIO#"}, folder.path);
    ended = true;
  });
  // The window is there; the form's first field takes the keys once the runtime has started.
  auto xdo = [&](const std::vector<std::string>& args, int timeout_ms) {
    std::vector<std::string> all{xdotool};
    all.insert(all.end(), args.begin(), args.end());
    return finish(start(all), timeout_ms);
  };
  // The window found may still be replaced while SDL sets it up (focusing it then fails with
  // BadWindow): look again until one takes the focus.
  int found = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (found != 0 && std::chrono::steady_clock::now() < give_up) {
    found = xdo({"search", "--sync", "--onlyvisible", "--name", "Tallyra", "windowfocus", "--sync"}, 60000);
    if (found != 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(found, 0) << "no window of the tool appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(xdo({"mousemove", "512", "384"}, 10000), 0);
  EXPECT_EQ(xdo({"type", "--delay", "40", "Ana"}, 10000), 0);
  EXPECT_EQ(xdo({"key", "Tab"}, 10000), 0);
  EXPECT_EQ(xdo({"type", "--delay", "40", "12.5"}, 10000), 0);
  EXPECT_EQ(xdo({"key", "Return"}, 10000), 0);
  // The form ends with Enter on its last field; a tool that hangs is ended by closing the display.
  for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(ended) << "the form did not end";
  kill(server, SIGTERM);
  tool.join();
  unsetenv("SDL_VIDEODRIVER");
  if (own_lsan) unsetenv("LSAN_OPTIONS");
  finish(server, 10000);
  unsetenv("DISPLAY");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "R 0\nK 0\nV 'Ana','12.50'\nC \nNOM$=Ana\nP#=0\nPRECIO#=1250\n") << run.err;
}

}  // namespace
