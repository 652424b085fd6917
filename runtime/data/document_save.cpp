#include "runtime/data/document_save.h"

#include <cstring>

#include "platform/fs/file_system.h"
#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/option_scan.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/data_file_backend.h"
#include "runtime/data/data_store.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/document_lines.h"
#include "runtime/data/line_grid.h"
#include "runtime/data/program_params.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/placeholder_expand.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/startup/error_detail.h"

namespace {

bool is_set(StringValue value) { return value.pointer != nullptr && text_trim(value, trim::both).length != 0; }

StringValue text_or_empty(StringValue value) { return value.pointer ? value : StringValue{"", 0}; }

// Pushes the option named «WRITECABn$» (n's last digit) of the options, placeholders expanded;
// the empty text when there is none.
StringValue pass_option(StringValue options, std::uint16_t pass) {
  StackMark mark = work_stack_mark();
  char name[] = "WRITECAB0$";
  name[8] = static_cast<char>('0' + pass % 10);
  if (options.length == 0 || option_push(options, sv(name)) != 0) {
    work_stack_release(mark);
    return StringValue{"", 0};
  }
  StringValue value = work_stack_top();
  if (text_trim(value, trim::both).length == 0) return work_stack_return(mark, StringValue{"", 0});
  return work_stack_return(mark, expand_placeholders(value, expand_flag::template_list, StringValue{"", 0}));
}

// A copy of a file's two record buffers on the work stack (an empty text when it has none).
StringValue keep_buffers(std::uint16_t file) {
  StringValue both = record_buffer(file, record_half::both);
  if (both.pointer == nullptr) return StringValue{"", 0};
  if (work_stack_push(both) != 0) return string_value_error(rc::out_of_memory);
  return work_stack_top();
}

// A copy of text on the work stack (an error text counts as empty); a null text when it does not fit.
StringValue keep_text(StringValue text) {
  if (work_stack_push(string_value_code(text) ? StringValue{"", 0} : text) != 0) return StringValue{nullptr, 0};
  return work_stack_top();
}

void restore_buffers(std::uint16_t file, StringValue kept) {
  char* bytes = record_buffer_bytes(file);
  if (bytes && kept.pointer && kept.length == 2 * record_length(file)) std::memcpy(bytes, kept.pointer, kept.length);
}

ResultCode sync_failure(StringValue path) {
  record_error(1, origin::data_file, rc::write_error, rc::write_error);
  return report_error(rc::write_error, path, 0);
}

}  // namespace

ResultCode data_file_sync(std::uint16_t file) {
  DataFileControl* cb = data_file_control(file);
  if (!cb || !cb->is_open) return 0;
  if (data_file_backend()) return 0;  // the server has it once the unit is committed
  ResultCode code = data_file_flush_index(file);
  if (result_is_error(code)) return code;
  if (cb->open_flags & open_flag::read_only) return 0;
  int fd = -1;
  if (fs_open_fd(cb->data_path, fs_open::read, &fd) != fs_code::ok) return sync_failure(sv(cb->data_path));
  FsCode synced = fs_sync_fd(fd);
  fs_close_fd(fd);
  if (synced != fs_code::ok) return sync_failure(sv(cb->data_path));
  return 0;
}

