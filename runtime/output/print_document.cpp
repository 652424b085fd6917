// The document run. A run owns its template lines for the length of one print_document call
// (entries of environment group 8, popped again at the end whatever happened) and the output
// channel it opened. The first code of 128 or more (a failing field, a channel error, a bad
// condition) ends the run and is its result; what was written before it stays written. Every
// loop over records ends at the data file's end, and page breaks cannot repeat for the same
// record, so a template whose limits contradict each other still finishes.
#include "runtime/output/print_document.h"

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/delimited_list.h"
#include "runtime/core/last_error.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/work_stack.h"
#include "runtime/data/data_file.h"
#include "runtime/data/dictionary.h"
#include "runtime/startup/file_channel.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"
#include "runtime/output/output_channel.h"
#include "runtime/output/pdf_hooks.h"
#include "runtime/output/print_fields.h"
#include "runtime/output/print_template.h"
#include "runtime/expr/assertions.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/error_detail.h"
#include "runtime/startup/message_catalogue.h"

namespace {

// Fills a print template from expressions, data records or input lines and sends it to an output
// channel. print_document checks the precondition, sets up a Run, parses the template and calls
// document_run, which picks the records that start a document and calls walk_template for each
// pass. Plain lines are printed at once; a detail line goes to detail_loop, which nests into a
// detail line right below it and calls page_break when the page is full. The loops share the data
// file's position, and conditions are evaluated against it, so the order of moving, testing and
// printing matters. print_text_file copies lines directly or runs print_document on its own
// channel.
constexpr std::uint16_t kOriginDevices = 21;
// Stands for no row limit. Rows handed to the channel are capped at 0xFFFE, one below it.
constexpr std::uint16_t kNoLimit = 0xFFFF;
// Records a detail loop driven by ATEND$ prints at most.
constexpr std::uint32_t kMaxAtEndPasses = 100000;
constexpr std::uint16_t kInputLineGroup = 30;
constexpr std::uint16_t kMainConditionEntry = 1;
// Bit of _AUXSTAT that keeps the totals of earlier documents; bit of _UPSTAT for statistics.
constexpr std::uint16_t kKeepTotals = 1;
constexpr std::uint16_t kStatisticsMode = 4;

// What print_document_text gives out. print_document puts the former value back after its run, so
// a run started inside another leaves the outer text intact.
std::string g_document_text;

// State of one print_document call, handed by reference through the loops. The channel is not
// owned: it is either the caller's or a local of print_document.
struct Run {
  OutputChannel* channel;
  std::vector<std::string> texts;
  std::vector<TemplateLine> lines;
  std::uint16_t file;        // the current data file, 0 when none
  std::uint16_t input_file;  // the input text file, 0 when none
  std::string range_key;     // as it may stand inside a quoted expression text
  std::string record_condition;
  std::int32_t unwind_to;    // CONTINUE%: the detail line whose loop goes on, -1 none
};

std::string join_conditions(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  // Appended piece by piece: «"(" + std::string(a)» trips GCC 12's false -Wrestrict in release builds.
  std::string joined;
  // Six counts the added characters: A||B and C give (A||B)&&(C), where the brackets keep the ||
  // from reaching into the second condition.
  joined.reserve(a.size() + b.size() + 6);
  joined.append("(").append(a).append(")&&(").append(b).append(")");
  return joined;
}

// True, false, or *code set (128 or more) for a condition that cannot be evaluated.
bool condition_holds(std::string_view text, ResultCode* code) {
  if (text.empty()) return true;
  const StackMark mark = work_stack_mark();
  const ResultCode result = expression_condition(sv(text));
  work_stack_release(mark);
  // The code is written only on failure, so a caller starts it at 0 and looks at it after a false
  // result to tell a false condition from a broken one.
  if (result >= 128) *code = result;
  return result == 1;
}

std::int32_t switch_int(const TemplateLine& line, std::string_view name, bool* found) {
  // The flag tells a missing switch from one whose value is 0, since both return 0.
  const std::string_view value = template_switch(line, name, found);
  if (!*found) return 0;
  const StackMark mark = work_stack_mark();
  const std::int16_t n = expression_integer(sv(value));
  work_stack_release(mark);
  return n;
}

// Without quote characters, so that the key can stand inside a quoted text of an expression.
std::string quotable(std::string_view key) {
  std::string out;
  for (char c : key)
    if (c != '\'' && c != '"') out += c;
  return out;
}

std::string replace_key(std::string_view text, const std::string& key) {
  std::string out(text);
  // The search goes on behind the inserted key, so a key that itself contains the mark is not
  // expanded again. With the key 100, KEY$()>'[$]~' becomes KEY$()>'100~'.
  for (std::size_t at = out.find("[$]"); at != std::string::npos; at = out.find("[$]", at + key.size()))
    out.replace(at, 3, key);
  return out;
}

// The row a plain, relative or flowing line goes to from the print head's position.
std::uint16_t line_row(const Run& run, std::size_t index) {
  const TemplateLine& line = run.lines[index];
  const OutputChannel* channel = run.channel;
  if (line.row > 0 && line.marker != line_marker::relative) return line.row;
  std::int32_t advance = channel->step;
  // A relative line keeps its distance to the template line before it: rows 10 and 12 in the
  // template advance the print head by 2, wherever it stands. A line with row 0 advances by the
  // channel's step instead.
  if (line.row > 0) {
    const std::int32_t before = index > 0 ? run.lines[index - 1].row : 0;
    advance = line.row - before;
    if (advance < 0) advance = 0;
  }
  // In column 1 nothing has been printed on the current row yet, so the line can use it without
  // advancing.
  if (channel->column == 1) advance = 0;
  const std::int32_t row = channel->row + advance;
  return static_cast<std::uint16_t>(row > 0xFFFE ? 0xFFFE : row);
}

ResultCode print_at(Run& run, std::size_t index, std::uint16_t row, std::uint16_t record_file) {
  const TemplateLine& line = run.lines[index];
  OutputChannel* channel = run.channel;
  if (ResultCode code = move_to(channel, row, line.column)) return code;
  bool found = false;
  const std::int32_t width = switch_int(line, "WD", &found);
  const std::uint16_t saved = channel->width;
  // The WD width holds for this line only and is put back even when writing fails. A negative
  // value leaves the channel's width in force.
  if (found && width >= 0) channel->width = static_cast<std::uint16_t>(width);
  const ResultCode code = write_line_fields(channel, line, record_file);
  if (found) channel->width = saved;
  return code;
}

// A line printed once: its condition (row 0), its row, its fields.
ResultCode print_line(Run& run, std::size_t index) {
  const TemplateLine& line = run.lines[index];
  ResultCode code = 0;
  if (line.row == 0 && !condition_holds(line.condition, &code)) return code;
  // Only a detail line gets the record file; for the others 0 makes pieces without an expression
  // print as literal text. A detail line comes here when page_break repeats the head above a
  // nested loop.
  return print_at(run, index, line_row(run, index), line.marker == line_marker::detail ? run.file : 0);
}

std::uint16_t max_line(const Run& run, std::size_t detail) {
  const TemplateLine& line = run.lines[detail];
  const std::int32_t lines = run.channel->lines_per_page;
  bool found = false;
  std::int32_t value = switch_int(line, "MAXLINE%", &found);
  if (found) {
    // A negative MAXLINE% counts from the page's end: -6 on a page of 66 lines gives 60. A result
    // of 0 or less means no limit.
    if (value < 0) value += lines;
    return value > 0 ? static_cast<std::uint16_t>(value) : kNoLimit;
  }
  // Without the switch, the next line with a fixed row sets the limit two rows above itself, so a
  // line at row 60 gives 58. If there is none, three rows stay free at the page's end, 63 of 66.
  for (std::size_t j = detail + 1; j < run.lines.size(); ++j) {
    const TemplateLine& other = run.lines[j];
    if (other.row > 0 && (other.marker == line_marker::plain || other.marker == line_marker::none))
      return other.row > 2 ? static_cast<std::uint16_t>(other.row - 2) : kNoLimit;
  }
  return lines > 3 ? static_cast<std::uint16_t>(lines - 3) : kNoLimit;
}

// The page foot lines after the detail line, a new page, and the page head up to it.
ResultCode page_break(Run& run, std::size_t detail, std::uint16_t limit) {
  OutputChannel* channel = run.channel;
  const std::uint16_t foot_limit = limit != kNoLimit ? limit : (channel->lines_per_page ? channel->lines_per_page : kNoLimit);
  for (std::size_t j = detail + 1; j < run.lines.size(); ++j) {
    // The row is tested anew before each foot line, because the one printed before it may have
    // moved the head to the limit.
    if (!run.lines[j].foot || channel->row >= foot_limit) continue;
    if (ResultCode code = print_line(run, j)) return code;
  }
  if (ResultCode code = move_to(channel, 1, 1)) return code;
  // The head is everything above the detail line, including outer detail lines, which are printed
  // again from the current record. Conditions are evaluated anew on each page.
  for (std::size_t j = 0; j < detail; ++j) {
    if (ResultCode code = print_line(run, j)) return code;
    bool found = false;
    const std::string_view resume = template_switch(run.lines[j], "CONTINUE%", &found);
    if (!found) continue;
    const std::size_t colon = resume.find(':');
    const StackMark mark = work_stack_mark();
    // The switch value is row:count, and a negative row counts from the page's end. The head is
    // cut short here only if the print head is still above that row; otherwise the remaining head
    // lines follow.
    std::int32_t row = text_to_int(sv(resume.substr(0, colon)));
    const std::int32_t count = colon == std::string_view::npos ? 0 : text_to_int(sv(resume.substr(colon + 1)));
    work_stack_release(mark);
    if (row < 0) row += channel->lines_per_page;
    if (channel->row >= row) continue;
    // The head ends here; the loop resumes at the detail line count detail lines back.
    std::int32_t target = static_cast<std::int32_t>(detail);
    for (std::int32_t passed = 0; passed < count;) {
      if (--target < 0) {
        report_error(rc::procedure, sv("CONTINUE%"), 0);
        return record_error(1, kOriginDevices, rc::procedure, rc::procedure);
      }
      if (run.lines[static_cast<std::size_t>(target)].marker == line_marker::detail) ++passed;
    }
    // The target is left in the run and success is returned; each inner detail_loop then returns
    // until the one at the target line clears the mark. A count of 0 needs no unwinding, since the
    // current loop simply goes on.
    if (target != static_cast<std::int32_t>(detail)) run.unwind_to = target;
    return 0;
  }
  return 0;
}

// The next record: through ATEND$, the input file, or the data file's next selected record.
bool next_record(Run& run, const std::string& at_end, const std::string& selection, ResultCode* code) {
  // Despite the name, a true expression means that there is another record. Nothing else here
  // moves forward, so the expression has to do that itself.
  if (!at_end.empty()) return condition_holds(at_end, code);
  if (run.input_file) {
    const StackMark mark = work_stack_mark();
    const StringValue line = file_read_line_value(run.input_file);
    bool more = line.pointer != nullptr;
    if (more) {
      // The new line replaces the old one, so the group keeps its depth while the file is read. At
      // the file's end the last line stays in place.
      env_pop(kInputLineGroup);
      *code = env_push(kInputLineGroup, line);
      more = !*code;
    }
    work_stack_release(mark);
    return more;
  }
  // With neither an expression nor a file behind it, a detail line is printed at most once.
  if (!run.file) return false;
  for (;;) {
    if (data_file_move(run.file, move_code::next) != data_status::found) return false;
    // Leaves the loop on a fitting record or on a failed condition, and the return value tells
    // them apart. Records that do not fit are skipped.
    if (condition_holds(selection, code) || *code) return !*code;
  }
}

ResultCode detail_loop(Run& run, std::size_t detail, std::size_t* next) {
  const TemplateLine& line = run.lines[detail];
  OutputChannel* channel = run.channel;
  bool found = false;
  // A record must satisfy the condition held in the environment, the run's own condition and the
  // line's COND$; empty ones drop out of the joined text.
  const std::string main_condition(sv_view(env_read(env::misc, kMainConditionEntry)));
  const std::string selection =
      join_conditions(join_conditions(main_condition, run.record_condition), template_switch(line, "COND$", &found));
  const std::uint16_t limit = max_line(run, detail);
  std::int32_t line_step = switch_int(line, "LINESTEP%", &found);
  if (!found) line_step = channel->step;
  const std::int32_t extra_step = switch_int(line, "EXTRASTEP%", &found);
  std::string at_end(template_switch(line, "ATEND$", &found));
  if (!found && state_word_test(sysvar::up_stat, kStatisticsMode)) at_end = "StatMove('NEXT')==0";
  std::string break_end(template_switch(line, "BRKEND$", &found));
  // By default the loop ends once the key passes the range key followed by a tilde. In plain
  // character order a range key of 100 keeps 100 and 100A and ends at 101. A BRKEND$ that is
  // present but empty switches the test off.
  if (!found && run.file) break_end = "(KEY$()>'[$]~')";
  break_end = replace_key(break_end, run.range_key);
  const std::string page_condition(template_switch(line, "BREAK$", &found));
  // Consecutive detail lines nest: each printed record of the outer line runs a full loop of the
  // line below, and that call moves next past its own line.
  const bool nested = detail + 1 < run.lines.size() && run.lines[detail + 1].marker == line_marker::detail;
  *next = detail + 1;

  std::int32_t step = 0;
  bool first_on_page = true, printed = false, after_break = false;
  ResultCode code = 0;
  std::uint32_t passes = 0;
  for (;;) {
    // A next-record expression that never turns false would print for ever.
    if (!at_end.empty() && ++passes > kMaxAtEndPasses) {
      report_error(rc::loop_failure, sv("ATEND$"), 0);
      return record_error(1, kOriginDevices, rc::loop_failure, rc::loop_failure);
    }
    // Tested here as well as in next_record, because the record current on entry has not been
    // checked, nor have those reached through ATEND$ or the input file.
    if (condition_holds(selection, &code)) {
      std::int32_t row = extra_step;
      // The first record on a page takes the template's row, and later ones follow from where the
      // head stopped: a detail line at row 10 with a step of 2 prints at 10, 12, 14 if each record
      // fills one row.
      if (first_on_page)
        row += line.row > 0 ? line.row : line_row(run, detail);
      else
        row += channel->row + step;
      if (row < 1) row = 1;
      // after_break lets a record through right after a page break even if its row is past the
      // limit. With the detail line at row 60 and a limit of 58, the first pass breaks the page
      // and the second prints at 60; without the flag it would break for ever.
      if (row > limit && !after_break) {
        if ((code = page_break(run, detail, limit))) return code;
        if (run.unwind_to >= 0) return 0;
        first_on_page = after_break = true;
        printed = false;
        continue;
      }
      if ((code = print_at(run, detail, static_cast<std::uint16_t>(row > 0xFFFE ? 0xFFFE : row), run.file))) return code;
      step = line_step;
      printed = true;
      first_on_page = after_break = false;
      if (nested) {
        if ((code = detail_loop(run, detail + 1, next))) return code;
        if (run.unwind_to >= 0) {
          // An unwinding meant for a loop further out is passed on. If it is meant for this one,
          // the mark is cleared and the loop moves to its next record.
          if (run.unwind_to != static_cast<std::int32_t>(detail)) return 0;
          run.unwind_to = -1;
        }
      }
    }
    if (code) return code;
    if (!next_record(run, at_end, selection, &code)) return code;
    if (!break_end.empty() && condition_holds(break_end, &code)) return code;
    if (code) return code;
    // printed stands last so that BREAK$ is evaluated for each record even when it cannot force a
    // break. A page without a detail record yet is not broken by it.
    const bool forced = !page_condition.empty() && condition_holds(page_condition, &code) && printed;
    if (code) return code;
    // The file already stands on the next record here, so foot and head lines printed by
    // page_break show that record's values.
    if (forced || (limit != kNoLimit && channel->row >= limit)) {
      if ((code = page_break(run, detail, limit))) return code;
      if (run.unwind_to >= 0) return 0;
      first_on_page = after_break = true;
      printed = false;
    }
  }
}

ResultCode walk_template(Run& run) {
  // The index is not advanced by the loop header, because detail_loop decides how many lines it
  // has used up.
  for (std::size_t i = 0; i < run.lines.size();) {
    const TemplateLine& line = run.lines[i];
    if (line.marker != line_marker::detail) {
      if (ResultCode code = print_line(run, i)) return code;
      ++i;
      continue;
    }
    ResultCode code = 0;
    // On a detail line with row 0 the condition decides about the whole loop, not about single
    // records.
    if (line.row == 0 && !condition_holds(line.condition, &code)) {
      if (code) return code;
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    if ((code = detail_loop(run, i, &next))) return code;
    // No loop took up the CONTINUE% target, so it names a detail line that does not enclose the
    // one that broke the page.
    if (run.unwind_to >= 0) {
      report_error(rc::procedure, sv("CONTINUE%"), 0);
      return record_error(1, kOriginDevices, rc::procedure, rc::procedure);
    }
    i = next;
  }
  return 0;
}

std::string current_key_text(std::uint16_t file) {
  const StackMark mark = work_stack_mark();
  const StringValue record = record_buffer(file, record_half::working);
  std::string key;
  // The key is copied into a string before the work stack is released. Without a record in the
  // buffer the result is empty.
  if (record.pointer) key = std::string(sv_view(key_value(file, current_key(file), record)));
  work_stack_release(mark);
  return key;
}

// Positions the file on the first record from the key on that satisfies the condition.
bool find_first(std::uint16_t file, const std::string& key, const std::string& condition, ResultCode* code) {
  const StackMark mark = work_stack_mark();
  const ResultCode status = data_file_find(file, -1, sv(key), find_flag::read);
  work_stack_release(mark);
  if (status >= 128) {
    *code = status;
    return false;
  }
  // An inexact find is good enough while the file has a current record, since the search may start
  // at the first record behind the key.
  if (status > data_status::not_found || data_file_current_record(file) == kNoRecord) return false;
  for (;;) {
    if (condition_holds(condition, code)) return true;
    if (*code || data_file_move(file, move_code::next) != data_status::found) return false;
  }
}

ResultCode document_run(Run& run, StringValue settings, StringValue extra_runs) {
  const std::string before(sv_view(list_item(settings, ',', 2)));
  std::string range_end(sv_view(list_item(settings, ',', 3)));
  // Despite the name, this is the condition for going on: with the range key 100, documents follow
  // while the key is not above 100z. It is tested after each move, not for the first document.
  if (range_end.empty() && run.file) range_end = "(IER()<2&&KEY$()<='" + run.range_key + "'+'z')";
  ResultCode code = 0;
  // Settings item 2 replaces this search: when it is given, the run starts from the record the
  // file already stands on.
  if (before.empty() && run.file && !find_first(run.file, run.range_key, run.record_condition, &code))
    return code ? code : rc::no_data;
  std::int32_t extra = 0;
  if (extra_runs.length) {
    const StackMark mark = work_stack_mark();
    extra = expression_integer(extra_runs);
    work_stack_release(mark);
  }
  for (;;) {
    if (condition_holds(before, &code)) {
      // Printing moves the file, so the key is remembered and each extra pass finds its record
      // again. An extra count of 2 gives three copies in all.
      const std::string key = run.file ? current_key_text(run.file) : std::string();
      for (std::int32_t pass = 0; pass <= extra; ++pass) {
        if (pass > 0 && run.file) {
          const StackMark mark = work_stack_mark();
          const ResultCode status = data_file_find(run.file, -1, sv(key), find_flag::read);
          work_stack_release(mark);
          if (status != data_status::found) {
            report_error(rc::internal, sv(key), 0);
            return record_error(1, kOriginDevices, rc::internal, rc::internal);
          }
        }
        if (!state_word_test(sysvar::aux_stat, kKeepTotals)) expression_execute(sv("_#('CLS')"));
        assert_check(work_stack_available() >= 36, "Out of Memory");
        if ((code = walk_template(run))) return code;
        // Leaves the page just printed, so the next pass or document starts at the top of a new
        // one.
        if ((code = move_to(run.channel, 1, 1))) return code;
      }
    }
    if (code) return code;
    if (range_end.empty() || !run.file) return 0;
    bool more = false;
    // Skips records that fail the record condition; the range is then tested on the first one that
    // fits.
    while (data_file_move(run.file, move_code::next) == data_status::found) {
      if (condition_holds(run.record_condition, &code)) {
        more = true;
        break;
      }
      if (code) return code;
    }
    if (!more) return 0;
    if (!condition_holds(range_end, &code)) return code;
  }
}

}  // namespace

StringValue print_document_text() { return sv(g_document_text); }

ResultCode print_document(StringValue device, StringValue template_name, StringValue settings, StringValue condition,
                          StringValue range_key, std::uint16_t input_file, StringValue text, StringValue extra_runs,
                          OutputChannel* given) {
  const std::int16_t saved_aux = state_word_get(sysvar::aux);
  state_word_set(sysvar::aux, 0);
  const StackMark mark = work_stack_mark();
  // The exits below go through here, so that the work stack and the auxiliary state word are as
  // the caller left them.
  auto done = [&](ResultCode code) {
    work_stack_release(mark);
    state_word_set(sysvar::aux, saved_aux);
    return code;
  };
  if (!template_name.pointer || !template_name.length) {
    report_error(rc::file_not_found, message_text(sv("0010")), 0);
    return done(record_error(1, kOriginDevices, rc::file_not_found, rc::file_not_found));
  }
  // The result is ignored: a template without a background image is printed all the same.
  find_pdf_background(template_name);
  ResultCode code = 0;
  const std::string precondition(sv_view(list_item(settings, ',', 1)));
  // Tested before the channel is opened, so a false precondition does not touch the device.
  if (!condition_holds(precondition, &code)) return done(code ? code : rc::no_data);

  Run run{};
  run.unwind_to = -1;
  run.input_file = input_file;
  const std::uint16_t current = static_cast<std::uint16_t>(state_word_get(sysvar::cur_fil));
  // An input text file takes precedence: the current data file is then left out of the run.
  if (!input_file && current && data_file_is_open(current)) run.file = data_file_resolve(current);
  if (range_key.pointer && range_key.length) {
    run.range_key = quotable(sv_view(range_key));
  } else if (run.file) {
    // Without a range key the first field of the current record serves, less its trailing blanks,
    // which would otherwise end up inside the quoted comparisons.
    const StackMark key_mark = work_stack_mark();
    std::string key(sv_view(read_field(run.file, 1, record_half::working)));
    work_stack_release(key_mark);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    run.range_key = quotable(key);
  }
  const std::string record_item(sv_view(list_item(settings, ',', 4)));
  run.record_condition = join_conditions(condition.pointer ? sv_view(condition) : std::string_view(), record_item);

  OutputChannel opened{};
  if (given) {
    run.channel = given;
  } else {
    opened = open_channel(device);
    run.channel = &opened;
    if (opened.error) {
      code = opened.error;
      close_channel(&opened);
      return done(code);
    }
  }
  const std::string saved_text = g_document_text;
  g_document_text = text.pointer ? std::string(sv_view(text)) : std::string();
  // Entries below this count belong to an outer run. This run reads its lines from here upwards
  // and pops back to here, also when loading failed.
  const std::uint16_t held = env_count(kTemplateLineGroup);
  std::uint16_t count = 0;
  code = load_template(template_name, &count);
  if (!code) {
    for (std::uint16_t i = 0; i < count; ++i)
      run.texts.emplace_back(sv_view(env_read(kTemplateLineGroup, static_cast<std::uint16_t>(held + i))));
    // Parsing starts only when all texts are in place, because a growing vector moves its strings
    // and would break parsed lines that point into them.
    for (const std::string& line : run.texts) run.lines.push_back(parse_template_line(line));
    code = document_run(run, settings, extra_runs);
  }
  env_pop_to(kTemplateLineGroup, held);
  g_document_text = saved_text;
  if (!given) {
    // A run that ended with a higher code is closed without being finished. A failure to finish
    // replaces the run's code, while one on closing counts only if there was no code before.
    if (code <= rc::cancelled) {
      const ResultCode finished = finish_channel(&opened);
      if (finished) code = finished;
    }
    const ResultCode closed = close_channel(&opened);
    if (!code) code = closed;
  }
  return done(code);
}

ResultCode print_text_file(StringValue device, StringValue file, StringValue template_name) {
  const StackMark mark = work_stack_mark();
  const std::uint16_t handle = file_open(file, file_mode::read_only | file_mode::quiet);
  if (handle >= kFileChannelCount) {
    report_error(rc::file_not_found, file, 0);
    work_stack_release(mark);
    return record_error(1, kOriginDevices, rc::file_not_found, rc::file_not_found);
  }
  OutputChannel channel = open_channel(device);
  ResultCode code = channel.error;
  if (!code && !template_name.length) {
    for (;;) {
      const StackMark line_mark = work_stack_mark();
      const StringValue line = file_read_line_value(handle);
      if (!line.pointer) break;
      code = write_channel(&channel, line);
      if (!code) code = write_channel(&channel, sv("\r\n"));
      work_stack_release(line_mark);
      if (code) break;
    }
  } else if (!code) {
    const std::uint16_t held = env_count(kInputLineGroup);
    const StringValue first = file_read_line_value(handle);
    // The first line is pushed before the run so that the template can use it at once; next_record
    // replaces it later. An empty file still gets an empty entry.
    code = env_push(kInputLineGroup, first.pointer ? first : sv(""));
    if (!code)
      code = print_document(sv(""), template_name, sv(""), sv(""), sv(""), handle, sv(""), sv(""), &channel);
    env_pop_to(kInputLineGroup, held);
  }
  // print_document leaves a given channel open and unfinished, so both ways of printing end here.
  if (code <= rc::cancelled) {
    const ResultCode finished = finish_channel(&channel);
    if (finished) code = finished;
  }
  const ResultCode closed = close_channel(&channel);
  if (!code) code = closed;
  file_close(handle);
  work_stack_release(mark);
  return code;
}

StringValue document_spec_part(StringValue spec, std::uint16_t n) {
  if (n != 1 && n != 2) return string_value_error(rc::data_error);
  const StackMark mark = work_stack_mark();
  const std::uint16_t items = list_count(spec, ',');
  StringValue part = sv("");
  if (items <= 1) {
    if (n == 2) part = spec;
  } else {
    part = list_item(spec, ',', n);
  }
  part = text_trim(part, 3);
  const std::string_view name = sv_view(part);
  // Only a known variable is replaced by its value; an unknown name ending in a dollar sign is
  // returned as plain text.
  if (!name.empty() && name.back() == '$' && variable_lookup(part).index != 0xFFFF)
    return work_stack_return(mark, variable_read_value(part));
  return work_stack_return(mark, part);
}
