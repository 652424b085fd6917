// The power-cut simulation of platform/fs (test mode).
//
// What it owns: the log of operations below one folder, the folder's files as they were when
// recording began, the live map from names to file identities (so that a write through a stream
// opened before a rename still lands on its file), the streams it handed out and the descriptors
// opened below the folder.
//
// Invariants:
// 1. While recording, every stream that platform/fs opens below the folder is one of ours, so no
//    write reaches such a file without being logged; descriptors are only logged for their syncs.
// 2. A file identity is given once, when a name first appears (the starting files, a creation);
//    a rename moves it, a delete drops the name.
// 3. Replaying the first n operations from the starting files is deterministic, so any cut point
//    can be produced again from the one log, with any seed.
// A crash of the test itself loses the log only; the real files are those the program wrote.
#include "platform/fs/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr std::uint64_t kSector = 512;

enum class OpKind { create, empty, write, sync, rename, remove, folder_sync };

struct Operation {
  OpKind kind;
  std::uint32_t file = 0;
  std::string path;  // create, rename (old name), remove, folder_sync
  std::string path2; // rename (new name)
  std::uint64_t offset = 0;
  std::string bytes;  // write
};

// A stream of ours: its descriptor, its position and whether every write goes to the end.
struct LoggedStream {
  int fd;
  std::uint32_t file;
  std::uint64_t position;
  bool append;
};

bool g_recording = false;
bool g_have_log = false;
std::string g_root;                                   // absolute, no trailing "/"
std::map<std::string, std::string> g_start;           // path -> bytes when recording began
std::vector<std::string> g_start_order;               // identities 0..k-1 in this order
std::vector<Operation> g_log;
std::map<std::string, std::uint32_t> g_live_names;    // path -> identity, as the program sees it
std::uint32_t g_next_file = 0;
std::map<int, std::uint32_t> g_fds;                   // descriptor -> identity
std::map<FILE*, LoggedStream*> g_streams;

std::string absolute_of(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!::getcwd(here, sizeof here)) return path;
  std::string base = here;
  std::string rest = path;
  while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  return rest == "." ? base : base + "/" + rest;
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool below_root(const std::string& absolute) {
  return g_recording && absolute.size() > g_root.size() + 1 && absolute.compare(0, g_root.size(), g_root) == 0 &&
         absolute[g_root.size()] == '/';
}

void log(Operation op) { g_log.push_back(std::move(op)); }

// The identity of a name, made (and logged as a creation) when the name is new or created says so.
std::uint32_t identity_of(const std::string& path, bool created) {
  auto found = g_live_names.find(path);
  if (found != g_live_names.end() && !created) return found->second;
  std::uint32_t file = g_next_file++;
  g_live_names[path] = file;
  log(Operation{OpKind::create, file, path, "", 0, ""});
  return file;
}

