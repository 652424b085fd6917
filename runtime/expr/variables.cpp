// Variables: the name index, reading and assigning by name, direct access by index.
#include "runtime/expr/variables.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/hook_table.h"
#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/number_text.h"
#include "runtime/core/number_value.h"
#include "runtime/core/token_scan.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/number_format.h"
#include "runtime/expr/system_variables.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/startup/environment_store.h"

namespace {

// One name list for each stored kind. The var_list numbers 0 to 3 index NameIndex::counts
// directly, so a further list needs this count and the counts initializer changed together.
constexpr std::uint16_t kListCount = 4;
constexpr std::uint16_t kResolverRead = 1;
constexpr std::uint16_t kResolverWrite = 5;

// One slot of the open-addressing name index; name_length 0 marks a free slot
// (a variable name is never empty).
struct IndexSlot {
  // The full hash is kept so that a growing table can place its entries again without reading the
  // names, and so that most unequal names are rejected without comparing bytes.
  std::uint32_t hash;
  // An offset and not a pointer, because the string of names may move its buffer whenever a name
  // is appended.
  std::uint32_t name_offset;
  std::uint16_t name_length;
  std::uint16_t list;
  std::uint16_t index;
};

// Shared by every lookup and creation here. The name lists themselves live in the environment
// store; this is only the way in. counts[list] is the index the next new name of that list gets,
// so it has to equal the number of names already in the stored list.
struct NameIndex {
  std::vector<IndexSlot> slots;  // size is a power of two, at most half full
  std::string names;             // the bytes of every indexed name
  std::uint32_t used = 0;
  std::uint16_t counts[kListCount] = {0, 0, 0, 0};
  std::uint32_t generation = 0;  // pool generation the index belongs to
};

// Counts the resets of the index: an index found by variable_lookup stays valid while it is unchanged.
std::uint32_t g_epoch = 1;

NameIndex g_index;

// FNV-1a over the name's bytes. The cast to unsigned char gives bytes above 127 the same hash
// whether char is signed or not. Case is not folded, so names differing only in case are different
// variables.
std::uint32_t name_hash(const char* bytes, std::uint16_t length) {
  std::uint32_t h = 2166136261u;
  for (std::uint16_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(bytes[i]);
    h *= 16777619u;
  }
  return h;
}

// 0xFFFF marks a kind without a list. Callers test for it before they use the result as an index
// into counts.
std::uint16_t list_of_kind(std::uint16_t kind) {
  switch (kind) {
    case var_kind::integer: return var_list::integers;
    case var_kind::number: return var_list::numbers;
    case var_kind::text: return var_list::texts;
    case var_kind::array: return var_list::arrays;
    default: return 0xFFFF;
  }
}

// A new pool means a new store: the names of the old one are gone.
inline void check_generation() {
  if (g_index.generation != pool_generation()) variables_reset();
}

// Linear probing from the hash's home slot, wrapping through the mask. The loop has no other bound
// than a free slot, which exists because index_insert keeps the table at most half full. The
// pointer returned goes stale at the next insert or reset, so callers copy the index out at once.
const IndexSlot* index_find(StringValue name, std::uint32_t hash) {
  check_generation();
  if (g_index.slots.empty()) return nullptr;
  const std::uint32_t mask = static_cast<std::uint32_t>(g_index.slots.size()) - 1;
  for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
    const IndexSlot& slot = g_index.slots[i];
    if (slot.name_length == 0) return nullptr;
    if (slot.hash == hash && slot.name_length == name.length &&
        std::memcmp(g_index.names.data() + slot.name_offset, name.pointer, name.length) == 0) {
      return &slot;
    }
  }
}

// Needs a free slot and a name that is not yet in the table: it neither grows nor looks for
// duplicates.
void index_place(const IndexSlot& entry) {
  const std::uint32_t mask = static_cast<std::uint32_t>(g_index.slots.size()) - 1;
  std::uint32_t i = entry.hash & mask;
  while (g_index.slots[i].name_length != 0) i = (i + 1) & mask;
  g_index.slots[i] = entry;
}

void index_insert(StringValue name, std::uint32_t hash, std::uint16_t list, std::uint16_t index) {
  // Growth is decided before the insert. An empty table gets 64 slots; with 32 names in use, the
  // next gives 33 * 2 = 66 > 64 and the table doubles to 128. Every entry must be placed again,
  // since its home slot depends on the mask.
  if ((g_index.used + 1) * 2 > g_index.slots.size()) {
    std::vector<IndexSlot> old;
    old.swap(g_index.slots);
    g_index.slots.assign(old.empty() ? 64 : old.size() * 2, IndexSlot{0, 0, 0, 0, 0});
    for (const IndexSlot& slot : old) {
      if (slot.name_length != 0) index_place(slot);
    }
  }
  // The offset is the length of the names before the append, so the entry has to be built first.
  IndexSlot entry{hash, static_cast<std::uint32_t>(g_index.names.size()), name.length, list, index};
  g_index.names.append(name.pointer, name.length);
  index_place(entry);
  ++g_index.used;
}

