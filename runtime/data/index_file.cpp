// The index of a data file: the file layout and, in memory, one counted B+-tree per key.
//
// DESIGN NOTES
//
// What this module owns: one pool block (owner 13) per open index, laid out as the
// IndexArrays header, K IndexKeyState entries, the free-number array and the node arena.
// Nodes are numbered from 1 (0 means none) and addressed by number, so that the block
// can move when it grows. A released node goes on a list threaded through its first word.
// The leaf map is a block of its own (K arrays of map_capacity node numbers, owner 13).
//
// Invariants: a leaf holds 1..kLeafRoom record numbers (a root leaf may hold none), each
// with the first 8 bytes of its key value; an inner node holds 1..kInnerRoom children,
// and for each its entry count, the record number of its first entry and that entry's
// kept prefix (copied from the child, never read again). A key's entries is the sum over
// its root. Every tree has its leaves at one depth. Nodes are never merged after
// removals, so a tree is never deeper than the largest it has been (at most log base 25
// of that size, plus one). Kept prefixes are the reader's at the time the entry went in;
// they are all 0 while no reader is attached (searches then compare records only).
// Every node's parent is the node listing it (0 for a root). The leaf map names, for
// every number a key lists, the leaf holding it (entries only move between leaves when
// a leaf splits, and the moved ones are noted then); for numbers no longer listed it
// may name any node, which is why index_locate checks the leaf and the way up.
// The cursor of a key names the leaf last read by position and that leaf's first
// position; it is trusted only while its stamp equals the index's, which every insert
// and removal changes.
//
// Bad input: index_load checks the file's size against its header and every record
// number against the data file's record count before building anything; a file that
// does not fit gives 136 and no index.
#include "runtime/data/index_file.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/fs/file_replace.h"
#include "platform/fs/file_system.h"
#include "runtime/core/memory_pool.h"

static_assert(std::endian::native == std::endian::little, "index files are little-endian; add byte swapping");

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kLeafRoom = 84;
constexpr std::uint32_t kInnerRoom = 50;
constexpr std::uint32_t kBulkLeaf = 64;    // entries per leaf when a key is built in one go
constexpr std::uint32_t kBulkInner = 40;   // children per inner node then
constexpr std::uint32_t kMaxDepth = 24;

struct Node {
  std::uint16_t count;
  std::uint16_t leaf;
  std::uint32_t parent;  // the node listing this one (0 for a root and a released node)
  union {
    struct {
      std::uint32_t numbers[kLeafRoom];
      std::uint64_t prefix[kLeafRoom];  // the first 8 bytes of each entry's key value
    } lf;
    struct {
      std::uint32_t child[kInnerRoom];
      std::uint32_t size[kInnerRoom];
      std::uint32_t first[kInnerRoom];
      std::uint32_t pad;
      std::uint64_t prefix[kInnerRoom];  // the first 8 bytes of each first entry's key value
    } inner;
    char bytes[1016];  // a node is 1 KiB
  };
};
static_assert(sizeof(Node) == 1024);

std::uint64_t block_bytes(std::uint16_t keys, std::uint32_t free_capacity, std::uint32_t node_capacity) {
  std::uint64_t head = sizeof(IndexArrays) + sizeof(IndexKeyState) * static_cast<std::uint64_t>(keys);
  head = (head + 7) & ~7ull;
  std::uint64_t numbers = 4ull * free_capacity;
  numbers = (numbers + 7) & ~7ull;
  return head + numbers + sizeof(Node) * static_cast<std::uint64_t>(node_capacity);
}

IndexKeyState* key_state(IndexArrays* index, std::uint16_t key) {
  return reinterpret_cast<IndexKeyState*>(reinterpret_cast<char*>(index) + sizeof(IndexArrays)) + (key - 1);
}
const IndexKeyState* key_state(const IndexArrays* index, std::uint16_t key) {
  return reinterpret_cast<const IndexKeyState*>(reinterpret_cast<const char*>(index) + sizeof(IndexArrays)) + (key - 1);
}

// Node number n (1..node_used).
Node* node(IndexArrays* index, std::uint32_t n) {
  return reinterpret_cast<Node*>(reinterpret_cast<char*>(index) + index->offset_nodes) + (n - 1);
}
const Node* node(const IndexArrays* index, std::uint32_t n) {
  return reinterpret_cast<const Node*>(reinterpret_cast<const char*>(index) + index->offset_nodes) + (n - 1);
}

