#pragma once
// The index of a data file, in memory and on disk.
//
// On disk (all numbers 32-bit little-endian): F, N, the F free record numbers
// (the last one is reused first), then for each of the K keys the N live record
// numbers in ascending order of that key's value. An empty or missing file reads
// as N = 0 and F = 0.
//
// In memory: one pool block (owner 13) holding the header below, a state per key,
// the free numbers and an arena of fixed-size nodes. Each key's order is a counted
// B+-tree of those nodes: leaves hold record numbers in order, each with the first 8
// bytes of its key value, inner nodes hold for each child its node number, the count
// of entries under it and its first record number and key bytes; every node names its
// parent. Reading, inserting and removing the entry at a position, and searching by
// key value, each walk one path from the root: O(log n) at any size. A second block,
// the leaf map, names for each key and record number the leaf holding it, so that a
// record's place is found from its number without reading any record (when the pool
// has room for the map; else by searching). The arena, the free-number array and the
// map grow by doubling (index_make_room, which may move the block); an insert or
// removal after index_make_room returned 0 cannot fail.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

struct IndexKeyState {
  std::uint32_t root;          // node number of the tree's root (a leaf while small)
  std::uint32_t entries;       // entries in the tree
  std::uint32_t cursor_leaf;   // the leaf last read by position ...
  std::uint32_t cursor_start;  // ... and the position of its first entry
  std::uint32_t cursor_stamp;  // valid while equal to the index's stamp
};

// The first 8 bytes of record number's value of key k, as one big-endian number (bytes beyond the
// key's length are 0): what the nodes keep beside their entries. When a key is built or the reader
// attached, it is asked for every number below the largest one listed, in ascending order.
using IndexPrefixReader = std::uint64_t (*)(std::uint16_t key, std::uint32_t number, void* context);

struct IndexArrays {
  std::uint32_t live;           // N
  std::uint32_t free_count;     // F
  std::uint32_t free_capacity;  // room of the free-number array
  std::uint32_t node_capacity;  // nodes in the arena
  std::uint32_t node_used;      // nodes handed out at least once
  std::uint32_t node_free;      // first node of the list of released ones (0 when none)
  std::uint32_t stamp;          // changes with every insert or removal
  std::uint16_t keys;           // K, at least 1
  std::uint16_t changed;        // written back on close when set
  std::uint32_t offset_free;    // bytes from the block's start to the free numbers
  std::uint32_t offset_nodes;   // ... and to the node arena
  IndexPrefixReader reader;     // null until attached: searches then read every record compared
  void* reader_context;
  std::uint32_t* leaf_map;      // per key, map_capacity words: the leaf each record number was last put in
  std::uint32_t map_capacity;   // (a pool block of its own, owner 13; null and 0 until a key is built)
};

// The searched value's prefix for index_bound: the first min(m, 8) bytes of the m-byte value as
// IndexPrefixReader packs them, their count, whether they are the whole value, and the bound's side.
struct IndexProbe {
  std::uint64_t prefix;
  std::uint16_t length;  // 1..8
  bool whole;            // m <= 8: equal prefixes mean an equal value
  bool upper;            // the bound is behind equal keys
};

// A new empty index of K keys with room for free_room free numbers (and 64 more); null when the
// pool refuses. Growing the block copies it: a room with slack keeps that rare.
IndexArrays* index_create(std::uint16_t keys, std::uint32_t free_room);
void index_free(IndexArrays* index);
// The free-number array (free_count of them in use, room for free_capacity).
std::uint32_t* index_free_numbers(IndexArrays* index);
// Makes room for one more free number and for one insert into every key of a record number below
// record_limit; the pointer may change. 145 when the pool refuses (the index is then unchanged).
ResultCode index_make_room(IndexArrays** index, std::uint32_t record_limit);
// Replaces key k's order (1..K) by count numbers already in that order; 145 without memory.
ResultCode index_set_key(IndexArrays** index, std::uint16_t key, const std::uint32_t* numbers, std::uint32_t count);
// Record number at position of key k's order; 0xFFFFFFFF outside.
std::uint32_t index_record_at(IndexArrays* index, std::uint16_t key, std::uint32_t position);
// Record number at position of key k's order when it lies in the leaf last read by position;
// 0xFFFFFFFF otherwise (nothing is walked and the key's cursor stays). For looking ahead.
std::uint32_t index_peek_at(const IndexArrays* index, std::uint16_t key, std::uint32_t position);
// Copies key k's order into out (room for the entries of the key).
void index_copy_key(const IndexArrays* index, std::uint16_t key, std::uint32_t* out);
// Position of record number in key k's order through the leaf map: the leaf the number was last
// put in, checked to list it, and its way up to the root; 0xFFFFFFFF when that does not lead to it
// (the number is then absent, unless the pool had no room for the map when it went in). O(log n),
// no record read.
std::uint32_t index_locate(const IndexArrays* index, std::uint16_t key, std::uint32_t number);
// Position of record number in key k's order: index_locate, else by looking at every entry;
// 0xFFFFFFFF when absent.
std::uint32_t index_position_of(const IndexArrays* index, std::uint16_t key, std::uint32_t number);
// Number of leading entries of key k's order for which after(record number, context) holds (the
// entries for which it holds come first): the position of a search bound. With a probe, entries
// are passed on their kept prefixes where those decide, without reading records; the answer is
// the same as long as the prefixes are the records' (the reader's) own.
using IndexAfter = bool (*)(std::uint32_t number, void* context);
std::uint32_t index_bound(IndexArrays* index, std::uint16_t key, IndexAfter after, void* context,
                          const IndexProbe* probe = nullptr);
// Installs the prefix reader and takes every kept prefix anew from it (after the records an index
// lists can be read). Prefixes set later (inserts, removals, builds) come from the reader
// at that moment: a record's key bytes must be the stored ones whenever its number enters a key.
void index_attach_reader(IndexArrays* index, IndexPrefixReader reader, void* context);
// Inserts number at position of key k's order; removes the entry at position. Room must have been
// made (index_make_room) before each insert; live is the caller's to count.
void index_insert_at(IndexArrays* index, std::uint16_t key, std::uint32_t position, std::uint32_t number);
void index_remove_at(IndexArrays* index, std::uint16_t key, std::uint32_t position);

// Reads an index file of K keys; record numbers must lie below record_count. 136 for a file whose
// size or contents do not fit (the index is then left null), 145 without memory.
ResultCode index_load(StringValue path, std::uint16_t keys, std::uint32_t record_count, IndexArrays** index);
// Whether an index file of K keys is whole by its own header and accounts for more records than
// record_count: then the data file beside it is the one that was cut short.
bool index_counts_beyond(StringValue path, std::uint16_t keys, std::uint32_t record_count);
// Writes the index in the file layout through fs_replace_file: a temporary file beside path renamed
// over it; with sync the bytes reach the disk before the rename and the folder after it. 137 when
// writing fails (path is then untouched, unless only the folder sync after the rename failed).
ResultCode index_save(const IndexArrays* index, StringValue path, bool sync);
// The cause of the last index_save that failed, in a few words ("no space left").
const char* index_save_failure_text();
// Bytes of the file layout: 8 + 4 F + 4 N K.
std::uint64_t index_file_size(const IndexArrays* index);