bool starts_with_underscore(StringValue name) { return name.pointer && name.length > 0 && name.pointer[0] == '_'; }

VariableResolver resolver() { return hook_get_as<VariableResolver>(hook::variable_resolver); }

// Stores a value of internal form into an existing variable of a stored kind.
ResultCode store_value(const VariableRef& ref, StringValue value) {
  switch (ref.kind) {
    case var_kind::integer: {
      const std::int64_t n = number_from_value(value);
      const auto v = static_cast<std::int16_t>(rounded_divide(n, number_scale_unit()));
      return state_word_set(ref.index, v);
    }
    case var_kind::number:
      return number_variable_set(ref.index, number_from_value(value));
    case var_kind::text:
      return text_variable_set(ref.index, value);
    default:
      return rc::syntax_error;
  }
}

}  // namespace

std::uint16_t variable_kind(StringValue name) {
  if (!name.pointer) return var_kind::not_storable;
  // The whole name is scanned because precedence does not follow position: "@" anywhere wins at
  // once, then "(", then "$", then "#". So "A$(" is an array and not a text, and "A#" is a number.
  bool has_paren = false, has_dollar = false, has_hash = false;
  for (std::uint16_t i = 0; i < name.length; ++i) {
    switch (name.pointer[i]) {
      case '@': return var_kind::not_storable;
      case '(': has_paren = true; break;
      case '$': has_dollar = true; break;
      case '#': has_hash = true; break;
      default: break;
    }
  }
  if (has_paren) return var_kind::array;
  if (has_dollar) return var_kind::text;
  if (has_hash) return var_kind::number;
  return var_kind::integer;
}

VariableRef variable_lookup(StringValue name) {
  const std::uint16_t kind = variable_kind(name);
  const std::uint16_t list = list_of_kind(kind);
  // Kind and list are filled in even when the name is unknown, so a caller can create the variable
  // from the same reference.
  VariableRef ref{kind, list, 0xFFFF};
  if (list == 0xFFFF || name.length == 0) return ref;
  const IndexSlot* slot = index_find(name, name_hash(name.pointer, name.length));
  if (slot) ref.index = slot->index;
  return ref;
}

std::uint16_t variable_create(StringValue name, std::uint16_t kind) {
  const std::uint16_t list = list_of_kind(kind);
  if (list == 0xFFFF || !name.pointer || name.length == 0) return 0xFFFF;
  const std::uint32_t hash = name_hash(name.pointer, name.length);
  // Creating an existing name just returns its index. This lookup must also come before counts is
  // read, as it resets the index when the pool has changed.
  if (const IndexSlot* slot = index_find(name, hash)) return slot->index;
  const std::uint16_t index = g_index.counts[list];
  // 0xFFFF means "not found" everywhere, so it can't be given out as an index.
  if (index == 0xFFFF) return 0xFFFF;

  // The longer list is put together on the work stack, since the old one is read from the store
  // that is about to be written. Releasing the mark drops it on success and failure alike.
  const StackMark mark = work_stack_mark();
  // The name list of the kind grows by one item.
  const StringValue old_list = env_read(var_list::env_group, list);
  ResultCode code = 0;
  // The first name goes in alone; a comma in front of it would make an empty item and shift every
  // later position.
  if (old_list.length == 0) {
    code = work_stack_push(name);
  } else {
    code = work_stack_alloc(static_cast<std::uint16_t>(old_list.length + 1 + name.length), 0xFF);
    if (code == 0 && static_cast<std::uint32_t>(old_list.length) + 1 + name.length > 0xFFFF) code = rc::string_too_long;
    if (code == 0) {
      // Old list, comma, new name: "A,B" and "C" give 3 + 1 + 1 = 5 bytes, "A,B,C". The new item's
      // position is the index returned.
      char* out = const_cast<char*>(work_stack_top().pointer);
      std::memcpy(out, old_list.pointer, old_list.length);
      out[old_list.length] = ',';
      std::memcpy(out + old_list.length + 1, name.pointer, name.length);
    }
  }
  if (code == 0) code = env_write(var_list::env_group, list, work_stack_top());
  work_stack_release(mark);
  if (code != 0) return 0xFFFF;

  // The value slot exists from the start, so that indexes and values stay aligned.
  if (kind == var_kind::integer) {
    const std::int16_t zero = 0;
    // A value already held at this index is kept; only a missing one starts at zero.
    if (!value_table_get(table::integer_variables, index)) value_table_set(table::integer_variables, index, &zero, 2);
  } else if (kind == var_kind::number) {
    const std::int64_t zero = 0;
    if (!value_table_get(table::number_variables, index)) value_table_set(table::number_variables, index, &zero, 8);
  } else if (kind == var_kind::text) {
    if (env_count(var_list::text_values_group) <= index &&
        env_write(var_list::text_values_group, index, sv("")) != 0) {
      return 0xFFFF;
    }
  }
  // Indexed only after the store has taken the name, so a refused name is not found later. The
  // count moves on together with the index entry.
  index_insert(name, hash, list, index);
  ++g_index.counts[list];
  return index;
}