// A fresh block for these capacities, holding a copy of old's contents when given.
IndexArrays* make_block(std::uint16_t keys, std::uint32_t free_capacity, std::uint32_t node_capacity,
                        const IndexArrays* old) {
  std::uint64_t bytes = block_bytes(keys, free_capacity, node_capacity);
  if (bytes > 0xFFFFFFF0ull) return nullptr;
  auto* index = static_cast<IndexArrays*>(pool_alloc_raw(owner::index_arrays, static_cast<std::uint32_t>(bytes)));
  if (!index) return nullptr;
  std::uint64_t head = (sizeof(IndexArrays) + sizeof(IndexKeyState) * static_cast<std::uint64_t>(keys) + 7) & ~7ull;
  if (old) {
    std::memcpy(index, old, head);
  } else {
    std::memset(index, 0, head);
    index->keys = keys;
  }
  index->free_capacity = free_capacity;
  index->node_capacity = node_capacity;
  index->offset_free = static_cast<std::uint32_t>(head);
  index->offset_nodes = static_cast<std::uint32_t>(head + ((4ull * free_capacity + 7) & ~7ull));
  if (old) {
    std::memcpy(reinterpret_cast<char*>(index) + index->offset_free,
                reinterpret_cast<const char*>(old) + old->offset_free, 4ull * old->free_count);
    std::memcpy(reinterpret_cast<char*>(index) + index->offset_nodes,
                reinterpret_cast<const char*>(old) + old->offset_nodes, sizeof(Node) * static_cast<std::uint64_t>(old->node_used));
  }
  return index;
}

// Grows the block to hold at least free_needed free numbers and nodes_needed more nodes: taken from
// the arena's unused end only (from_end: a key built in one go takes consecutive nodes), or also
// from the released ones.
ResultCode grow(IndexArrays** index, std::uint32_t free_needed, std::uint32_t nodes_needed, bool from_end) {
  IndexArrays* old = *index;
  std::uint32_t listed = 0;
  if (!from_end && old->node_capacity - old->node_used < nodes_needed)
    for (std::uint32_t n = old->node_free; n != 0 && listed < nodes_needed; n = node(old, n)->lf.numbers[0]) ++listed;
  std::uint64_t free_capacity = old->free_capacity;
  while (free_capacity < free_needed) free_capacity = free_capacity * 2 + 64;
  std::uint64_t node_capacity = old->node_capacity;
  while (node_capacity - old->node_used + listed < nodes_needed) node_capacity = node_capacity * 2 + 8;
  if (free_capacity == old->free_capacity && node_capacity == old->node_capacity) return 0;
  if (free_capacity > 0x3FFFFFFFull || node_capacity > 0x7FFFFFull) return rc::out_of_memory;
  IndexArrays* fresh = make_block(old->keys, static_cast<std::uint32_t>(free_capacity),
                                  static_cast<std::uint32_t>(node_capacity), old);
  if (!fresh) return rc::out_of_memory;
  pool_free(owner::index_arrays, old);
  *index = fresh;
  return 0;
}

// A node from the released list or the arena's unused end (room was made beforehand).
std::uint32_t take_node(IndexArrays* index, bool leaf) {
  std::uint32_t n = index->node_free;
  if (n != 0) {
    index->node_free = node(index, n)->lf.numbers[0];
  } else {
    n = ++index->node_used;
  }
  Node* fresh = node(index, n);
  fresh->count = 0;
  fresh->leaf = leaf ? 1 : 0;
  fresh->parent = 0;
  return n;
}

// A released node lists nothing, so that a stale leaf map entry never finds a number in it.
void release_node(IndexArrays* index, std::uint32_t n) {
  Node* x = node(index, n);
  x->lf.numbers[0] = index->node_free;
  x->count = 0;
  x->parent = 0;
  index->node_free = n;
}

// Grows the leaf map to hold record numbers below limit (with slack). The map only saves searches:
// when the pool refuses, it stays as it was (numbers beyond it are then found by searching).
void grow_map(IndexArrays* index, std::uint32_t limit) {
  if (limit <= index->map_capacity) return;
  std::uint64_t capacity = static_cast<std::uint64_t>(limit) + limit / 8 + 64;
  if (capacity < 2ull * index->map_capacity) capacity = 2ull * index->map_capacity;
  const std::uint64_t bytes = 4ull * capacity * index->keys;
  if (bytes > 0xFFFFFFF0ull) return;
  auto* map = static_cast<std::uint32_t*>(pool_alloc_raw(owner::index_arrays, static_cast<std::uint32_t>(bytes)));
  if (!map) return;
  std::memset(map, 0, bytes);
  if (index->leaf_map) {
    for (std::uint16_t k = 0; k < index->keys; ++k)
      std::memcpy(map + capacity * k, index->leaf_map + static_cast<std::uint64_t>(index->map_capacity) * k,
                  4ull * index->map_capacity);
    pool_free(owner::index_arrays, index->leaf_map);
  }
  index->leaf_map = map;
  index->map_capacity = static_cast<std::uint32_t>(capacity);
}

// Notes that record number now lies in leaf n of key k's tree.
void map_entry(IndexArrays* index, std::uint16_t key, std::uint32_t number, std::uint32_t n) {
  if (number < index->map_capacity) index->leaf_map[static_cast<std::uint64_t>(index->map_capacity) * (key - 1) + number] = n;
}

std::uint32_t first_of(const IndexArrays* index, std::uint32_t n) {
  const Node* x = node(index, n);
  if (x->count == 0) return kNone;
  return x->leaf ? x->lf.numbers[0] : x->inner.first[0];
}

