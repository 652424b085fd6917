// tallyra-gallery as a process: drawn on the headless display into a PNG, and run on a real X
// display (Xvfb, SDL backend) where xdotool clicks a numeric key and then its close box.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/win/win_fixture.h"

// Starts the gallery as a separate process and judges it from outside, by its output, its
// screenshot, its processor time and its exit status. spawn launches a program, read_until gathers
// its output in Child::seen, parse_layout turns that text into rectangles, and wait_exit collects
// the process. One test samples pixels of the screenshot at those rectangles; the other aims real
// mouse clicks at them on a private X server. Output has to be read before the layout is parsed,
// and each started child has to be waited for.
extern char** environ;

namespace {

#ifdef TALLYRA_GALLERY
constexpr const char* kGallery = TALLYRA_GALLERY;
#else
constexpr const char* kGallery = "";
#endif

// A child process with its standard output in a pipe.
struct Child {
  // Stays -1 when the process could not be started, which callers test before waiting.
  pid_t pid = -1;
  // Read end of the pipe, or -1 without one. The caller closes it.
  int out = -1;
  // Everything read so far; read_until appends and never removes, so later searches and the layout
  // parser see the whole output.
  std::string seen;
};

// Variables in extra_env, each as NAME=value, replace inherited ones of the same name. With
// pipe_out the standard output is captured and standard error stays the test's own; without it
// both are discarded.
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env, bool pipe_out) {
  Child child;
  int fds[2] = {-1, -1};
  if (pipe_out && pipe(fds) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_out) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // These pointers refer to the strings in args, which outlive the spawn call.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    // The comparison includes the equals sign, so DISPLAY=:90 replaces DISPLAY but not a longer
    // name such as DISPLAY_X.
    for (const std::string& x : extra_env)
      if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env_strings.push_back(entry);
  }
  for (const std::string& x : extra_env) env_strings.push_back(x);
  // Pointers are taken only once env_strings is complete, since a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  // After a failure the pid is not reliable, so it is set back to -1.
  if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_out) {
    // The parent must give up its copy of the write end; otherwise reading would not see the end
    // of output after the child exits.
    close(fds[1]);
    child.out = fds[0];
  }
  return child;
}

