// Raw jobs: our bytes go to a CUPS queue unchanged, in the raw format. A job
// owns its own connection to the server, held from start to finish, so two
// jobs may be open at once. The table holds at most kMaxJobs; an unfinished
// job is cancelled on the server when it is cancelled or reset here, so a
// crash of the caller's document leaves no half job printing.
#include <cups/cups.h>

#include <array>

#include "platform/print/print.h"
#include "platform/print/cups_library.h"
#include "platform/print/print_internal.h"
#include "platform/text/encoding.h"

namespace {

constexpr std::size_t kMaxJobs = 8;

struct RawJob {
  bool used = false;
  http_t* http = nullptr;
  int id = 0;
  std::string destination;  // UTF-8
  bool failed = false;      // a write failed: the job is cancelled at finish
};

std::array<RawJob, kMaxJobs + 1> jobs;  // slot 0 unused

RawJob* job_of(PrintJob job) {
  if (job == 0 || job > kMaxJobs || !jobs[job].used) return nullptr;
  return &jobs[job];
}

http_t* connect_server() {
  return cups_library()->httpConnect2(cups_library()->cupsServer(), cups_library()->ippPort(), nullptr, AF_UNSPEC, cups_library()->cupsEncryption(), 1, 10000, nullptr);
}

void release(RawJob* j, bool cancel) {
  // The connection may be in the middle of a request: close it before asking for the cancel.
  if (j->http) cups_library()->httpClose(j->http);
  if (cancel && j->id > 0) cups_library()->cupsCancelJob2(CUPS_HTTP_DEFAULT, j->destination.c_str(), j->id, 0);
  *j = RawJob{};
}

}  // namespace

PrintCode print_raw_start(std::string_view destination, std::string_view document_name, PrintJob* job) {
  if (!cups_library()) return print_code::refused;  // no printing library: nothing can be printed
  if (!job) return print_code::invalid;
  *job = 0;
  std::string name;
  if (PrintCode code = print_resolve_destination(destination, &name)) return code;
  PrintJob slot = 0;
  for (PrintJob i = 1; i <= kMaxJobs; ++i)
    if (!jobs[i].used) {
      slot = i;
      break;
    }
  if (!slot) return print_code::busy;
  http_t* http = connect_server();
  if (!http) return print_code::refused;
  std::string title = text_cp1252_to_utf8_string(document_name);
  if (title.empty()) title = "document";
  int id = cups_library()->cupsCreateJob(http, name.c_str(), title.c_str(), 0, nullptr);
  if (id <= 0) {
    cups_library()->httpClose(http);
    return print_code::refused;
  }
  RawJob& j = jobs[slot];
  j.used = true;
  j.http = http;
  j.id = id;
  j.destination = name;
  if (cups_library()->cupsStartDocument(http, name.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    release(&j, true);
    return print_code::refused;
  }
  *job = slot;
  return print_code::ok;
}

PrintCode print_raw_write(PrintJob job, const char* bytes, std::size_t length) {
  RawJob* j = job_of(job);
  if (!j || (!bytes && length)) return print_code::invalid;
  if (j->failed) return print_code::io;
  while (length > 0) {
    std::size_t part = length > 65536 ? 65536 : length;
    if (cups_library()->cupsWriteRequestData(j->http, bytes, part) != HTTP_STATUS_CONTINUE) {
      j->failed = true;
      return print_code::io;
    }
    bytes += part;
    length -= part;
  }
  return print_code::ok;
}

PrintCode print_raw_finish(PrintJob job) {
  RawJob* j = job_of(job);
  if (!j) return print_code::invalid;
  if (j->failed) {
    release(j, true);
    return print_code::io;
  }
  ipp_status_t status = cups_library()->cupsFinishDocument(j->http, j->destination.c_str());
  bool done = status <= IPP_STATUS_OK_EVENTS_COMPLETE;
  release(j, !done);
  return done ? print_code::ok : print_code::refused;
}

void print_raw_cancel(PrintJob job) {
  if (RawJob* j = job_of(job)) release(j, true);
}

void print_reset() {
  for (PrintJob i = 1; i <= kMaxJobs; ++i)
    if (jobs[i].used) release(&jobs[i], true);
  print_graphics_reset();
}