// Asks for all of node n's cache lines at once, so that a search within it waits for memory once
// instead of once per step.
void prefetch_node(const IndexArrays* index, std::uint32_t n) {
  const char* bytes = reinterpret_cast<const char*>(node(index, n));
  for (std::size_t at = 0; at < sizeof(Node); at += 64) __builtin_prefetch(bytes + at);
}

// The kept prefix of node n's first entry.
std::uint64_t first_prefix_of(const IndexArrays* index, std::uint32_t n) {
  const Node* x = node(index, n);
  if (x->count == 0) return 0;
  return x->leaf ? x->lf.prefix[0] : x->inner.prefix[0];
}

// The key-value prefix of record number for key k, from the reader (0 without one).
std::uint64_t prefix_of(const IndexArrays* index, std::uint16_t key, std::uint32_t number) {
  return index->reader && number != kNone ? index->reader(key, number, index->reader_context) : 0;
}

// Sets entry i of an inner node to child n's first number and its kept prefix.
void set_first(const IndexArrays* index, Node* x, std::uint32_t i, std::uint32_t n) {
  x->inner.first[i] = first_of(index, n);
  x->inner.prefix[i] = first_prefix_of(index, n);
}

std::uint32_t total_of(const IndexArrays* index, std::uint32_t n) {
  const Node* x = node(index, n);
  if (x->leaf) return x->count;
  std::uint32_t total = 0;
  for (std::uint16_t i = 0; i < x->count; ++i) total += x->inner.size[i];
  return total;
}

// Depth of key k's tree (1 for a root leaf).
std::uint32_t depth_of(const IndexArrays* index, std::uint16_t key) {
  std::uint32_t depth = 1;
  for (std::uint32_t n = key_state(index, key)->root; !node(index, n)->leaf; n = node(index, n)->inner.child[0]) ++depth;
  return depth;
}

// Frees every node of the tree under n.
void release_tree(IndexArrays* index, std::uint32_t n) {
  Node* x = node(index, n);
  if (!x->leaf)
    for (std::uint16_t i = 0; i < x->count; ++i) release_tree(index, x->inner.child[i]);
  release_node(index, n);
}

// Copies the numbers under n into out in order; returns the end.
std::uint32_t* copy_tree(const IndexArrays* index, std::uint32_t n, std::uint32_t* out) {
  const Node* x = node(index, n);
  if (x->leaf) {
    std::memcpy(out, x->lf.numbers, 4ull * x->count);
    return out + x->count;
  }
  for (std::uint16_t i = 0; i < x->count; ++i) out = copy_tree(index, x->inner.child[i], out);
  return out;
}

// Nodes needed to build a tree of count entries in one go.
std::uint32_t bulk_nodes(std::uint32_t count) {
  std::uint32_t level = count == 0 ? 1 : (count + kBulkLeaf - 1) / kBulkLeaf;
  std::uint32_t total = level;
  while (level > 1) {
    level = (level + kBulkInner - 1) / kBulkInner;
    total += level;
  }
  return total;
}

bool read_words(FILE* stream, std::uint32_t* out, std::uint64_t count) {
  return count == 0 || std::fread(out, 4, count, stream) == count;
}

bool write_words(FILE* stream, const std::uint32_t* words, std::uint64_t count) {
  return count == 0 || std::fwrite(words, 4, count, stream) == count;
}

bool all_below(const std::uint32_t* words, std::uint32_t count, std::uint32_t limit) {
  for (std::uint32_t i = 0; i < count; ++i)
    if (words[i] >= limit) return false;
  return true;
}

}  // namespace

IndexArrays* index_create(std::uint16_t keys, std::uint32_t free_room) {
  if (keys == 0) keys = 1;
  std::uint32_t free_capacity = free_room + 64;
  IndexArrays* index = make_block(keys, free_capacity, static_cast<std::uint32_t>(keys) * 2u + 8u, nullptr);
  if (!index) return nullptr;
  for (std::uint16_t k = 1; k <= keys; ++k) {
    IndexKeyState* state = key_state(index, k);
    state->root = take_node(index, true);
    state->entries = 0;
    state->cursor_stamp = 0;
  }
  index->stamp = 1;
  return index;
}

void index_free(IndexArrays* index) {
  if (!index) return;
  if (index->leaf_map) pool_free(owner::index_arrays, index->leaf_map);
  pool_free(owner::index_arrays, index);
}

std::uint32_t* index_free_numbers(IndexArrays* index) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(index) + index->offset_free);
}

ResultCode index_make_room(IndexArrays** index, std::uint32_t record_limit) {
  IndexArrays* x = *index;
  std::uint32_t nodes = 0;
  for (std::uint16_t k = 1; k <= x->keys; ++k) nodes += depth_of(x, k) + 1;
  ResultCode code = grow(index, x->free_count + 1, nodes, false);
  if (code == 0) grow_map(*index, record_limit);
  return code;
}

