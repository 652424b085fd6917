// The PDF device kind's hooks and the page background look-up of PDF output.
#include "runtime/output/pdf_hooks.h"

#include <string>
#include <string_view>

#include "runtime/core/last_error.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/path_files.h"

namespace {

// Refuses PDF output through two hooks that share one error helper, and looks up a background
// image for a template. The look-up builds two exact file names and tries them across the document
// folders, then lists pdf_*.png folder by folder and compares the names with at-signs as
// wildcards. The first hit is stored in the environment and ends the search. Without a hit nothing
// is written, so an entry from an earlier look-up stays.
constexpr std::uint16_t kOriginDevices = 21;  // "Devices"
constexpr std::uint16_t kBackgroundEntry = 3;  // (9, 3) the page background image

ResultCode removed(const char* hook) {
  report_error(rc::feature_removed, sv(hook), 0);
  return record_error(1, kOriginDevices, rc::feature_removed, rc::feature_removed);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A file name in which each "@" stands for any one character, against the wanted name (without case).
bool at_sign_match(std::string_view name, std::string_view wanted) {
  // An at-sign stands for exactly one character, so names of different length cannot fit:
  // pdf_ab@.png fits pdf_abc.png but not pdf_ab.png.
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] != '@' && lower(name[i]) != lower(wanted[i])) return false;
  return true;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Stores the found path; 0.
ResultCode found(StringValue path) {
  ResultCode code = env_write(env::misc, kBackgroundEntry, path);
  return code ? code : 0;
}

}  // namespace

ResultCode Pdf_DevInit(StringValue) { return removed("Pdf_DevInit"); }

ResultCode Pdf_DevPrint(StringValue) { return removed("Pdf_DevPrint"); }

ResultCode find_pdf_background(StringValue template_name) {
  if (string_value_code(template_name) != 0) return rc::nothing;
  StackMark mark = work_stack_mark();
  std::string_view name = sv_view(template_name);
  std::size_t slash = name.find_last_of("\\/:");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  // Only the last extension goes: C:\forms\letter.v2.txt leaves letter.v2.
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  // The database name: the second comma-separated part of the database setting, quotes removed.
  std::string_view database = sv_view(env_read(env::settings, env::database));
  std::string prefix;
  std::size_t comma = database.find(',');
  if (comma != std::string_view::npos) {
    // Without a second comma the inner find gives npos and substr takes the rest of the setting.
    // Quotes go after the trimming, so blanks inside them stay.
    for (char c : trimmed(database.substr(comma + 1, database.find(',', comma + 1) - comma - 1)))
      if (c != '"' && c != '\'') prefix.push_back(c);
  }
  StringValue folders = env_read(env::settings, env::docpath);
  // The search loops release the work stack and then read the list again, so it is held in a
  // string of its own.
  std::string folder_list(sv_view(folders));
  std::string candidates[2] = {
      "pdf_" + prefix + (!prefix.empty() && !base.empty() ? "_" : "") + base + ".png",
      "pdf_" + base + ".png",
  };
  for (const std::string& candidate : candidates) {
    StringValue path = find_in_folders(sv(folder_list), sv(candidate));
    if (string_value_code(path) == 0 && path.length) {
      // The path is stored before the release, because it may lie in the part of the work stack
      // that is given back.
      ResultCode code = found(path);
      work_stack_release(mark);
      return code;
    }
    work_stack_release(mark);
  }
  // Any "pdf_*.png" whose at-signs fit the wanted name.
  const std::string& wanted = candidates[1];
  std::string_view list = folder_list;
  while (true) {
    std::size_t next = list.find(',');
    std::string folder = trimmed(list.substr(0, next));
    if (!folder.empty()) {
      std::string pattern = folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + "pdf_*.png";
      StringValue names = find_files(sv(pattern));
      std::string_view all = sv_view(names);
      while (!all.empty()) {
        // The names come in one text, separated by NUL characters; the last one needs none.
        std::size_t end = all.find('\0');
        std::string_view entry = all.substr(0, end);
        if (at_sign_match(entry, wanted)) {
          // Cuts off the nine characters of pdf_*.png and keeps the folder with its separator:
          // C:\docs\pdf_*.png and the entry pdf_a@.png give C:\docs\pdf_a@.png.
          std::string path = pattern.substr(0, pattern.size() - 9) + std::string(entry);
          ResultCode code = found(sv(path));
          work_stack_release(mark);
          return code;
        }
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
      }
      work_stack_release(mark);
    }
    if (next == std::string_view::npos) break;
    list.remove_prefix(next + 1);
  }
  return rc::nothing;
}
