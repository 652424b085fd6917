// Dimensioned arrays.
#include "runtime/expr/variable_arrays.h"

#include <cstring>

#include "runtime/core/last_error.h"
#include "runtime/core/memory_pool.h"
#include "runtime/core/number_value.h"
#include "runtime/core/value_table.h"
#include "runtime/core/work_stack.h"
#include "runtime/expr/variables.h"

namespace {

// Keeps arrays as fixed-size elements in one pool block each, described by an ArrayDescriptor
// stored under the index that the name index gives the array's name. array_create checks kind,
// bounds and size before it touches the store, then allocates the block and publishes the
// descriptor. array_read and array_write go from the name to the descriptor, from the subscripts
// to one flat position, and only then to the element's bytes. A missing array is created by
// array_read but answered with kDimensionError by array_write and array_fill.
constexpr ResultCode kDimensionError = 149;  // "DIMSTRUCERROR"

ArrayDescriptor* descriptor_at(std::uint16_t index) {
  return static_cast<ArrayDescriptor*>(value_table_get(table::arrays, index));
}

// A text element needs 2 bytes more than its capacity for the length in front: a text_length of 20
// gives 22, and 0 gives 66. The result 0 for other kinds makes array_create refuse.
std::uint16_t element_size_of(std::uint16_t kind, std::uint16_t text_length) {
  switch (kind) {
    case var_kind::integer: return 2;
    case var_kind::number: return 8;
    case var_kind::text: return static_cast<std::uint16_t>(2 + (text_length ? text_length : kArrayDefaultTextLength));
    default: return 0;
  }
}

// Folds the subscripts into one position, dimension by dimension. With bounds 2 and 3 the sizes
// are 3 and 4, so (1;2) gives 1 * 4 + 2 = 6. Subscripts not given count as 0, and those beyond
// dimension_count are ignored.
std::uint32_t position_of(const ArrayDescriptor* array, const std::int32_t* subscripts, std::uint16_t count) {
  std::int64_t position = 0;
  for (std::uint16_t i = 0; i < array->dimension_count; ++i) {
    const std::int64_t s = i < count ? subscripts[i] : 0;
    if (s < 0) return 0xFFFFFFFFu;
    position = position * array->sizes[i] + s;
  }
  if (position >= array->element_count) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(position);
}

ResultCode push_element(const ArrayDescriptor* array, std::uint32_t position) {
  const char* element = array->data + static_cast<std::size_t>(position) * array->element_size;
  switch (array->element_kind) {
    case var_kind::integer: {
      std::int16_t v;
      std::memcpy(&v, element, 2);
      // The 16-bit value is widened to number form, so that callers meet integers and numbers in
      // the same 8-byte form.
      return number_push_integer(v);
    }
    // Number elements are kept in number form already, so their bytes are pushed unchanged.
    case var_kind::number: return work_stack_push(string_value_make(element, 8));
    default: {
      std::uint16_t length;
      // Copied with memcpy because an odd text capacity puts some elements at odd addresses:
      // capacity 5 makes elements of 7 bytes, and the second starts at offset 7.
      std::memcpy(&length, element, 2);
      return work_stack_push(string_value_make(element + 2, length));
    }
  }
}

void store_element(const ArrayDescriptor* array, std::uint32_t position, StringValue value) {
  char* element = array->data + static_cast<std::size_t>(position) * array->element_size;
  switch (array->element_kind) {
    case var_kind::integer: {
      // The 16-bit scale is 0 from _PRECIS 16 on; the element then takes 0.
      const std::int64_t unit = number_scale_unit();
      // The value is scaled by unit, and the division truncates toward zero: with a unit of 100,
      // 275 (2.75) is stored as 2.
      const std::int64_t n = unit == 0 ? 0 : number_from_value(value) / unit;
      const auto v = static_cast<std::int16_t>(n);
      std::memcpy(element, &v, 2);
      break;
    }
    case var_kind::number: {
      const std::int64_t n = number_from_value(value);
      std::memcpy(element, &n, 8);
      break;
    }
    default: {
      const std::uint16_t capacity = static_cast<std::uint16_t>(array->element_size - 2);
      // A text longer than the capacity is cut, which keeps it from running into the next element.
      const std::uint16_t length = value.length < capacity ? value.length : capacity;
      std::memcpy(element, &length, 2);
      // memmove allows the value to overlap the element, as when it is a piece of that same
      // element's text.
      if (length) std::memmove(element + 2, value.pointer, length);
      break;
    }
  }
}

}  // namespace

constexpr std::uint64_t kArrayMaxBytes = 64u << 20;  // 64 MiB

