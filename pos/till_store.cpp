// Owns the run's own name (random, drawn on first use) and the count of tickets numbered in this
// run: a ticket's token is the pair, unique across tills and runs, also after a closing has
// started the numbers again at 1 (a token of the number alone would find the first ticket of the
// new period "stored" and drop it). A till killed before the server's commit stored nothing of
// the ticket; one killed after it lost nothing.
#include "pos/till_store.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/data/data_fence.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/document_save.h"
#include "runtime/data/record_buffer.h"

namespace {
std::string g_run;
std::uint64_t g_count = 0;

struct TicketUnit {
  DocumentSave* save;
  std::uint16_t file;
  std::vector<char> kept;  // both record buffers of the ticket file before the first try
  bool ran;
  bool fenced;  // a closing on another till held the fence: nothing was stored
};

std::string text_copy(StringValue text) { return string_value_code(text) ? std::string() : std::string(sv_view(text)); }

// One try of the save. A try again (after a lost connection) starts from the record buffers as
// they were: the server undid everything of the try before, but the buffers hold what it left.
ResultCode save_unit(void* context) {
  TicketUnit* unit = static_cast<TicketUnit*>(context);
  char* bytes = record_buffer_bytes(unit->file);
  if (unit->ran && bytes && !unit->kept.empty()) std::memcpy(bytes, unit->kept.data(), unit->kept.size());
  unit->ran = true;
  // A closing under way on another till: the ticket waits on screen until it has ended (stored
  // now it would be deleted with the tickets that closing counted, counted in none of them).
  ResultCode code = data_fence_shared();
  if (code == kFenceHeld) unit->fenced = true;
  return code ? code : save_document(unit->save);
}
}  // namespace

std::string new_ticket_token() {
  if (g_run.empty()) {
    std::random_device device;
    char text[40];
    std::snprintf(text, sizeof text, "till-%08x%08x", static_cast<unsigned>(device()), static_cast<unsigned>(device()));
    g_run = text;
  }
  std::string token = g_run;
  token += ':';
  token += std::to_string(++g_count);
  return token;
}

ResultCode store_ticket(DocumentSave* save, const std::string& token, bool* fenced) {
  *fenced = false;
  if (!data_store_on_server()) return save_document(save);
  // The option text lives in the environment store, whose entries move when it is written (an
  // error detail of the try that failed): every try reads the same copy.
  const std::string options = text_copy(save->options), selector = text_copy(save->selector);
  DocumentSave copy = *save;
  copy.options = StringValue{options.data(), static_cast<std::uint16_t>(options.size())};
  copy.selector = StringValue{selector.data(), static_cast<std::uint16_t>(selector.size())};
  TicketUnit unit{&copy, data_file_resolve(save->header_file), {}, false, false};
  const char* bytes = record_buffer_bytes(unit.file);
  if (bytes) unit.kept.assign(bytes, bytes + 2u * record_length(unit.file));
  StringValue name{token.data(), static_cast<std::uint16_t>(token.size())};
  const ResultCode code = data_unit_run(name, save_unit, &unit);
  *fenced = code == kFenceHeld && unit.fenced;
  return code;
}
