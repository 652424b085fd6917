#pragma once
// Sets up a child process that holds a lock file, as a running till or importer holds one, until killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fs/lock_files.h"

// Forks the holder of the lock file at path (an OS path); its pid once the lock is made, or -1.
inline pid_t lock_holder_start(const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    int fd = -1;
    const char ok = fs_lock_create(path, &fd) == fs_code::ok ? '1' : '0';
    if (::write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = '0';
  if (::read(ready[0], &ok, 1) != 1) ok = '0';
  close(ready[0]);
  return ok == '1' ? child : -1;
}

// Kills the holder and waits for its end (its lock file stays behind, stale).
inline void lock_holder_kill(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}