ResultCode variable_assign(StringValue name, StringValue value) {
  // The index 0xFFFF makes variable_store_ref look the name up; the two zeros are overwritten by
  // that lookup.
  VariableRef ref{0, 0, 0xFFFF};
  return variable_assign_ref(name, &ref, value);
}

ResultCode variable_store_ref(StringValue name, VariableRef* known, StringValue value) {
  // A known index skips the hash lookup altogether. Since ref is bound to the caller's object, an
  // index found or created here is still there for the caller's next assignment.
  if (known->index == 0xFFFF) *known = variable_lookup(name);
  VariableRef& ref = *known;
  // Arrays and names with "@" stop here, before variable_create could add them to a list.
  if (ref.kind != var_kind::integer && ref.kind != var_kind::number && ref.kind != var_kind::text) {
    return record_error(1, origin::var_assign, rc::syntax_error, rc::syntax_error);
  }
  if (ref.index == 0xFFFF) ref.index = variable_create(name, ref.kind);
  if (ref.index == 0xFFFF) return record_error(1, origin::var_assign, rc::var_name_error, rc::var_name_error);
  const ResultCode code = store_value(ref, value);
  if (code != 0) return record_error(1, origin::var_assign, code, code);
  return 0;
}

ResultCode variable_assign_ref(StringValue name, VariableRef* known, StringValue value) {
  const ResultCode value_code = string_value_code(value);
  if (value_code != 0) return record_error(1, origin::var_assign, value_code, value_code);
  const StackMark mark = work_stack_mark();
  // The resolver comes first for names starting with "_". It finds the value on top of the work
  // stack, hence the push. Its data_error means the name is not its own: the stack is cleared back
  // and the name is stored like any other. Any other code is final and gets recorded.
  if (starts_with_underscore(name)) {
    if (VariableResolver resolve = resolver()) {
      ResultCode code = work_stack_push(value);
      if (code == 0) code = string_value_code(resolve(name, kResolverWrite));
      if (code != rc::data_error) {
        if (code == 0) {
          work_stack_return(mark, value);
          return 0;
        }
        work_stack_release(mark);
        return record_error(1, origin::var_assign, code, code);
      }
      work_stack_release(mark);
    }
  }
  if (const ResultCode code = variable_store_ref(name, known, value)) {
    work_stack_release(mark);
    return code;
  }
  const VariableRef& ref = *known;
  // A text value that came from the store itself has moved: hand back the stored copy.
  const char* store = static_cast<const char*>(env_block());
  const bool from_store = store && value.pointer >= store && value.pointer < store + env::block_size;
  const StringValue result = ref.kind == var_kind::text && from_store ? text_variable_get(ref.index) : value;
  if (string_value_code(work_stack_return(mark, result)) != 0) return record_error(1, origin::var_assign, rc::out_of_memory, rc::out_of_memory);
  return 0;
}