ResultCode array_create(StringValue name, const std::int32_t* bounds, std::uint16_t count, std::uint16_t text_length) {
  if (count > kArrayMaxDimensions) return kDimensionError;
  if (!name.pointer || name.length < 2 || variable_kind(name) != var_kind::array) return rc::syntax_error;
  // The bracket is left off to find the element kind: "A#(" is tested as "A#" and gives number.
  const std::uint16_t kind = variable_kind(string_value_make(name.pointer, static_cast<std::uint16_t>(name.length - 1)));
  if (kind != var_kind::integer && kind != var_kind::number && kind != var_kind::text) return rc::incompatible_types;
  ArrayDescriptor array{};
  array.element_kind = kind;
  array.dimension_count = count;
  std::uint64_t product = 1;
  for (std::uint16_t i = 0; i < count; ++i) {
    // A bound of 0xFFFF would need a size of 65536, which does not fit the 16-bit sizes entry.
    if (bounds[i] < 0 || bounds[i] >= 0xFFFF) return rc::syntax_error;
    array.sizes[i] = static_cast<std::uint16_t>(bounds[i] + 1);
    product *= array.sizes[i];
  }
  array.element_size = element_size_of(kind, text_length);
  // A product of 1 means no dimensions or only bounds of 0; neither is accepted as an array.
  if (product <= 1 || array.element_size == 0) return rc::syntax_error;
  // One array's data is one pool block; a declaration asking for more than kArrayMaxBytes (a
  // mistyped bound in a configuration or a form) is refused instead of taking the machine's memory.
  if (product * array.element_size > kArrayMaxBytes) return rc::out_of_memory;
  array.element_count = static_cast<std::uint32_t>(product);
  std::uint16_t index = variable_lookup(name).index;
  if (index == 0xFFFF) index = variable_create(name, var_kind::array);
  if (index == 0xFFFF) return rc::var_name_error;
  // The new block is allocated before the old one is freed, so that a redeclaration that finds no
  // memory leaves the existing array as it was.
  array.data = static_cast<char*>(pool_alloc(owner::arrays, array.element_count * array.element_size));
  if (!array.data) return rc::out_of_memory;
  if (ArrayDescriptor* old = descriptor_at(index)) {
    if (old->data) pool_free(owner::arrays, old->data);
  }
  if (!value_table_set(table::arrays, index, &array, sizeof array)) {
    pool_free(owner::arrays, array.data);
    return rc::struct_memory;
  }
  return 0;
}

const ArrayDescriptor* array_find(StringValue name) {
  const VariableRef ref = variable_lookup(name);
  if (ref.kind != var_kind::array || ref.index == 0xFFFF) return nullptr;
  const ArrayDescriptor* array = descriptor_at(ref.index);
  // A name can be in the list without data, for instance when its creation failed after
  // variable_create; that counts as no array.
  return array && array->data ? array : nullptr;
}

// A missing array is reported through code alone, while a position outside the array is also
// recorded as an error.
std::uint32_t array_element(StringValue name, const std::int32_t* subscripts, std::uint16_t count, ResultCode* code) {
  const ArrayDescriptor* array = array_find(name);
  if (!array) {
    *code = kDimensionError;
    return 0xFFFFFFFFu;
  }
  const std::uint32_t position = position_of(array, subscripts, count);
  *code = position == 0xFFFFFFFFu ? record_error(1, origin::var_assign, rc::data_out_of_bounds, rc::data_out_of_bounds) : 0;
  return position;
}

ResultCode array_read(StringValue name, const std::int32_t* subscripts, std::uint16_t count) {
  if (!array_find(name)) {
    // Reading element 3 of an unknown array creates it with subscripts 0 to 3. A creation failure
    // of whatever cause becomes rc::internal, which includes a first read with subscript 0 alone.
    if (array_create(name, subscripts, count, 0) != 0) return rc::internal;
  }
  ResultCode code = 0;
  const std::uint32_t position = array_element(name, subscripts, count, &code);
  if (code != 0) return code;
  return push_element(array_find(name), position);
}

ResultCode array_write(StringValue name, const std::int32_t* subscripts, std::uint16_t count, StringValue value) {
  const ResultCode value_code = string_value_code(value);
  if (value_code != 0) return value_code;
  ResultCode code = 0;
  const std::uint32_t position = array_element(name, subscripts, count, &code);
  if (code != 0) return code;
  const ArrayDescriptor* array = array_find(name);
  store_element(array, position, value);
  const StackMark mark = work_stack_mark();
  // The element is read back instead of pushing value, so the caller sees what was really stored,
  // such as a cut text or an integer without its fraction.
  code = push_element(array, position);
  if (code == 0) work_stack_return(mark, work_stack_top());
  return code;
}

ResultCode array_fill(StringValue name, StringValue value, std::uint32_t first, std::uint32_t count) {
  const ResultCode value_code = string_value_code(value);
  if (value_code != 0) return value_code;
  const ArrayDescriptor* array = array_find(name);
  if (!array) return kDimensionError;
  // Stops at the array's end without an error: with 10 elements, first 8 and count 5, only
  // positions 8 and 9 are written.
  for (std::uint32_t i = 0; i < count && first + i < array->element_count; ++i) store_element(array, first + i, value);
  return 0;
}

void arrays_free_all() {
  const std::uint16_t count = value_table_info(table::arrays, 0);
  // i runs one above the index, because an unsigned counter could not go below 0 to end the loop.
  for (std::uint16_t i = count; i > 0; --i) {
    ArrayDescriptor* array = descriptor_at(static_cast<std::uint16_t>(i - 1));
    if (array && array->data) {
      pool_free(owner::arrays, array->data);
      array->data = nullptr;
    }
  }
  // The table goes last, since its descriptors hold the only addresses of the blocks.
  value_table_free(table::arrays);
}
