// SORT$: sorted lists of fixed-width records in one pool block (owner 12), addressed
// by a 24-byte handle text, and the one-step sort of a comma list.
//
// Handle (little-endian): block pointer (8), fill (4), capacity (4), key length (2),
// record width (2), record count (2), current position (2). A handle is a text that
// travels through expressions, so it is never trusted: its pointer must be a live pool
// block that starts with the list header below, and the header (not the handle) holds
// the list's shape, fill and count.
#include <cstring>

#include "runtime/core/delimited_list.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/text_compare.h"
#include "runtime/core/text_replace.h"
#include "runtime/core/token_scan.h"
#include "runtime/expr/builtin_table.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variables.h"

namespace {

// A word's position in this list is the action number that builtin_sort switches on, so the order
// must match its cases. A first argument that is none of these words gets 0 and is taken as a list
// to sort.
const char kSortActions[] = "NEW,ADD,MOVE,GET,KILL";
const char kMoveActions[] = "NEW,TOP,PRV,RLD,NXT,BOT";  // positions of FILELOCATE's actions
constexpr std::uint16_t kHandleLength = 24;
constexpr std::uint32_t kMagic = 0x31545253;  // "SRT1"
constexpr std::uint16_t kRefuseDuplicates = 1;
constexpr std::uint16_t kDescending = 2;
// The one-step form reads this bit and the next one. NEW stores them in the header with the other
// options, but ADD, MOVE and GET do not act on them.
constexpr std::uint16_t kZeroSeparated = 0x40;
constexpr std::uint16_t kRightTrim = 0x80;
constexpr std::uint32_t kInitialRecords = 256;

namespace status {
// ADD returns one of these as its result code, telling where the record went. The duplicate code
// is the one that means nothing was inserted.
constexpr ResultCode after_equal = 0;
constexpr ResultCode before_greater = 1;
constexpr ResultCode at_end = 2;
constexpr ResultCode duplicate = 5;
}  // namespace status

// Sits at the start of the pool block, with the records packed directly behind it in sorted order,
// each exactly width bytes. NEW writes it, ADD raises count, and KILL clears magic.
struct ListHeader {
  std::uint32_t magic;
  std::uint16_t options;
  std::uint16_t width;
  std::uint16_t key;
  std::uint16_t reserved;
  std::uint32_t count;
};
static_assert(sizeof(ListHeader) == 16);

// Copied byte for byte to and from the handle text, so field order and sizes are the text format.
// After read_handle, block and position are the two fields still taken from the text; the others
// are overwritten from the list itself.
struct Handle {
  char* block;
  std::uint32_t fill;
  std::uint32_t capacity;
  std::uint16_t key;
  std::uint16_t width;
  std::uint16_t count;
  std::uint16_t position;
};
static_assert(sizeof(Handle) == kHandleLength);

char* records_of(char* block) { return block + sizeof(ListHeader); }

// Whether record a sorts before b by their key bytes (in the list's direction).
int key_order(const char* a, const char* b, std::uint16_t key, std::uint16_t options) {
  // A text_compare result of 1 puts a after b, 0 makes them equal, and anything else puts a before
  // b. Descending order only flips the sign, so equal keys stay equal in both directions.
  std::uint16_t order = text_compare(StringValue{a, key}, StringValue{b, key});
  int result = order == 1 ? 1 : order == 0 ? 0 : -1;
  return (options & kDescending) ? -result : result;
}

// The insertion point and status of an item among count records.
std::uint32_t insertion_point(const char* records, std::uint32_t count, const char* item, std::uint16_t width,
                              std::uint16_t key, std::uint16_t options, ResultCode* result) {
  // Scans from the front past the records that sort before the item, which relies on the records
  // already being in order. An empty list gives index 0 with at_end.
  std::uint32_t i = 0;
  while (i < count && key_order(records + i * width, item, key, options) < 0) ++i;
  if (i == count) {
    *result = status::at_end;
    return i;
  }
  if (key_order(records + i * width, item, key, options) > 0) {
    *result = status::before_greater;
    return i;
  }
  *result = (options & kRefuseDuplicates) ? status::duplicate : status::after_equal;
  // The scan stopped at the first equal key, so the new record goes right behind that one: adding
  // B to A, B, C stops at 1 and returns 2. With the duplicate status, callers drop the item and do
  // not use the index.
  return i + 1;
}

// The handle of an argument, checked against the pool and the list header.
ResultCode read_handle(StringValue text, Handle* handle, ListHeader** header) {
  if (text.length != kHandleLength) return rc::syntax_error;
  std::memcpy(handle, text.pointer, kHandleLength);
  // The pointer came out of a text, so the pool is asked about it before anything is read through
  // it. The size must cover the header first, because the checks below read its fields.
  std::uint32_t size = pool_block_size(handle->block);
  if (size < sizeof(ListHeader)) return rc::data_error;
  *header = reinterpret_cast<ListHeader*>(handle->block);
  ListHeader* h = *header;
  // A 32-bit count times a 16-bit width can pass 32 bits, so the product is taken in 64 and
  // compared with the block's room before it is narrowed.
  std::uint64_t used = static_cast<std::uint64_t>(h->count) * h->width;
  if (h->magic != kMagic || !h->width || used > size - sizeof(ListHeader)) return rc::data_error;
  // Taking the shape from the header lets an older copy of a handle see records added since, as
  // long as the block has not moved. The position stays the one in that copy.
  handle->fill = static_cast<std::uint32_t>(used);
  handle->capacity = size - static_cast<std::uint32_t>(sizeof(ListHeader));
  handle->key = h->key;
  handle->width = h->width;
  handle->count = static_cast<std::uint16_t>(h->count > 0xFFFF ? 0xFFFF : h->count);
  return 0;
}

ResultCode handle_result(StackMark mark, const Handle& handle, std::uint16_t* kind) {
  return builtin_result_text(mark, StringValue{reinterpret_cast<const char*>(&handle), kHandleLength}, kind);
}

ResultCode sort_new(const BuiltinArgs* args, std::uint16_t* kind, StackMark mark) {
  if (ResultCode code = builtin_check_count(args, 2, 4)) return code;
  std::int32_t size = 0, key = 0;
  std::int16_t options = 0;
  if (ResultCode code = builtin_arg_int32(args, 2, 0, &size)) return code;
  if (ResultCode code = builtin_arg_int32(args, 3, size, &key)) return code;
  if (ResultCode code = builtin_arg_integer(args, 4, 0, &options)) return code;
  // The larger of the two lengths is the record width and the smaller is the key, so 10,3 and 3,10
  // both give records of 10 bytes with a 3-byte key. When both are zero or negative the width
  // fails the next check.
  std::int32_t width = size > key ? size : key, key_length = size > key ? key : size;
  if (width <= 0 || width > 0xFFFF || key_length < 0) return rc::syntax_error;
  // A zero key length means that the whole record is the key.
  if (key_length == 0) key_length = width;
  // Room for 256 records of the size argument. With size 10 and key 20 the width is 20 but the
  // capacity is 2560, enough for 128 records; sort_add enlarges the block when it fills up.
  std::uint32_t capacity = kInitialRecords * static_cast<std::uint32_t>(size > 0 ? size : width);
  char* block = static_cast<char*>(pool_alloc(owner::sorted_lists, capacity + sizeof(ListHeader)));
  if (!block) return rc::out_of_memory;
  ListHeader header{kMagic, static_cast<std::uint16_t>(options), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(key_length), 0, 0};
  std::memcpy(block, &header, sizeof header);
  Handle handle{block, 0, capacity, header.key, header.width, 0, 0};
  return handle_result(mark, handle, kind);
}

ResultCode sort_add(const BuiltinArgs* args, std::uint16_t* kind, StackMark mark, Handle handle, ListHeader* header) {
  StringValue item;
  bool is_text = true;
  if (ResultCode code = builtin_arg_any(args, 3, sv(""), &item, &is_text)) return code;
  item = builtin_display_text(item, is_text);
  // An item longer than the record is refused, not cut. A shorter one is padded with blanks below,
  // and those blanks take part in the key comparison.
  if (item.length > header->width) return rc::data_error;
  StringValue padded = work_stack_fill(header->width, ' ');
  if (ResultCode code = string_value_code(padded)) return code;
  if (item.length) std::memcpy(const_cast<char*>(padded.pointer), item.pointer, item.length);
  ResultCode result = 0;
  std::uint32_t at = insertion_point(records_of(handle.block), header->count, padded.pointer, header->width,
                                     header->key, header->options, &result);
  // The list is unchanged, yet a handle is still left as the result, so an expression that assigns
  // it keeps its list. An error from storing the handle takes precedence over the informational
  // code.
  if (result == status::duplicate) {
    ResultCode code = handle_result(mark, handle, kind);
    return code ? code : result;
  }
  // The handle holds its count in 16 bits, so a list stops at 65,535 records.
  if (header->count >= 0xFFFF) return rc::out_of_memory;
  std::uint32_t fill = header->count * header->width;
  if (fill + header->width > handle.capacity) {
    // The room doubles, or grows to fit one more record if that is larger. With width 10 and 256
    // records, fill is 2560 and the new capacity 5120.
    std::uint32_t capacity = fill * 2 > fill + header->width ? fill * 2 : fill + header->width;
    char* grown = static_cast<char*>(pool_resize(owner::sorted_lists, handle.block,
                                                 fill + static_cast<std::uint32_t>(sizeof(ListHeader)),
                                                 capacity + static_cast<std::uint32_t>(sizeof(ListHeader))));
    if (!grown) return rc::out_of_memory;
    handle.block = grown;
    handle.capacity = capacity;
    // The block may have moved, so header must be pointed into the new one before width and count
    // are used again. Earlier copies of the handle still carry the old pointer, which is why
    // callers must keep the returned handle.
    header = reinterpret_cast<ListHeader*>(grown);
  }
  char* records = records_of(handle.block);
  // The source and target overlap, so this has to be memmove. When the item goes at the end, zero
  // bytes are moved.
  std::memmove(records + (at + 1) * header->width, records + at * header->width, (header->count - at) * header->width);
  std::memcpy(records + at * header->width, padded.pointer, header->width);
  ++header->count;
  handle.count = static_cast<std::uint16_t>(header->count);
  // The position is left alone although it is an index: after an insertion at or before it, the
  // same position names the record that used to come just before.
  handle.fill = header->count * header->width;
  ResultCode code = handle_result(mark, handle, kind);
  return code ? code : result;
}

ResultCode sort_move(const BuiltinArgs* args, std::uint16_t* kind, StackMark mark, Handle handle, ListHeader* header) {
  StringValue action;
  if (ResultCode code = builtin_arg_text(args, 3, sv("NXT"), &action)) return code;
  std::uint16_t number = list_find(sv(kMoveActions), ',', text_change_case(action, text_case::upper));
  // The move starts from the position in the handle text, and a new list starts at 0, its first
  // record. NXT on a fresh handle therefore goes to the second record.
  std::int32_t position = handle.position;
  switch (number) {
    case 2: position = 0; break;                                   // TOP
    case 3: --position; break;                                     // PRV
    case 5: ++position; break;                                     // NXT
    case 6: position = static_cast<std::int32_t>(header->count) - 1; break;  // BOT
    default: return rc::syntax_error;
  }
  ResultCode result = 0;
  // A position outside the list on either side becomes the last record, or 0 in an empty list,
  // with status 2. With three records, NXT from 2 gives 3 and settles back on 2.
  if (position < 0 || position >= static_cast<std::int32_t>(header->count)) {
    result = 2;
    position = header->count ? static_cast<std::int32_t>(header->count) - 1 : 0;
  }
  handle.position = static_cast<std::uint16_t>(position);
  // Unlike ADD, the status goes into a system variable and is not returned as the result code.
  state_word_set(sysvar::ier, static_cast<std::int16_t>(result));
  return handle_result(mark, handle, kind);
}

ResultCode sort_get(std::uint16_t* kind, StackMark mark, const Handle& handle, const ListHeader* header) {
  // Covers the empty list, whose position 0 has no record. Otherwise the whole record is returned
  // with its padding blanks.
  if (handle.position >= header->count) return builtin_result_text(mark, sv(""), kind);
  const char* record = records_of(handle.block) + static_cast<std::uint32_t>(handle.position) * header->width;
  return builtin_result_text(mark, StringValue{record, header->width}, kind);
}

// The one-step form: a comma (or zero-separated) list sorted and joined again.
ResultCode sort_list(const BuiltinArgs* args, std::uint16_t* kind, StackMark mark) {
  if (ResultCode code = builtin_check_count(args, 1, 2)) return code;
  StringValue list;
  std::int16_t options = 0;
  if (ResultCode code = builtin_arg_text(args, 1, sv(""), &list)) return code;
  if (ResultCode code = builtin_arg_integer(args, 2, 0, &options)) return code;
  char separator = (options & kZeroSeparated) ? '\0' : ',';
  if (!list.length) return builtin_result_text(mark, sv(""), kind);
  // The first pass finds the longest item and the number of items, so that the second can insert
  // equal-width records into one area, using the same insertion_point as the pool lists.
  std::uint16_t width = 0;
  std::uint32_t items = 0;
  std::uint32_t offset = 0;
  StringValue item;
  while (list_item_next(list, separator, &offset, &item)) {
    if (item.length > width) width = item.length;
    ++items;
  }
  if (!width) width = 1;
  // The padded area, not the list's own length, must fit a 16-bit length. A list of 100 items
  // whose longest has 700 bytes would need 70,000 and is refused.
  if (items * width > 0xFFFF) return rc::string_too_long;
  StringValue area = work_stack_fill(static_cast<std::uint16_t>(items * width), ' ');
  if (ResultCode code = string_value_code(area)) return code;
  char* records = const_cast<char*>(area.pointer);
  StringValue padded = work_stack_fill(width, ' ');
  if (ResultCode code = string_value_code(padded)) return code;
  char* pad = const_cast<char*>(padded.pointer);
  std::uint32_t count = 0;
  offset = 0;
  while (list_item_next(list, separator, &offset, &item)) {
    // Blanks out what a longer previous item left behind.
    std::memset(pad, ' ', width);
    if (item.length) std::memcpy(pad, item.pointer, item.length);
    ResultCode result = 0;
    std::uint32_t at = insertion_point(records, count, pad, width, width, static_cast<std::uint16_t>(options), &result);
    // A refused duplicate is dropped silently, so count can end below items.
    if (result == status::duplicate) continue;
    std::memmove(records + (at + 1) * width, records + at * width, (count - at) * width);
    std::memcpy(records + at * width, pad, width);
    ++count;
  }
  // Joined with the same separator; each item right-trimmed with option 0x80.
  std::uint32_t total = count ? count * width + count - 1 : 0;
  // Three records of width 4 need 3 * 4 + 2 = 14 bytes. The separators can push this past the
  // limit even when the area itself did fit.
  if (total > 0xFFFF) return rc::string_too_long;
  StringValue out = work_stack_fill(static_cast<std::uint16_t>(total), ' ');
  if (ResultCode code = string_value_code(out)) return code;
  char* write = const_cast<char*>(out.pointer);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i) *write++ = separator;
    std::uint16_t n = width;
    if (options & kRightTrim)
      while (n && records[i * width + n - 1] == ' ') --n;
    std::memcpy(write, records + i * width, n);
    write += n;
  }
  // Right trimming makes the text shorter than the area, so its length is measured from the write
  // pointer. Without that option the padding stays: "B,AAA" becomes "AAA,B" followed by two
  // blanks.
  return builtin_result_text(mark, StringValue{out.pointer, static_cast<std::uint16_t>(write - out.pointer)}, kind);
}

}  // namespace