namespace {

// Sets every kept prefix under n: leaf entries from table (by record number, below limit) or else
// from the reader, inner nodes from their children.
void refresh_prefixes(IndexArrays* index, std::uint16_t key, std::uint32_t n, const std::uint64_t* table,
                      std::uint32_t limit) {
  Node* x = node(index, n);
  if (x->leaf) {
    for (std::uint16_t i = 0; i < x->count; ++i) {
      const std::uint32_t number = x->lf.numbers[i];
      x->lf.prefix[i] = table && number < limit ? table[number] : prefix_of(index, key, number);
    }
    return;
  }
  for (std::uint16_t i = 0; i < x->count; ++i) {
    refresh_prefixes(index, key, x->inner.child[i], table, limit);
    x->inner.prefix[i] = first_prefix_of(index, x->inner.child[i]);
  }
}

// One more than the largest record number under n (0 when none).
std::uint32_t number_limit(const IndexArrays* index, std::uint32_t n) {
  const Node* x = node(index, n);
  std::uint32_t limit = 0;
  if (x->leaf) {
    for (std::uint16_t i = 0; i < x->count; ++i) limit = x->lf.numbers[i] >= limit ? x->lf.numbers[i] + 1 : limit;
    return limit;
  }
  for (std::uint16_t i = 0; i < x->count; ++i) {
    const std::uint32_t below = number_limit(index, x->inner.child[i]);
    limit = below > limit ? below : limit;
  }
  return limit;
}

// Takes the prefixes of key k's tree (root n, numbers below limit) from the reader. The reader is
// asked for every number below limit in turn, which reads the records in their order (a record
// order walk instead of one at random per entry), into a scratch table; without room for it, for
// each entry.
void take_prefixes(IndexArrays* index, std::uint16_t key, std::uint32_t n, std::uint32_t limit) {
  if (!index->reader) return;
  std::uint64_t* table = nullptr;
  if (limit > 0 && limit < 0x1FFFFFFEu)
    table = static_cast<std::uint64_t*>(pool_alloc_raw(owner::index_arrays, 8u * limit));
  if (table)
    for (std::uint32_t number = 0; number < limit; ++number) table[number] = index->reader(key, number, index->reader_context);
  refresh_prefixes(index, key, n, table, table ? limit : 0);
  if (table) pool_free(owner::index_arrays, table);
}

// Builds key k's tree in one go from count numbers in order: from numbers, or read from stream
// (each below limit). Leaves are filled to kBulkLeaf, inner nodes to kBulkInner; the nodes come
// from the arena's end, so that each level is a run of consecutive node numbers. 145 without
// memory (the key is then unchanged), 136 when the stream falls short or holds a number at or
// above limit (the key is then incomplete: the caller drops the index).
ResultCode build_key(IndexArrays** index, std::uint16_t key, const std::uint32_t* numbers, FILE* stream,
                     std::uint32_t count, std::uint32_t limit) {
  // A slack of a quarter more nodes, so that the inserts of a working day seldom grow the block.
  ResultCode code = grow(index, (*index)->free_count, bulk_nodes(count) + bulk_nodes(count) / 4 + 8, true);
  std::uint32_t map_limit = limit;
  if (numbers)
    for (std::uint32_t i = 0; i < count; ++i) map_limit = numbers[i] >= map_limit ? numbers[i] + 1 : map_limit;
  if (code != 0) return code;
  grow_map(*index, map_limit);
  IndexArrays* x = *index;
  IndexKeyState* state = key_state(x, key);
  release_tree(x, state->root);
  std::uint32_t leaves = count == 0 ? 1 : (count + kBulkLeaf - 1) / kBulkLeaf;
  std::uint32_t level_start = x->node_used + 1;
  std::uint32_t done = 0;
  for (std::uint32_t i = 0; i < leaves; ++i) {
    Node* leaf = node(x, ++x->node_used);
    leaf->leaf = 1;
    std::uint32_t take = count - done < kBulkLeaf ? count - done : kBulkLeaf;
    if (numbers) {
      std::memcpy(leaf->lf.numbers, numbers + done, 4ull * take);
    } else if (!read_words(stream, leaf->lf.numbers, take) || !all_below(leaf->lf.numbers, take, limit)) {
      leaf->count = 0;
      state->root = x->node_used;
      state->entries = 0;
      return rc::read_error;
    }
    leaf->count = static_cast<std::uint16_t>(take);
    leaf->parent = 0;
    for (std::uint32_t j = 0; j < take; ++j) {
      leaf->lf.prefix[j] = 0;  // taken below
      map_entry(x, key, leaf->lf.numbers[j], x->node_used);
    }
    done += take;
  }
  std::uint32_t width = leaves;
  while (width > 1) {
    std::uint32_t parents = (width + kBulkInner - 1) / kBulkInner;
    std::uint32_t parent_start = x->node_used + 1;
    for (std::uint32_t p = 0; p < parents; ++p) {
      Node* parent = node(x, ++x->node_used);
      parent->leaf = 0;
      parent->parent = 0;
      std::uint32_t from = p * kBulkInner;
      std::uint32_t to = from + kBulkInner < width ? from + kBulkInner : width;
      for (std::uint32_t c = from; c < to; ++c) {
        parent->inner.child[c - from] = level_start + c;
        node(x, level_start + c)->parent = x->node_used;
        parent->inner.size[c - from] = total_of(x, level_start + c);
        set_first(x, parent, c - from, level_start + c);
      }
      parent->count = static_cast<std::uint16_t>(to - from);
    }
    level_start = parent_start;
    width = parents;
  }
  state->root = level_start;
  state->entries = count;
  take_prefixes(x, key, level_start, map_limit);
  ++x->stamp;
  return 0;
}

}  // namespace