ResultCode variable_read(StringValue name) {
  const StackMark mark = work_stack_mark();
  const std::uint16_t kind = variable_kind(name);
  if (starts_with_underscore(name)) {
    if (VariableResolver resolve = resolver()) {
      const StringValue answer = resolve(name, kResolverRead);
      const ResultCode code = string_value_code(answer);
      if (code == 0) {
        // The answer is converted to the kind the name implies, so the caller gets the same form
        // as from a stored variable. An array name has no single value form, and its answer is
        // taken as text.
        ResultCode converted = text_to_kind(kind == var_kind::array ? var_kind::text : kind, answer);
        if (converted != 0) {
          work_stack_release(mark);
          return converted;
        }
        // Moves the converted value down to the mark, so exactly one entry is left whatever the
        // resolver pushed before it.
        work_stack_return(mark, work_stack_top());
        return 0;
      }
      work_stack_release(mark);
      // Only data_error falls through to the ordinary variable; other failures of the resolver go
      // to the caller.
      if (code != rc::data_error) return code;
    }
  }
  // Reading does not create: an absent name gives 0 or the empty text and stays absent.
  const VariableRef ref = variable_lookup(name);
  switch (kind) {
    case var_kind::integer:
      return number_push_integer(ref.index == 0xFFFF ? 0 : state_word_get(ref.index));
    case var_kind::number:
      return number_push(ref.index == 0xFFFF ? 0 : number_variable_get(ref.index));
    case var_kind::text: {
      // Constant names are tried before the stored value, so a variable of the same name can't
      // hide a constant. A name that is no constant goes on as a normal text variable.
      if (name.length > 1 && name.pointer[0] == '.') {
        const StringValue constant = constant_text(name);
        if (constant.pointer) return work_stack_push(constant);
      }
      if (ref.index == 0xFFFF) return work_stack_push(sv(""));
      return work_stack_push(text_variable_get(ref.index));
    }
    default:
      return rc::syntax_error;
  }
}

StringValue variable_read_value(StringValue name) {
  const ResultCode code = variable_read(name);
  if (code != 0) return string_value_error(code);
  // The result points at the work stack entry, so it holds only until the caller releases that
  // entry.
  return work_stack_top();
}

ResultCode variable_assign_integer(StringValue name, std::int16_t n) {
  const StackMark mark = work_stack_mark();
  ResultCode code = number_push_integer(n);
  if (code == 0) code = variable_assign(name, work_stack_top());
  if (code == 0) {
    // Both the pushed number and the result of the assignment are on the stack now; this folds
    // them into one entry.
    work_stack_return(mark, work_stack_top());
  } else {
    work_stack_release(mark);
  }
  return code;
}

namespace {

// Splits «A#(1;2)» into the array name «A#(» and up to four integer subscripts.
bool split_element_name(StringValue name, StringValue* array_name, std::int32_t* subscripts, std::uint16_t* count) {
  std::uint16_t open = 0;
  while (open < name.length && name.pointer[open] != '(') ++open;
  if (open >= name.length) return false;
  *array_name = string_value_make(name.pointer, static_cast<std::uint16_t>(open + 1));
  *count = 0;
  // For "A#(1;2)", open is 2 and the array name is the first 3 bytes. The first subscript starts
  // at 3 and ends at the ";" at 4, the second starts at 5 and ends at the ")" at 6, giving 1, 2
  // and a count of 2.
  std::uint16_t i = static_cast<std::uint16_t>(open + 1);
  while (i < name.length && name.pointer[i] != ')') {
    std::uint16_t start = i;
    while (i < name.length && name.pointer[i] != ';' && name.pointer[i] != ',' && name.pointer[i] != ')') ++i;
    // Tested before the write, so a fifth subscript fails instead of running past the caller's
    // array of four.
    if (*count >= kArrayMaxDimensions) return false;
    subscripts[(*count)++] =
        static_cast<std::int32_t>(text_to_int64(string_value_make(name.pointer + start, static_cast<std::uint16_t>(i - start))));
    if (i < name.length && name.pointer[i] != ')') ++i;
  }
  return true;
}

}  // namespace

ResultCode variable_store_text(StringValue name, StringValue text, bool is_text) {
  const ResultCode text_code = string_value_code(text);
  if (text_code != 0) return text_code;
  const StackMark mark = work_stack_mark();
  const std::uint16_t kind = variable_kind(name);
  ResultCode code = 0;
  StringValue value = text;
  // An array name ending in "(" stands for the whole array and is refused below as an incompatible
  // type; anything after the "(" makes it a single element.
  const bool element = kind == var_kind::array && name.length > 0 && name.pointer[name.length - 1] != '(';
  std::uint16_t value_kind = kind;
  StringValue array_name{};
  std::int32_t subscripts[kArrayMaxDimensions] = {0, 0, 0, 0};
  std::uint16_t count = 0;
  if (element) {
    if (!split_element_name(name, &array_name, subscripts, &count)) {
      work_stack_release(mark);
      return rc::syntax_error;
    }
    // Without its closing "(" the array name shows the element kind: "A#(" becomes "A#", a number.
    value_kind = variable_kind(string_value_make(array_name.pointer, static_cast<std::uint16_t>(array_name.length - 1)));
  } else if (kind != var_kind::integer && kind != var_kind::number && kind != var_kind::text) {
    return rc::incompatible_types;
  }
  // Text targets take the bytes as entered. For other kinds is_text skips the conversion, and the
  // bytes are handed on as they are.
  if (!is_text && value_kind != var_kind::text) {
    const StringValue machine = unformat_number(text);
    code = string_value_code(machine);
    if (code == 0) code = number_push_text(machine);
    if (code == 0) value = work_stack_top();
  }
  if (code == 0) code = element ? array_write(array_name, subscripts, count, value) : variable_assign(name, value);
  if (code == 0) {
    // Drops the converted number that may lie below the result, leaving one entry above the
    // caller's mark.
    work_stack_return(mark, work_stack_top());
  } else {
    work_stack_release(mark);
  }
  return code;
}

