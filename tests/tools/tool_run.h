#pragma once
// Runs the built tallyra-tool as a process, as the tools tests drive it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ToolRun {
  int status;       // exit status, -1 when the tool did not exit by itself
  std::string out;  // standard output
  std::string err;  // standard error (only with a folder)
};

// Runs the tool with the arguments (no shell) in folder ("" the current one); with a folder its
// standard error goes through the file ".stderr" there, which is removed afterwards. With
// out_path its standard output goes to that file (out stays empty), as "> out_path" would send it.
inline ToolRun run_tool(const std::vector<std::string>& arguments, const std::string& folder = "",
                        const std::string& out_path = "") {
  const std::string tool = std::string(TALLYRA_BINARY_DIR) + "/tools/tallyra-tool";
  const std::string err_path = folder.empty() ? "" : folder + "/.stderr";
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return {-1, "", ""};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (!out_path.empty() && !freopen(out_path.c_str(), "w", stdout)) _exit(122);
    if (!err_path.empty() && !freopen(err_path.c_str(), "w", stderr)) _exit(121);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(120);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string err;
  if (!err_path.empty()) {
    std::ifstream in(err_path, std::ios::binary);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(err_path.c_str());
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}

// The article file of the tools' test applications: CODE 4, NAME 10, PRICE 6 N, STOCK 5 N; keys
// CODE and NAME (records of 25 bytes).
constexpr char kToolArticleDictionary[] =
    "00**01ARTICULOS\r\n"
    "00       004 ACODE\r\n"
    "00       010 ANAME\r\n"
    "00       006 NPRICE\r\n"
    "00       005 NSTOCK\r\n"
    "31 KEY <0001004>\r\n"
    "31 KEY <0005010>\r\n";
constexpr std::size_t kToolArticleLength = 25;