ResultCode index_set_key(IndexArrays** index, std::uint16_t key, const std::uint32_t* numbers, std::uint32_t count) {
  return build_key(index, key, numbers, nullptr, count, 0);
}

std::uint32_t index_record_at(IndexArrays* index, std::uint16_t key, std::uint32_t position) {
  IndexKeyState* state = key_state(index, key);
  if (position >= state->entries) return kNone;
  if (state->cursor_stamp == index->stamp && position >= state->cursor_start) {
    const Node* leaf = node(index, state->cursor_leaf);
    if (position - state->cursor_start < leaf->count) return leaf->lf.numbers[position - state->cursor_start];
  }
  std::uint32_t n = state->root;
  std::uint32_t start = 0;
  std::uint32_t p = position;
  for (const Node* x = node(index, n); !x->leaf; x = node(index, n)) {
    std::uint16_t i = 0;
    while (i + 1 < x->count && p >= x->inner.size[i]) {
      p -= x->inner.size[i];
      start += x->inner.size[i];
      ++i;
    }
    n = x->inner.child[i];
  }
  state->cursor_leaf = n;
  state->cursor_start = start;
  state->cursor_stamp = index->stamp;
  return node(index, n)->lf.numbers[p];
}

std::uint32_t index_peek_at(const IndexArrays* index, std::uint16_t key, std::uint32_t position) {
  const IndexKeyState* state = key_state(index, key);
  if (state->cursor_stamp != index->stamp || position < state->cursor_start || position >= state->entries) return kNone;
  const Node* leaf = node(index, state->cursor_leaf);
  return position - state->cursor_start < leaf->count ? leaf->lf.numbers[position - state->cursor_start] : kNone;
}

void index_attach_reader(IndexArrays* index, IndexPrefixReader reader, void* context) {
  index->reader = reader;
  index->reader_context = context;
  for (std::uint16_t k = 1; k <= index->keys; ++k) {
    const std::uint32_t root = key_state(index, k)->root;
    take_prefixes(index, k, root, number_limit(index, root));
  }
}

void index_copy_key(const IndexArrays* index, std::uint16_t key, std::uint32_t* out) {
  copy_tree(index, key_state(index, key)->root, out);
}

std::uint32_t index_locate(const IndexArrays* index, std::uint16_t key, std::uint32_t number) {
  if (number >= index->map_capacity) return kNone;
  std::uint32_t n = index->leaf_map[static_cast<std::uint64_t>(index->map_capacity) * (key - 1) + number];
  if (n == 0 || n > index->node_used) return kNone;
  const Node* x = node(index, n);
  if (!x->leaf) return kNone;
  std::uint32_t position = kNone;
  for (std::uint16_t i = 0; i < x->count; ++i)
    if (x->lf.numbers[i] == number) {
      position = i;
      break;
    }
  if (position == kNone) return kNone;
  // Upward to the root, adding the entries of the siblings before each node on the way.
  for (std::uint32_t depth = 0; depth < kMaxDepth; ++depth) {
    std::uint32_t up = node(index, n)->parent;
    if (up == 0) return n == key_state(index, key)->root ? position : kNone;
    if (up > index->node_used) return kNone;
    const Node* parent = node(index, up);
    if (parent->leaf) return kNone;
    std::uint16_t i = 0;
    while (i < parent->count && parent->inner.child[i] != n) position += parent->inner.size[i++];
    if (i == parent->count) return kNone;
    n = up;
  }
  return kNone;
}

std::uint32_t index_position_of(const IndexArrays* index, std::uint16_t key, std::uint32_t number) {
  std::uint32_t located = index_locate(index, key, number);
  if (located != kNone) return located;
  // An in-order walk with an explicit stack of (node, next child).
  std::uint32_t stack_node[kMaxDepth];
  std::uint16_t stack_next[kMaxDepth];
  std::uint32_t depth = 0;
  std::uint32_t position = 0;
  stack_node[0] = key_state(index, key)->root;
  stack_next[0] = 0;
  depth = 1;
  while (depth > 0) {
    const Node* x = node(index, stack_node[depth - 1]);
    if (x->leaf) {
      for (std::uint16_t i = 0; i < x->count; ++i)
        if (x->lf.numbers[i] == number) return position + i;
      position += x->count;
      --depth;
      continue;
    }
    if (stack_next[depth - 1] >= x->count) {
      --depth;
      continue;
    }
    std::uint32_t child = x->inner.child[stack_next[depth - 1]++];
    if (depth >= kMaxDepth) return kNone;
    stack_node[depth] = child;
    stack_next[depth] = 0;
    ++depth;
  }
  return kNone;
}