// Reads output until a line equal to line arrives (true) or the time is up.
bool read_until(Child* child, const std::string& line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The text already gathered is searched first, so a line that arrived with an earlier chunk is
  // found without another read. The added newline makes it wait until the line is complete.
  while (child->seen.find(line + "\n") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{child->out, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the deadline decides.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(child->out, buffer, sizeof buffer);
    // End of output or a read error ends the wait early, without using up the timeout.
    if (n <= 0) return child->seen.find(line + "\n") != std::string::npos;
    child->seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Waits for the child to end; its exit status, or -1 when it had to be killed.
int wait_exit(Child* child, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child->pid, &status, WNOHANG);
    // A child ended by a signal also counts as -1.
    if (done == child->pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child->pid, SIGKILL);
      // A killed child must still be waited for, or it stays behind as a zombie.
      waitpid(child->pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Rectangles of the controls the gallery printed ("control ID l t r b"), and its close box.
struct Layout {
  std::map<int, GfxRect> controls;
  // Stay -1 if the output has no close line.
  int close_x = -1, close_y = -1;
};

Layout parse_layout(const std::string& text) {
  Layout layout;
  std::istringstream in(text);
  std::string word;
  // Reads word by word and skips what it does not know. For example, "control 3600 10 20 90 60"
  // stores left 10, top 20, right 90 and bottom 60 under id 3600.
  while (in >> word) {
    if (word == "control") {
      int id;
      GfxRect r{};
      in >> id >> r.left >> r.top >> r.right >> r.bottom;
      layout.controls[id] = r;
    } else if (word == "close") {
      in >> layout.close_x >> layout.close_y;
    }
  }
  return layout;
}

// CPU time (user + system) of a process in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program name in parentheses and may itself contain blanks or
  // parentheses, so counting starts after the last closing one.
  std::size_t end = content.rfind(')');
  if (end == std::string::npos) return -1;
  // Skipping the parenthesis and the blank lands on field 3, so i matches the field numbers of the
  // proc format: 14 is user time and 15 system time.
  std::istringstream fields(content.substr(end + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

class GalleryTest : public WinTest {};

TEST_F(GalleryTest, HeadlessScreenshotShowsThePadsInTheirColours) {
  ASSERT_NE(std::strlen(kGallery), 0u);
  std::string png = screenshot_path("gallery.png");
  // A picture left by an earlier run must not pass for this one's.
  std::filesystem::remove(png);
  Child child = spawn({kGallery, "--headless", "--size", "1024x768", "--screenshot", png, "--print-layout"}, {}, true);
  ASSERT_GT(child.pid, 0);
  // The word is not expected in the output, so this reads until the gallery closes its output or a
  // minute has passed.
  read_until(&child, "never", 60000);
  close(child.out);
  ASSERT_EQ(wait_exit(&child, 60000), 0);
  Layout layout = parse_layout(child.seen);
  // Checked before the map is indexed, because indexing a missing id would silently add an empty
  // rectangle.
  ASSERT_EQ(layout.controls.count(3600), 1u) << child.seen;
  ASSERT_EQ(layout.controls.count(3008), 1u);
  ASSERT_EQ(layout.controls.count(3611), 1u);

  GfxBitmap bitmap = gfx_load_bitmap(png.c_str());
  ASSERT_NE(bitmap, 0);
  GfxSize size = gfx_bitmap_size(bitmap);
  EXPECT_EQ(size.width, 1024);
  EXPECT_EQ(size.height, 768);
  // The picture is drawn into a memory surface because pixels are read through a drawing context.
  GfxDc dc = gfx_create_memory_dc(size.width, size.height);
  gfx_draw_bitmap(dc, bitmap, GfxRect{0, 0, size.width, size.height});
  gfx_delete_bitmap(bitmap);
  struct Key {
    int id;
    GfxColour colour;
  } keys[] = {{3000, gfx_rgb(0xC0, 0xC0, 0xC0)}, {3008, gfx_rgb(0xC0, 0xC0, 0xC0)}, {3600, gfx_rgb(0xFF, 0xE0, 0xE0)},
              {3611, gfx_rgb(0xFF, 0xE0, 0xE0)}, {3650, gfx_rgb(0xE0, 0xFF, 0xE0)}};
  for (const Key& key : keys) {
    GfxRect r = layout.controls[key.id];
    // Six pixels in from the corner lies past the border but still outside the caption, so this is
    // the key's background.
    EXPECT_EQ(gfx_get_pixel(dc, r.left + 6, r.top + 6), key.colour) << key.id;
    // Counts dark pixels, those with all three channels below 110. The three pixel inset keeps the
    // border from counting as caption.
    int ink = 0;
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
      for (int x = r.left + 3; x < r.right - 3; ++x) {
        GfxColour c = gfx_get_pixel(dc, x, y);
        ink += gfx_red(c) < 110 && gfx_green(c) < 110 && gfx_blue(c) < 110;
      }
    EXPECT_GT(ink, 10) << "caption inside " << key.id;
  }
  // The numeric pad lies in the right-hand panel, below the function pad, inside the screen.
  EXPECT_GE(layout.controls[3600].left, 1024 * 65 / 100);
  EXPECT_GT(layout.controls[3600].top, layout.controls[3008].bottom);
  EXPECT_LE(layout.controls[3611].bottom, 768);
  gfx_delete_dc(dc);
}

// The size lacks its height. The gallery must end by itself with status 2; a hang would be killed
// and give -1.
TEST_F(GalleryTest, RejectsBadArguments) {
  ASSERT_NE(std::strlen(kGallery), 0u);
  Child child = spawn({kGallery, "--size", "12"}, {}, false);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(wait_exit(&child, 30000), 2);
}

// A free X display number: neither its lock file nor its socket exists.
int free_display() {
  // The number is only looked up, not reserved, so another server may still take it before the
  // caller does.
  for (int n = 90; n < 400; ++n) {
    struct stat st;
    if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0 &&
        stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
      return n;
  }
  return -1;
}

// Searches three fixed folders regardless of PATH and returns an empty string if none has an
// executable of that name.
std::string find_program(const char* name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string path = std::string(folder) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Returns the exit status of xdotool, or -1 if it did not start or ran longer than ten seconds.
int run_xdotool(const std::string& xdotool, const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> all{xdotool};
  all.insert(all.end(), args.begin(), args.end());
  Child child = spawn(all, {"DISPLAY=" + display}, false);
  return child.pid > 0 ? wait_exit(&child, 10000) : -1;
}

TEST_F(GalleryTest, RealWindowUnderXvfbTakesAClickAndClosesThroughItsCloseBox) {
  std::string xvfb = find_program("Xvfb");
  // A machine without Xvfb skips the test, but one that has Xvfb and lacks xdotool fails it.
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  std::string xdotool = find_program("xdotool");
  ASSERT_FALSE(xdotool.empty()) << "xdotool is needed with Xvfb";
  ASSERT_NE(std::strlen(kGallery), 0u);
  // Another program may take the same free number at the same moment: then the next one is tried.
  Child server;
  std::string display;
  // display is set only once a server is confirmed, which also ends the loop.
  for (int attempt = 0; attempt < 5 && display.empty(); ++attempt) {
    int number = free_display();
    ASSERT_GT(number, 0);
    std::string name = ":" + std::to_string(number);
    server = spawn({xvfb, name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, false);
    ASSERT_GT(server.pid, 0);
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    int status = 0;
    // Waits up to 250 x 20 ms, five seconds, for the socket and stops early if the server exits.
    for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i) {
      if (waitpid(server.pid, &status, WNOHANG) == server.pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The socket alone is not enough, as another server may have created it: this server must also
    // still be running. If the loop above already collected it, waitpid returns an error instead
    // of 0 and the attempt is rejected.
    if (access(socket.c_str(), F_OK) == 0 && waitpid(server.pid, &status, WNOHANG) == 0) display = name;
  }
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  // The gallery runs with the sanitizer options of the test command, leak checks included; the leaks of
  // third-party libraries (SDL's D-Bus connection) are suppressed by the test command's one file.
  std::vector<std::string> environment{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"};
  // Options already present in the environment take precedence; the suppressions are added only
  // when there are none.
  if (!std::getenv("LSAN_OPTIONS")) environment.push_back("LSAN_OPTIONS=suppressions=" TALLYRA_SOURCE_DIR "/tests/lsan.supp");
  Child gallery = spawn({kGallery, "--print-layout"}, environment, true);
  ASSERT_GT(gallery.pid, 0);
  bool ready = read_until(&gallery, "ready", 60000);
  // Failures from here on do not end the test, so the gallery and the server are still shut down
  // below.
  EXPECT_TRUE(ready) << gallery.seen;
  Layout layout = parse_layout(gallery.seen);
  if (ready && layout.controls.count(3600)) {
    // Idle: waiting for input costs (almost) no processor time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long before = cpu_ticks(gallery.pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long after = cpu_ticks(gallery.pid);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Ticks become seconds, then a share of the measured time. At 100 ticks a second, 2 ticks in 3
    // seconds are 0.0067 and pass, while 3 ticks reach the limit of 0.01 and fail.
    double share = (after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("gallery idle cost: %.3f%% of one core over %.1f s\n", share * 100, seconds);
    EXPECT_LT(share, 0.01);

    GfxRect seven = layout.controls[3600];
    // Clicks the centre of the key, using the coordinates the gallery printed.
    int x = (seven.left + seven.right) / 2, y = (seven.top + seven.bottom) / 2;
    EXPECT_EQ(run_xdotool(xdotool, display, {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    // Gives the gallery time to handle the key before the close box is clicked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(run_xdotool(xdotool, display,
                          {"mousemove", std::to_string(layout.close_x), std::to_string(layout.close_y), "click", "1"}),
              0);
  }
  // Collects the remaining output until the gallery ends, since the edit line checked below may
  // arrive only now.
  read_until(&gallery, "never", 15000);
  close(gallery.out);
  EXPECT_EQ(wait_exit(&gallery, 15000), 0) << "the close box ends the gallery";
  EXPECT_NE(gallery.seen.find("edit=7\n"), std::string::npos) << gallery.seen;
  // The server is stopped last, because a gallery that lost its display could not end normally.
  kill(server.pid, SIGTERM);
  wait_exit(&server, 10000);
}

}  // namespace
