#pragma once
// PtyPair: a pseudo-terminal pair standing in for a serial line. The program
// opens the follower side (path()) as its port; the test plays the printer or
// scanner on the leader side. The pair ends with the object.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

struct PtyPair {
  int leader = -1;
  std::string follower;

  PtyPair() {
    leader = posix_openpt(O_RDWR | O_NOCTTY);
    if (leader < 0) return;
    if (grantpt(leader) != 0 || unlockpt(leader) != 0) return;
    const char* name = ptsname(leader);
    if (name) follower = name;
    // The leader side passes bytes through unchanged, as a line does.
    termios t{};
    if (tcgetattr(leader, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(leader, TCSANOW, &t);
    }
  }
  ~PtyPair() {
    if (leader >= 0) close(leader);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return leader >= 0 && !follower.empty(); }
  const std::string& path() const { return follower; }

  // Sends bytes as the device on the line would.
  bool send(const std::string& bytes) const {
    return ::write(leader, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Reads what the program sent until want bytes have come or timeout_ms passed.
  std::string receive(std::size_t want, int timeout_ms = 2000) const {
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out.size() < want) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (left <= 0) break;
      pollfd p{leader, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) break;
      char buffer[4096];
      ssize_t n = ::read(leader, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};
