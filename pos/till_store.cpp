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

#include "runtime/core/number_text.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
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
  TicketNumber* number;
};

std::string text_copy(StringValue text) { return string_value_code(text) ? std::string() : std::string(sv_view(text)); }

std::string key_copy(std::uint16_t file) {
  StackMark mark = work_stack_mark();
  std::string text = text_copy(text_trim(read_field(file, 1, record_half::working), trim::both));
  work_stack_release(mark);
  return text;
}

// With the fence held: a number taken in a period that has ended since (a closing committed
// between the take and this save) is taken again in the current one, as the last number plus one.
ResultCode number_in_period(TicketUnit* unit) {
  TicketNumber* n = unit->number;
  if (!n || n->taken.empty()) return 0;
  std::int64_t period = 0;
  if (ResultCode code = data_number_period(unit->file, &period)) return code;
  if (period == n->period) return 0;
  const ResultCode status = data_file_move(unit->file, move_code::last);
  if (status >= 128) return status;
  std::int64_t last = 0;
  if (status == data_status::found) {
    StackMark mark = work_stack_mark();
    last = text_to_int64(text_trim(read_field(unit->file, 1, record_half::working), trim::both));
    work_stack_release(mark);
  }
  std::int64_t next = last + 1;
  if (ResultCode code = data_number_take(unit->file, last, &next)) return code;
  if (ResultCode code = clear_record(unit->file, 0)) return code;
  StackMark mark = work_stack_mark();
  ResultCode code = write_field(unit->file, 1, integer_to_text(static_cast<std::int32_t>(next), 10));
  work_stack_release(mark);
  return code;
}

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
  if (!code) code = number_in_period(unit);
  if (!code && unit->number) unit->number->stored = key_copy(unit->file);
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

ResultCode store_ticket(DocumentSave* save, const std::string& token, TicketNumber* number, bool* fenced) {
  *fenced = false;
  if (!data_store_on_server()) {
    number->stored = key_copy(data_file_resolve(save->header_file));
    return save_document(save);
  }
  // The option text lives in the environment store, whose entries move when it is written (an
  // error detail of the try that failed): every try reads the same copy.
  const std::string options = text_copy(save->options), selector = text_copy(save->selector);
  DocumentSave copy = *save;
  copy.options = StringValue{options.data(), static_cast<std::uint16_t>(options.size())};
  copy.selector = StringValue{selector.data(), static_cast<std::uint16_t>(selector.size())};
  TicketUnit unit{&copy, data_file_resolve(save->header_file), {}, false, false, number};
  const char* bytes = record_buffer_bytes(unit.file);
  if (bytes) unit.kept.assign(bytes, bytes + 2u * record_length(unit.file));
  StringValue name{token.data(), static_cast<std::uint16_t>(token.size())};
  const ResultCode code = data_unit_run(name, save_unit, &unit);
  *fenced = code == kFenceHeld && unit.fenced;
  return code;
}