ResultCode text_to_kind(std::uint16_t kind, StringValue text) {
  const ResultCode code = string_value_code(text);
  if (code != 0) return code;
  // Integers are pushed in the 8-byte number form too, so callers handle integer and number
  // results alike.
  switch (kind) {
    case var_kind::integer: return number_push_integer(text_to_int(text));
    case var_kind::text: return work_stack_push(text);
    case var_kind::number: return number_push_text(text);
    default: return rc::syntax_error;
  }
}

std::int16_t state_word_get(std::uint16_t n) {
  const void* element = value_table_get(table::integer_variables, n);
  if (!element) return 0;
  std::int16_t v;
  // Copied as bytes, so the table element needs no particular alignment.
  std::memcpy(&v, element, 2);
  return v;
}

ResultCode state_word_set(std::uint16_t n, std::int16_t value) {
  // An existing element is overwritten in place; the table is only asked for room when the element
  // is missing.
  if (void* element = value_table_get(table::integer_variables, n)) {
    std::memcpy(element, &value, 2);
    return 0;
  }
  return value_table_set(table::integer_variables, n, &value, 2) ? 0 : rc::struct_memory;
}

bool state_word_test(std::uint16_t n, std::uint16_t bits) {
  return (static_cast<std::uint16_t>(state_word_get(n)) & bits) != 0;
}

// The result is read after the change: with the word at 5 and bits 4, clearing leaves 1 and
// returns false, while setting leaves 5 and returns true.
bool state_word_flag(std::uint16_t n, std::uint16_t bits, bool on) {
  std::uint16_t v = static_cast<std::uint16_t>(state_word_get(n));
  v = on ? static_cast<std::uint16_t>(v | bits) : static_cast<std::uint16_t>(v & ~bits);
  state_word_set(n, static_cast<std::int16_t>(v));
  return (v & bits) != 0;
}

std::int64_t number_variable_get(std::uint16_t n) {
  const void* element = value_table_get(table::number_variables, n);
  if (!element) return 0;
  std::int64_t v;
  std::memcpy(&v, element, 8);
  return v;
}

ResultCode number_variable_set(std::uint16_t n, std::int64_t value) {
  if (void* element = value_table_get(table::number_variables, n)) {
    std::memcpy(element, &value, 8);
    return 0;
  }
  return value_table_set(table::number_variables, n, &value, 8) ? 0 : rc::struct_memory;
}

StringValue text_variable_get(std::uint16_t n) { return env_read(var_list::text_values_group, n); }

ResultCode text_variable_set(std::uint16_t n, StringValue text) {
  // With 3 entries, n = 2 rewrites the last and n = 3 appends, but n = 4 is refused because it
  // would leave a gap between names and values.
  if (n > env_count(var_list::text_values_group)) return rc::data_error;
  return env_write(var_list::text_values_group, n, text);
}

// Does not read names back from the store: counts start again at 0, which fits only a store whose
// name lists are empty. Taking over the pool's generation keeps check_generation from resetting
// again on the next call, and the new epoch tells holders of a VariableRef that their index is
// void.
void variables_reset() {
  g_index.slots.clear();
  g_index.slots.shrink_to_fit();
  g_index.names.clear();
  g_index.names.shrink_to_fit();
  g_index.used = 0;
  for (std::uint16_t& c : g_index.counts) c = 0;
  g_index.generation = pool_generation();
  ++g_epoch;
}

std::uint32_t variables_epoch() {
  // Checked first, so that a replaced pool already shows in the number returned here and not only
  // after the next lookup.
  check_generation();
  return g_epoch;
}

std::uint16_t variable_count(std::uint16_t list) {
  check_generation();
  // A list number out of range, such as the 0xFFFF of a kind that is not stored, counts as empty.
  return list < kListCount ? g_index.counts[list] : 0;
}
