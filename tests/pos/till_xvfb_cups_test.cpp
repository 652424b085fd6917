// The till as a process on a real SDL window under Xvfb, printing on a private CUPS raw queue:
// xdotool touches an article and "prn"; the ticket arrives at the queue's sink as the template
// and the printer table say, and "cta" sends the drawer code there.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/private_cups.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tool_run.h"

namespace {
// The till is run twice for the same sale, first headless into a file and then on a virtual
// display with a private print queue, and the two tickets are compared. Children are launched by
// start, their piped output is gathered by read_until, and finish reaps them. The reference ticket
// must exist before the configuration switches to the queue, and the X server must be up before
// the till starts. Touch positions are taken from the layout the till itself prints.
struct Process {
  pid_t pid = -1;
  // Read end of the child's output pipe; finish leaves it open, so the caller closes it.
  int out = -1;
  // Everything read so far. It is kept after a match, so the layout can still be parsed from it
  // once "ready" has arrived.
  std::string seen;
};

// Starts a program in a folder with extra environment entries; its standard output in a pipe.
Process start(const std::vector<std::string>& args, const std::string& folder, const std::vector<std::string>& env,
              bool quiet) {
  Process p;
  int fds[2];
  if (pipe(fds) != 0) return p;
  p.pid = fork();
  if (p.pid == 0) {
    dup2(fds[1], 1);
    // With quiet set, error messages join the pipe; otherwise they stay on the test's own stderr
    // and out of the parsed output.
    if (quiet) dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    // The codes 120 and 127 tell a failed change of folder from a failed exec. Leaving through
    // _exit keeps the forked copy from running the test program's exit handlers.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(120);
    // putenv stores the pointer, not a copy, so the strings must live until execv. The change
    // happens in the child alone.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this write end open, reading would never reach end of file after the
  // child exits.
  close(fds[1]);
  p.out = fds[0];
  return p;
}

// Returns true once the line and its newline have arrived, false on timeout or end of output.
// Waiting for a word the child does not print therefore drains the pipe until the child closes it.
bool read_until(Process* p, const std::string& line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (p->seen.find(line + "\n") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{p->out, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the loop, where the deadline decides.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(p->out, buffer, sizeof buffer);
    if (n <= 0) return false;
    p->seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Gives the exit code, or -1 when the child died by a signal or had to be killed. The blocking
// waitpid after SIGKILL leaves no zombie.
int finish(Process* p, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    if (waitpid(p->pid, &status, WNOHANG) == p->pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(p->pid, SIGKILL);
      waitpid(p->pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Returns a full path because execv does not search PATH; an empty string means the program was
// not found.
std::string program(const char* name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(folder) + name).c_str(), X_OK) == 0) return std::string(folder) + name;
  return "";
}

int xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> all{program("xdotool")};
  all.insert(all.end(), args.begin(), args.end());
  Process p = start(all, "", {"DISPLAY=" + display}, true);
  int code = finish(&p, 10000);
  close(p.out);
  return code;
}

TEST(TillUnderXvfb, ATouchedSaleIsPrintedOnACupsRawQueueAndCtaOpensTheDrawer) {
  if (program("Xvfb").empty() || program("xdotool").empty()) GTEST_SKIP() << "Xvfb and xdotool are needed";
  PrivateCups cups;
  ASSERT_TRUE(cups.start()) << cups.why();
  std::string sink = cups.add_raw_queue("tillraw");
  ASSERT_FALSE(sink.empty()) << cups.why();

  TempFolder shop("tallyra-xshop");
  ASSERT_EQ(std::system(("cp -R '" TALLYRA_SOURCE_DIR "/shop/.' '" + shop.path + "/'").c_str()), 0);
  ToolRun imported = run_tool({"import", "--app", shop.path, "articulos", shop.path + "/demo_articles.csv"}, shop.path);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The same sale printed into the shop's file first: what the queue must receive byte for byte.
  shop.write("TPCLCUSR.DAT", "NOM$='Tallyra Demo Shop';WPR$='';VEN$='Ana'\r\n");
  shop.write("sale.script", "click \"Barra de pan\"\nclick \"prn\"\n");
  {
    Process headless = start({TALLYRA_BINARY_DIR "/pos/tallyra", "--headless", "--script", "sale.script"}, shop.path,
                             {}, true);
    // Draining the output first keeps the headless till from blocking on a full pipe while finish
    // waits for it.
    read_until(&headless, "never", 60000);
    close(headless.out);
    ASSERT_EQ(finish(&headless, 60000), 0);
  }
  std::string expected = slurp(shop.path + "/ticket.txt");
  ASSERT_FALSE(expected.empty());
  // The second run must start without the first sale's records for the tickets to be comparable.
  // The pattern tickets.* leaves ticket.txt in place.
  ASSERT_EQ(std::system(("rm -f '" + shop.path + "'/tickets.* '" + shop.path + "'/tpregistry.log").c_str()), 0);
  // The configuration names the queue as the printer; one seller, so "prn" asks nobody.
  shop.write("TPCLCUSR.DAT", "NOM$='Tallyra Demo Shop';WPR$='tillraw';VEN$='Ana'\r\n");

  Process server;
  std::string display;
  for (int number = 150; number < 400 && display.empty(); ++number) {
    struct stat st;
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // A lock file or a socket marks the display number as taken, so the next one is tried.
    if (stat(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0)
      continue;
    server = start({program("Xvfb"), ":" + std::to_string(number), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                   "", {}, true);
    for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    // waitpid returns 0 only while this child is still running, so a socket made by some other
    // server on the same number is not mistaken for ours.
    if (access(socket.c_str(), F_OK) == 0 && waitpid(server.pid, &status, WNOHANG) == 0)
      display = ":" + std::to_string(number);
  }
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  // CUPS_SERVER directs the job to the private scheduler instead of the system's printers.
  std::vector<std::string> env{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "CUPS_SERVER=" + cups.socket()};
  if (!std::getenv("LSAN_OPTIONS")) env.push_back("LSAN_OPTIONS=suppressions=" TALLYRA_SOURCE_DIR "/tests/lsan.supp");
  Process till = start({TALLYRA_BINARY_DIR "/pos/tallyra", "--print-layout"}, shop.path, env, false);
  ASSERT_TRUE(read_until(&till, "ready", 60000)) << till.seen;
  std::map<int, std::pair<int, int>> centre;
  std::istringstream layout(till.seen);
  std::string word;
  while (layout >> word) {
    // Each control line carries an id and four edges; edges 10 and 50 give a centre of 30. Other
    // words are skipped.
    if (word != "control") continue;
    int id, l, t, r, b;
    layout >> id >> l >> t >> r >> b;
    centre[id] = {(l + r) / 2, (t + b) / 2};
  }
  // A missing id would make the map create a centre of 0,0 and the touch would land in the corner.
  ASSERT_TRUE(centre.count(3650) && centre.count(3007) && centre.count(3008) && centre.count(3005)) << till.seen;
  auto touch = [&](int id) {
    EXPECT_EQ(xdotool(display, {"mousemove", std::to_string(centre[id].first), std::to_string(centre[id].second),
                                "click", "1"}),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the window mapped and shown
  touch(3650);  // "Barra de pan"
  touch(3007);  // "prn"
  ASSERT_TRUE(cups.wait_idle());
  // Even with the queue idle the sink may lag, so it is polled for up to five seconds. The
  // explicit length 4 keeps the zero byte in the searched text.
  for (int i = 0; i < 100 && slurp(sink).find(std::string("\x1d\x56\x42\x00", 4)) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string printed = slurp(sink);
  // Byte for byte the same ticket, but for the time of the sale.
  auto timeless = [](std::string text) {
    // "Fecha: " has 7 characters and the date with its time 13, so exactly that stretch is masked
    // and the ticket keeps its length.
    std::string::size_type at = text.find("Fecha: ");
    if (at != std::string::npos) text.replace(at + 7, 13, "DD-MM-YY HHMM");
    return text;
  };
  EXPECT_EQ(timeless(printed), timeless(expected));
  EXPECT_NE(printed.find("Tallyra Demo Shop"), std::string::npos)
      << printed << "\nregister:\n" << slurp(shop.path + "/tpregistry.log") << "\nfile:\n" << slurp(shop.path + "/ticket.txt")
      << "\ncups:\n" << slurp(cups.folder() + "/log/error_log");
  EXPECT_NE(printed.find("Atendido por: Ana"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Barra de pan          1    1,10     1,10\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("TOTAL EUR                            1,10\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find(std::string("\x1d\x56\x42\x00", 4)), std::string::npos) << "the paper cut";
  const std::string drawer("\x1b\x70\x00\x19\xfa", 5);
  EXPECT_EQ(printed.find(drawer), std::string::npos) << "prn leaves the drawer closed";

  touch(3650);
  touch(3008);  // "cta"
  ASSERT_TRUE(cups.wait_idle());
  for (int i = 0; i < 100 && slurp(sink).find(drawer) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(slurp(sink).find(drawer), std::string::npos) << "cta sends the drawer code";

  // OFF: the summary printed, then the disconnect confirmed.
  touch(3005);
  EXPECT_EQ(xdotool(display, {"key", "Return"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(xdotool(display, {"key", "Return"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  read_until(&till, "never", 15000);
  close(till.out);
  EXPECT_EQ(finish(&till, 15000), 0);
  EXPECT_EQ(slurp(shop.path + "/TPFSTAT.DAT").substr(0, 1), "0");
  // The display goes last, after the till has exited.
  kill(server.pid, SIGTERM);
  finish(&server, 10000);
  close(server.out);
}
}  // namespace