std::uint64_t size_of_fd(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

ssize_t stream_read(void* cookie, char* buffer, size_t size) {
  LoggedStream* s = static_cast<LoggedStream*>(cookie);
  ssize_t got = ::pread(s->fd, buffer, size, static_cast<off_t>(s->position));
  if (got > 0) s->position += static_cast<std::uint64_t>(got);
  return got;
}

ssize_t stream_write(void* cookie, const char* buffer, size_t size) {
  LoggedStream* s = static_cast<LoggedStream*>(cookie);
  if (s->append) s->position = size_of_fd(s->fd);
  ssize_t put = ::pwrite(s->fd, buffer, size, static_cast<off_t>(s->position));
  if (put <= 0) return put < 0 ? -1 : 0;
  if (g_recording) log(Operation{OpKind::write, s->file, "", "", s->position, std::string(buffer, static_cast<std::size_t>(put))});
  s->position += static_cast<std::uint64_t>(put);
  return put;
}

int stream_seek(void* cookie, off64_t* offset, int whence) {
  LoggedStream* s = static_cast<LoggedStream*>(cookie);
  std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<std::int64_t>(s->position)
                                                                  : static_cast<std::int64_t>(size_of_fd(s->fd));
  std::int64_t target = base + *offset;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  s->position = static_cast<std::uint64_t>(target);
  *offset = target;
  return 0;
}

int stream_close(void* cookie) {
  LoggedStream* s = static_cast<LoggedStream*>(cookie);
  g_fds.erase(s->fd);
  int result = ::close(s->fd);
  for (auto it = g_streams.begin(); it != g_streams.end(); ++it)
    if (it->second == s) {
      g_streams.erase(it);
      break;
    }
  delete s;
  return result;
}

// --- Replay.

struct SimFile {
  std::string durable;           // what the disk holds for sure
  std::string current;           // what the program last wrote
  std::set<std::uint64_t> dirty; // sectors written since the last sync
  std::uint64_t shortest = 0;    // the shortest length since the last sync
};

void replay_write(SimFile* f, std::uint64_t offset, const std::string& bytes) {
  if (f->current.size() < offset + bytes.size()) f->current.resize(offset + bytes.size(), '\0');
  std::memcpy(f->current.data() + offset, bytes.data(), bytes.size());
  for (std::uint64_t s = offset / kSector; s <= (offset + bytes.size() - 1) / kSector; ++s) f->dirty.insert(s);
}

std::string after_cut(const SimFile& f, std::mt19937& random) {
  std::string out = f.durable;
  if (f.shortest < out.size() && random() % 2) out.resize(f.shortest);
  for (std::uint64_t s : f.dirty) {
    unsigned choice = random() % 3;  // 0 dropped, 1 kept, 2 torn
    if (choice == 0) continue;
    std::uint64_t begin = s * kSector;
    std::uint64_t end = std::min<std::uint64_t>(begin + (choice == 2 ? kSector / 2 : kSector), f.current.size());
    if (begin >= end) continue;
    if (out.size() < end) out.resize(end, '\0');
    std::memcpy(out.data() + begin, f.current.data() + begin, end - begin);
  }
  return out;
}

bool read_whole(const std::filesystem::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

FsCode fs_power_cut_record(std::string_view os_folder) {
  fs_power_cut_forget();
  std::string root = absolute_of(std::string(os_folder));
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(root, error), end;
  if (error) return fs_code::invalid;
  for (; it != end; it.increment(error)) {
    if (error) return fs_code::invalid;
    if (!it->is_regular_file(error)) continue;
    std::string bytes;
    if (!read_whole(it->path(), &bytes)) return fs_code::invalid;
    std::string path = it->path().string();
    g_start[path] = bytes;
    g_start_order.push_back(path);
    g_live_names[path] = g_next_file++;
  }
  g_root = root;
  g_recording = true;
  g_have_log = true;
  return fs_code::ok;
}

void fs_power_cut_stop() { g_recording = false; }

std::uint32_t fs_power_cut_operations() { return static_cast<std::uint32_t>(g_log.size()); }

void fs_power_cut_forget() {
  g_recording = false;
  g_have_log = false;
  g_root.clear();
  g_start.clear();
  g_start_order.clear();
  g_log.clear();
  g_live_names.clear();
  g_next_file = 0;
  g_fds.clear();
  // Streams still open keep working; they are no longer logged.
}

FsCode fs_power_cut_apply(std::uint32_t operations, std::uint32_t seed) {
  if (!g_have_log || g_recording) return fs_code::invalid;
  std::vector<SimFile> files(g_next_file);
  std::map<std::string, std::uint32_t> names, durable;
  for (std::uint32_t id = 0; id < g_start_order.size(); ++id) {
    const std::string& path = g_start_order[id];
    files[id].durable = files[id].current = g_start[path];
    files[id].shortest = files[id].current.size();
    names[path] = durable[path] = id;
  }
  std::uint32_t count = std::min<std::uint32_t>(operations, static_cast<std::uint32_t>(g_log.size()));
  for (std::uint32_t i = 0; i < count; ++i) {
    const Operation& op = g_log[i];
    SimFile& f = files[op.file];
    switch (op.kind) {
      case OpKind::create:
        f = SimFile{};
        names[op.path] = durable[op.path] = op.file;
        break;
      case OpKind::empty:
        f.current.clear();
        f.shortest = 0;
        break;
      case OpKind::write:
        if (!op.bytes.empty()) replay_write(&f, op.offset, op.bytes);
        break;
      case OpKind::sync:
        f.durable = f.current;
        f.dirty.clear();
        f.shortest = f.current.size();
        break;
      case OpKind::rename: {
        auto found = names.find(op.path);
        if (found == names.end()) break;
        std::uint32_t id = found->second;
        names.erase(found);
        names[op.path2] = id;
        break;
      }
      case OpKind::remove:
        names.erase(op.path);
        break;
      case OpKind::folder_sync: {
        std::set<std::string> paths;
        for (const auto& entry : names) paths.insert(entry.first);
        for (const auto& entry : durable) paths.insert(entry.first);
        for (const std::string& path : paths) {
          if (parent_of(path) != op.path) continue;
          auto live = names.find(path);
          if (live != names.end())
            durable[path] = live->second;
          else
            durable.erase(path);
        }
        break;
      }
    }
  }
  // The folder is emptied and written again as the disk would show it.
  std::error_code error;
  for (std::filesystem::directory_iterator it(g_root, error), end; !error && it != end; it.increment(error))
    std::filesystem::remove_all(it->path(), error);
  if (error) return fs_code::io;
  std::mt19937 random(seed);
  std::map<std::uint32_t, std::string> resolved;
  for (const auto& [path, id] : durable) {
    auto done = resolved.find(id);
    if (done == resolved.end()) done = resolved.emplace(id, after_cut(files[id], random)).first;
    std::filesystem::create_directories(parent_of(path), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(done->second.data(), static_cast<std::streamsize>(done->second.size()));
    if (!out) return fs_code::io;
  }
  return fs_code::ok;
}

bool fs_power_cut_watching(const std::string& os_path) { return below_root(absolute_of(os_path)); }

FILE* fs_power_cut_stream(FILE* real, const std::string& os_path, const char* mode, bool created) {
  if (!real) return real;
  std::string path = absolute_of(os_path);
  if (!below_root(path)) return real;
  std::uint32_t file = identity_of(path, created);
  if (!created && mode[0] == 'w') log(Operation{OpKind::empty, file, "", "", 0, ""});
  int fd = ::dup(::fileno(real));
  if (fd < 0) return real;
  g_fds.erase(::fileno(real));
  std::fclose(real);
  LoggedStream* s = new LoggedStream{fd, file, 0, mode[0] == 'a'};
  cookie_io_functions_t functions{stream_read, stream_write, stream_seek, stream_close};
  FILE* stream = ::fopencookie(s, mode, functions);
  if (!stream) {
    ::close(fd);
    delete s;
    return nullptr;
  }
  g_streams[stream] = s;
  g_fds[fd] = file;
  return stream;
}

int fs_power_cut_stream_fd(FILE* stream) {
  auto found = g_streams.find(stream);
  return found == g_streams.end() ? -1 : found->second->fd;
}

void fs_power_cut_opened_fd(int fd, const std::string& os_path, bool created) {
  std::string path = absolute_of(os_path);
  if (fd < 0 || !below_root(path)) return;
  g_fds[fd] = identity_of(path, created);
}

void fs_power_cut_emptied_fd(int fd) {
  auto found = g_fds.find(fd);
  if (g_recording && found != g_fds.end()) log(Operation{OpKind::empty, found->second, "", "", 0, ""});
}

void fs_power_cut_closed_fd(int fd) { g_fds.erase(fd); }

void fs_power_cut_sync_fd(int fd) {
  auto found = g_fds.find(fd);
  if (g_recording && found != g_fds.end()) log(Operation{OpKind::sync, found->second, "", "", 0, ""});
}

void fs_power_cut_renamed(const std::string& os_old, const std::string& os_new) {
  std::string old_path = absolute_of(os_old), new_path = absolute_of(os_new);
  if (!below_root(old_path) && !below_root(new_path)) return;
  auto found = g_live_names.find(old_path);
  std::uint32_t file = found != g_live_names.end() ? found->second : identity_of(old_path, false);
  g_live_names.erase(old_path);
  g_live_names[new_path] = file;
  log(Operation{OpKind::rename, file, old_path, new_path, 0, ""});
}

void fs_power_cut_deleted(const std::string& os_path) {
  std::string path = absolute_of(os_path);
  if (!below_root(path)) return;
  g_live_names.erase(path);
  log(Operation{OpKind::remove, 0, path, "", 0, ""});
}

void fs_power_cut_folder_synced(const std::string& os_folder) {
  std::string folder = absolute_of(os_folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!g_recording || (folder != g_root && !below_root(folder))) return;
  log(Operation{OpKind::folder_sync, 0, folder, "", 0, ""});
}