std::uint32_t index_bound(IndexArrays* index, std::uint16_t key, IndexAfter after, void* context, const IndexProbe* probe) {
  std::uint32_t n = key_state(index, key)->root;
  prefetch_node(index, n);
  std::uint32_t base = 0;
  const bool prefixed = probe && index->reader && probe->length > 0;
  const unsigned shift = prefixed && probe->length < 8 ? 8u * (8u - probe->length) : 0u;
  const std::uint64_t wanted = prefixed ? probe->prefix >> shift : 0;
  // Whether entry first (prefix stored) lies before the bound: by the prefixes where they differ
  // (or where they are the whole searched value), else by the record itself.
  auto before = [&](std::uint32_t first, std::uint64_t prefix) {
    if (prefixed) {
      const std::uint64_t have = prefix >> shift;
      if (wanted != have) return wanted > have;
      if (probe->whole) return probe->upper;
    }
    return after(first, context);
  };
  for (const Node* x = node(index, n); !x->leaf; x = node(index, n)) {
    // The last child whose first entry still lies before the bound holds the bound (or its end does).
    std::uint16_t lo = 0;
    std::uint16_t hi = static_cast<std::uint16_t>(x->count - 1);
    while (lo < hi) {
      std::uint16_t mid = static_cast<std::uint16_t>((lo + hi + 1) / 2);
      if (before(x->inner.first[mid], x->inner.prefix[mid]))
        lo = mid;
      else
        hi = static_cast<std::uint16_t>(mid - 1);
    }
    n = x->inner.child[lo];
    prefetch_node(index, n);
    for (std::uint16_t i = 0; i < lo; ++i) base += x->inner.size[i];
  }
  const Node* leaf = node(index, n);
  std::uint32_t lo = 0;
  std::uint32_t hi = leaf->count;
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo) / 2;
    if (before(leaf->lf.numbers[mid], leaf->lf.prefix[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  // The entry found is read next: the leaf becomes the key's cursor.
  IndexKeyState* state = key_state(index, key);
  state->cursor_leaf = n;
  state->cursor_start = base;
  state->cursor_stamp = index->stamp;
  return base + lo;
}

void index_insert_at(IndexArrays* index, std::uint16_t key, std::uint32_t position, std::uint32_t number) {
  IndexKeyState* state = key_state(index, key);
  if (position > state->entries) position = state->entries;
  std::uint32_t path[kMaxDepth];
  std::uint16_t slot[kMaxDepth];
  std::uint32_t depth = 0;
  std::uint32_t n = state->root;
  std::uint32_t p = position;
  for (Node* x = node(index, n); !x->leaf; x = node(index, n)) {
    std::uint16_t i = 0;
    while (i + 1 < x->count && p > x->inner.size[i]) {
      p -= x->inner.size[i];
      ++i;
    }
    // At a child's end the entry goes to its end, not to the next child's start.
    if (p > x->inner.size[i]) p = x->inner.size[i];
    ++x->inner.size[i];
    path[depth] = n;
    slot[depth] = i;
    ++depth;
    n = x->inner.child[i];
  }
  Node* leaf = node(index, n);
  std::uint32_t right = 0;  // a node split off to the right, to be linked into the parent
  const std::uint64_t prefix = prefix_of(index, key, number);
  if (leaf->count < kLeafRoom) {
    std::memmove(leaf->lf.numbers + p + 1, leaf->lf.numbers + p, 4ull * (leaf->count - p));
    std::memmove(leaf->lf.prefix + p + 1, leaf->lf.prefix + p, 8ull * (leaf->count - p));
    leaf->lf.numbers[p] = number;
    leaf->lf.prefix[p] = prefix;
    ++leaf->count;
    map_entry(index, key, number, n);
  } else {
    right = take_node(index, true);
    leaf = node(index, n);
    Node* other = node(index, right);
    // The full leaf plus the new entry, split in two halves.
    std::uint32_t merged[kLeafRoom + 1];
    std::uint64_t merged_prefix[kLeafRoom + 1];
    std::memcpy(merged, leaf->lf.numbers, 4ull * p);
    std::memcpy(merged_prefix, leaf->lf.prefix, 8ull * p);
    merged[p] = number;
    merged_prefix[p] = prefix;
    std::memcpy(merged + p + 1, leaf->lf.numbers + p, 4ull * (leaf->count - p));
    std::memcpy(merged_prefix + p + 1, leaf->lf.prefix + p, 8ull * (leaf->count - p));
    std::uint32_t total = leaf->count + 1u;
    std::uint32_t half = total / 2;
    std::memcpy(leaf->lf.numbers, merged, 4ull * half);
    std::memcpy(leaf->lf.prefix, merged_prefix, 8ull * half);
    leaf->count = static_cast<std::uint16_t>(half);
    std::memcpy(other->lf.numbers, merged + half, 4ull * (total - half));
    std::memcpy(other->lf.prefix, merged_prefix + half, 8ull * (total - half));
    other->count = static_cast<std::uint16_t>(total - half);
    if (p < half) map_entry(index, key, number, n);
    for (std::uint32_t j = 0; j < other->count; ++j) map_entry(index, key, other->lf.numbers[j], right);
  }
  // Upward: fix first numbers and sizes, link split-off nodes, split full parents.
  std::uint32_t child = n;
  while (depth > 0) {
    --depth;
    std::uint32_t parent_number = path[depth];
    Node* parent = node(index, parent_number);
    std::uint16_t i = slot[depth];
    set_first(index, parent, i, child);
    std::uint32_t next_right = 0;
    if (right != 0) {
      parent->inner.size[i] = total_of(index, child);
      std::uint32_t right_size = total_of(index, right);
      std::uint32_t right_first = first_of(index, right);
      std::uint64_t right_prefix = first_prefix_of(index, right);
      if (parent->count < kInnerRoom) {
        std::uint16_t at = static_cast<std::uint16_t>(i + 1);
        std::uint16_t move = static_cast<std::uint16_t>(parent->count - at);
        std::memmove(parent->inner.child + at + 1, parent->inner.child + at, 4ull * move);
        std::memmove(parent->inner.size + at + 1, parent->inner.size + at, 4ull * move);
        std::memmove(parent->inner.first + at + 1, parent->inner.first + at, 4ull * move);
        std::memmove(parent->inner.prefix + at + 1, parent->inner.prefix + at, 8ull * move);
        parent->inner.child[at] = right;
        parent->inner.size[at] = right_size;
        parent->inner.first[at] = right_first;
        parent->inner.prefix[at] = right_prefix;
        ++parent->count;
        node(index, right)->parent = parent_number;
      } else {
        next_right = take_node(index, false);
        parent = node(index, parent_number);
        Node* other = node(index, next_right);
        std::uint32_t child_list[kInnerRoom + 1], size_list[kInnerRoom + 1], first_list[kInnerRoom + 1];
        std::uint64_t prefix_list[kInnerRoom + 1];
        std::uint32_t at = i + 1u;
        std::uint32_t total = parent->count + 1u;
        for (std::uint32_t j = 0, s = 0; j < total; ++j) {
          if (j == at) {
            child_list[j] = right;
            size_list[j] = right_size;
            first_list[j] = right_first;
            prefix_list[j] = right_prefix;
          } else {
            child_list[j] = parent->inner.child[s];
            size_list[j] = parent->inner.size[s];
            first_list[j] = parent->inner.first[s];
            prefix_list[j] = parent->inner.prefix[s];
            ++s;
          }
        }
        std::uint32_t half = total / 2;
        for (std::uint32_t j = 0; j < half; ++j) {
          node(index, child_list[j])->parent = parent_number;
          parent->inner.child[j] = child_list[j];
          parent->inner.size[j] = size_list[j];
          parent->inner.first[j] = first_list[j];
          parent->inner.prefix[j] = prefix_list[j];
        }
        parent->count = static_cast<std::uint16_t>(half);
        for (std::uint32_t j = half; j < total; ++j) {
          node(index, child_list[j])->parent = next_right;
          other->inner.child[j - half] = child_list[j];
          other->inner.size[j - half] = size_list[j];
          other->inner.first[j - half] = first_list[j];
          other->inner.prefix[j - half] = prefix_list[j];
        }
        other->count = static_cast<std::uint16_t>(total - half);
      }
    }
    right = next_right;
    child = parent_number;
  }
  if (right != 0) {
    // The root split: a new root over both halves.
    std::uint32_t old_root = state->root;
    std::uint32_t top = take_node(index, false);
    Node* root = node(index, top);
    root->count = 2;
    root->inner.child[0] = old_root;
    root->inner.size[0] = total_of(index, old_root);
    set_first(index, root, 0, old_root);
    root->inner.child[1] = right;
    root->inner.size[1] = total_of(index, right);
    set_first(index, root, 1, right);
    node(index, old_root)->parent = top;
    node(index, right)->parent = top;
    state->root = top;
  }
  ++state->entries;
  ++index->stamp;
}

void index_remove_at(IndexArrays* index, std::uint16_t key, std::uint32_t position) {
  IndexKeyState* state = key_state(index, key);
  if (position >= state->entries) return;
  std::uint32_t path[kMaxDepth];
  std::uint16_t slot[kMaxDepth];
  std::uint32_t depth = 0;
  std::uint32_t n = state->root;
  std::uint32_t p = position;
  for (Node* x = node(index, n); !x->leaf; x = node(index, n)) {
    std::uint16_t i = 0;
    while (i + 1 < x->count && p >= x->inner.size[i]) {
      p -= x->inner.size[i];
      ++i;
    }
    --x->inner.size[i];
    path[depth] = n;
    slot[depth] = i;
    ++depth;
    n = x->inner.child[i];
  }
  Node* leaf = node(index, n);
  std::memmove(leaf->lf.numbers + p, leaf->lf.numbers + p + 1, 4ull * (leaf->count - p - 1));
  std::memmove(leaf->lf.prefix + p, leaf->lf.prefix + p + 1, 8ull * (leaf->count - p - 1));
  --leaf->count;
  // Upward: an emptied node leaves its parent; the others pass their first number up.
  bool emptied = leaf->count == 0 && depth > 0;
  std::uint32_t child = n;
  while (depth > 0) {
    --depth;
    Node* parent = node(index, path[depth]);
    std::uint16_t i = slot[depth];
    if (emptied) {
      release_node(index, child);
      std::uint16_t move = static_cast<std::uint16_t>(parent->count - i - 1);
      std::memmove(parent->inner.child + i, parent->inner.child + i + 1, 4ull * move);
      std::memmove(parent->inner.size + i, parent->inner.size + i + 1, 4ull * move);
      std::memmove(parent->inner.first + i, parent->inner.first + i + 1, 4ull * move);
      std::memmove(parent->inner.prefix + i, parent->inner.prefix + i + 1, 8ull * move);
      --parent->count;
      emptied = parent->count == 0 && depth > 0;
    } else {
      set_first(index, parent, i, child);
    }
    child = path[depth];
  }
  // A root left with one child gives way to it; an emptied root becomes an empty leaf.
  for (;;) {
    Node* root = node(index, state->root);
    if (root->leaf) break;
    if (root->count == 0) {
      root->leaf = 1;
      break;
    }
    if (root->count != 1) break;
    std::uint32_t only = root->inner.child[0];
    release_node(index, state->root);
    state->root = only;
    node(index, only)->parent = 0;
  }
  --state->entries;
  ++index->stamp;
}

ResultCode index_load(StringValue path, std::uint16_t keys, std::uint32_t record_count, IndexArrays** index) {
  *index = nullptr;
  if (keys == 0) keys = 1;
  std::uint64_t size = 0;
  FILE* stream = nullptr;
  if (fs_size(sv_view(path), &size) != fs_code::ok || size == 0 ||
      fs_open_stream(sv_view(path), "rb", &stream) != fs_code::ok) {
    *index = index_create(keys, 0);
    return *index ? 0 : rc::out_of_memory;
  }
  std::uint32_t header[2] = {0, 0};
  ResultCode code = 0;
  if (!read_words(stream, header, 2)) code = rc::read_error;
  std::uint32_t free_count = header[0];
  std::uint32_t live = header[1];
  if (code == 0 && (free_count > record_count || live > record_count ||
                    size != 8ull + 4ull * free_count + 4ull * live * keys))
    code = rc::read_error;
  IndexArrays* loaded = nullptr;
  if (code == 0) {
    loaded = index_create(keys, free_count + live / 8);
    if (!loaded) code = rc::out_of_memory;
  }
  if (code == 0) {
    loaded->free_count = free_count;
    if (!read_words(stream, index_free_numbers(loaded), free_count) ||
        !all_below(index_free_numbers(loaded), free_count, record_count))
      code = rc::read_error;
    for (std::uint16_t k = 1; code == 0 && k <= keys; ++k) code = build_key(&loaded, k, nullptr, stream, live, record_count);
    loaded->live = live;
  }
  std::fclose(stream);
  if (code != 0) {
    index_free(loaded);
    return code;
  }
  loaded->changed = 0;
  *index = loaded;
  return 0;
}

std::uint64_t index_file_size(const IndexArrays* index) {
  return 8ull + 4ull * index->free_count + 4ull * index->live * index->keys;
}

namespace {
// Writes the leaves under n in order.
bool write_tree(FILE* stream, const IndexArrays* index, std::uint32_t n) {
  const Node* x = node(index, n);
  if (x->leaf) return write_words(stream, x->lf.numbers, x->count);
  for (std::uint16_t i = 0; i < x->count; ++i)
    if (!write_tree(stream, index, x->inner.child[i])) return false;
  return true;
}

// The index file's content: the header, the free numbers, the key orders.
bool write_index(FILE* stream, void* context) {
  auto* index = static_cast<IndexArrays*>(context);
  std::uint32_t header[2] = {index->free_count, index->live};
  bool written = write_words(stream, header, 2) && write_words(stream, index_free_numbers(index), index->free_count);
  for (std::uint16_t k = 1; written && k <= index->keys; ++k) written = write_tree(stream, index, key_state(index, k)->root);
  return written;
}

FsCode g_save_failure = fs_code::ok;  // the cause of the last index_save that failed
}  // namespace

const char* index_save_failure_text() { return fs_code_text(g_save_failure); }

ResultCode index_save(const IndexArrays* index, StringValue path, bool sync) {
  FsCode code = fs_replace_file(sv_view(path), write_index, const_cast<IndexArrays*>(index), sync);
  if (code != fs_code::ok) g_save_failure = code;
  return code == fs_code::ok ? 0 : rc::write_error;
}

bool index_counts_beyond(StringValue path, std::uint16_t keys, std::uint32_t record_count) {
  if (keys == 0) keys = 1;
  std::uint64_t size = 0;
  FILE* stream = nullptr;
  if (fs_size(sv_view(path), &size) != fs_code::ok || size < 8 || fs_open_stream(sv_view(path), "rb", &stream) != fs_code::ok)
    return false;
  std::uint32_t header[2] = {0, 0};
  const bool read = read_words(stream, header, 2);
  std::fclose(stream);
  return read && size == 8ull + 4ull * header[0] + 4ull * header[1] * keys &&
         static_cast<std::uint64_t>(header[0]) + header[1] > record_count;
}