ResultCode store_document_headers(const DocumentSave* given) {
  StackMark mark = work_stack_mark();
  // The passes run statements that may grow the environment store, where the texts may lie.
  DocumentSave kept = *given;
  kept.options = keep_text(text_or_empty(given->options));
  kept.selector = keep_text(given->selector);
  kept.check = keep_text(given->check);
  if (!kept.options.pointer || !kept.selector.pointer || !kept.check.pointer) {
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  const DocumentSave* save = &kept;
  StringValue options = kept.options;
  StringValue initial{"", 0};
  StringValue continuation{"", 0};
  StringValue step{"", 0};
  StringValue pass_statement{"", 0};
  std::int32_t count = 1;
  StringValue cab0 = parameter_value(param::writecab0, 0, options);
  if (is_set(cab0)) {
    initial = cab0;
    StringValue numcab = parameter_value(param::numcab, 0, options);
    std::int16_t n = is_set(numcab) ? expression_integer(numcab) : 0;
    count = n <= 0 ? 1 : n;
  } else {
    StringValue cabs = parameter_value(param::writecabs, 0, options);
    if (!is_set(cabs)) {
      work_stack_release(mark);
      return 0;
    }
    initial = list_item(cabs, ',', 1);
    continuation = text_trim(list_item(cabs, ',', 2), trim::both);
    step = list_item(cabs, ',', 3);
    pass_statement = text_trim(list_item(cabs, ',', 4), trim::both);
  }

  StackMark evaluation = work_stack_mark();
  ResultCode current = expression_evaluate(initial);
  work_stack_release(evaluation);
  std::uint16_t header = data_file_resolve(save->header_file);
  std::uint16_t number_field = header ? field_number_by_name(header, sv(kLineNumberField)) : 0xFFFF;
  if (!result_is_error(current) && number_field != 0xFFFF) {
    ResultCode code = write_field(header, number_field, StringValue{"", 0});
    if (code != 0) current = code;
  }
  std::uint16_t stored = 0;
  for (std::uint16_t n = 1; !result_is_error(current); ++n) {
    if (n > count) {
      if (continuation.length == 0 || expression_condition(continuation) != 1) break;
    }
    state_word_set(sysvar::hnum, static_cast<std::int16_t>(n));
    StackMark pass_mark = work_stack_mark();
    StringValue text = pass_statement;
    if (text.length == 0) text = pass_option(options, n);
    if (text.pointer == nullptr) {
      current = string_value_code(text);
      break;
    }
    if (text.length == 0) text = initial;
    current = expression_condition(text);
    work_stack_release(pass_mark);
    if (result_is_error(current)) break;
    if (current == 1 || (n == count && stored == 0)) {
      current = store_record_with_updates(store_flag::insert, header, save->selector, save->check);
      if (!result_is_error(current)) {
        ++stored;
        if (step.length != 0) {
          current = expression_evaluate(step);
          work_stack_release(pass_mark);
        }
      }
    }
    if (n == 0xFFFF) break;
  }
  work_stack_release(mark);
  return result_is_error(current) ? current : 0;
}

namespace {

struct SaveUnit {
  const DocumentSave* save;
  std::uint16_t header;
  std::uint16_t lines;
  StringValue start_header;  // both buffers of each file as they were before the first run
  StringValue start_lines;
  bool ran;
  ResultCode code;  // the steps' own result (a status below 128 ends them too)
};

// Old lines out, headers and lines in. A run again (after a lost connection) starts from the
// buffers as they were: the server undid everything of the run before.
ResultCode save_steps(void* context) {
  SaveUnit* unit = static_cast<SaveUnit*>(context);
  const DocumentSave* save = unit->save;
  if (unit->ran) {
    restore_buffers(unit->header, unit->start_header);
    if (unit->lines != unit->header) restore_buffers(unit->lines, unit->start_lines);
  }
  unit->ran = true;
  StackMark mark = work_stack_mark();
  StringValue options = text_or_empty(save->options);
  grid_trim(save->grid);
  // The old lines go first; the finds that delete them must not cost the header its working record.
  StringValue kept_header = keep_buffers(unit->header);
  StringValue kept_lines = unit->lines != unit->header ? keep_buffers(unit->lines) : StringValue{"", 0};
  if (kept_header.pointer == nullptr || kept_lines.pointer == nullptr) {
    work_stack_release(mark);
    unit->code = rc::out_of_memory;
    return unit->code;
  }
  StringValue prefix = document_line_key(unit->lines, -1);
  ResultCode code = prefix.pointer ? delete_document_lines(unit->lines, prefix, save->selector, save->check)
                                   : string_value_code(prefix);
  if (code == 0) code = data_file_flush_index(unit->lines);
  restore_buffers(unit->header, kept_header);
  if (unit->lines != unit->header) restore_buffers(unit->lines, kept_lines);

  if (code == 0 && (is_set(parameter_value(param::writecab0, 0, options)) ||
                    is_set(parameter_value(param::writecabs, 0, options))))
    code = store_document_headers(save);
  if (code == 0) {
    StringValue statements = parameter_value(param::writelins, 0, options);
    code = write_document_lines(unit->lines, save->grid, 1, save->grid->line_count, true, text_or_empty(statements),
                                save->selector, save->check);
  }
  work_stack_release(mark);
  unit->code = code;
  return result_is_error(code) ? code : 0;
}

}  // namespace

ResultCode save_document(const DocumentSave* save) {
  StackMark mark = work_stack_mark();
  std::uint16_t lines = data_file_resolve(save->line_file);
  std::uint16_t header = data_file_resolve(save->header_file);
  if (lines == 0) return report_field_error(rc::data_out_of_bounds, save->line_file, 0);
  // The texts are copied once, before the first run: they may lie in the environment store, whose
  // entries move when a failed run writes its detail (or anything else grows the store). Every run
  // and SAVED$ afterwards read the copies only.
  DocumentSave copy = *save;
  copy.options = keep_text(text_or_empty(save->options));
  copy.selector = keep_text(save->selector);
  copy.check = keep_text(save->check);
  SaveUnit unit{&copy, header, lines, keep_buffers(header), lines != header ? keep_buffers(lines) : StringValue{"", 0},
                false, 0};
  if (!copy.options.pointer || !copy.selector.pointer || !copy.check.pointer || unit.start_header.pointer == nullptr ||
      unit.start_lines.pointer == nullptr) {
    work_stack_release(mark);
    return rc::out_of_memory;
  }
  // On the database server the whole document is one unit: stored whole or not at all.
  ResultCode code = data_unit_run(StringValue{"", 0}, save_steps, &unit);
  if (code == 0) code = unit.code;
  // Whatever was written reaches the disk before the save answers, a failed save too.
  ResultCode synced = data_file_sync(lines);
  if (synced == 0 && header != 0 && header != lines) synced = data_file_sync(header);
  if (code == 0) code = synced;
  if (code == 0) {
    state_word_flag(sysvar::scr_stat, kGridChangedBit, false);
    StringValue saved = parameter_value(param::saved, 0, copy.options);
    if (is_set(saved)) code = expression_execute(saved);
  }
  work_stack_release(mark);
  return result_is_error(code) ? code : 0;
}