ResultCode builtin_sort(const BuiltinArgs* args, std::uint16_t* kind) {
  StackMark mark = work_stack_mark();
  std::uint16_t action = 0;
  if (builtin_arg_is_text(args, 1)) {
    StringValue word;
    if (ResultCode code = builtin_arg_text(args, 1, sv(""), &word)) return code;
    action = list_find(sv(kSortActions), ',', text_change_case(word, text_case::upper));
  }
  if (action == 0) {
    // The first argument was fetched just to look for an action word. Its stack space is given
    // back, and sort_list fetches it again as the list.
    work_stack_release(mark);
    return sort_list(args, kind, mark);
  }
  if (action == 1) return sort_new(args, kind, mark);
  // ADD and MOVE take exactly three arguments, GET and KILL exactly two.
  std::uint16_t expected = (action == 2 || action == 3) ? 3 : 2;
  if (ResultCode code = builtin_check_count(args, expected, expected)) return code;
  StringValue text;
  if (ResultCode code = builtin_arg_text(args, 2, sv(""), &text)) return code;
  Handle handle{};
  ListHeader* header = nullptr;
  if (ResultCode code = read_handle(text, &handle, &header)) return code;
  switch (action) {
    case 2: return sort_add(args, kind, mark, handle, header);
    case 3: return sort_move(args, kind, mark, handle, header);
    case 4: return sort_get(kind, mark, handle, header);
    default:
      // Must come before pool_free, since the block may not be written to once it is freed.
      header->magic = 0;  // stale copies of the handle are refused from now on
      if (ResultCode code = pool_free(owner::sorted_lists, handle.block)) return code;
      return builtin_result_text(mark, sv(""), kind);
  }
}
