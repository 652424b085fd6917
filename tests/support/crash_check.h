#pragma once
// A data file written by a process killed at a random moment, checked against the event log
// that process kept: one line per step, a letter and the record's code. 'i' and 'I' come
// before and after an insert, 'u' and 'U' an update, 'd' and 'D' a delete. Records are
// fixed-length; a deleted one starts with byte 27 and the code is the first field.
// The checks report through GoogleTest; wrap them in ASSERT_NO_FATAL_FAILURE.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/data/data_file.h"
#include "runtime/data/record_buffer.h"

// --- The writer's side.

// Appends one event line; a failed write ends the (child) process with status 4.
inline void crash_log_event(int fd, char what, const std::string& code) {
  const std::string line = what + code + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

// Puts text, blank-padded to width, at offset in the file's first record buffer.
inline void crash_put_field(std::uint16_t file, const std::string& text, std::uint16_t offset, std::uint16_t width) {
  char* buffer = const_cast<char*>(record_buffer(file, 1).pointer);
  std::string padded = text;
  padded.resize(width, ' ');
  std::memcpy(buffer + offset, padded.data(), width);
}

// --- The checker's side.

// Code -> the letters of its events in order, from the log's text.
inline std::map<std::string, std::string> crash_events(const std::string& log) {
  std::map<std::string, std::string> events;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 1) events[line.substr(1)] += line[0];
  return events;
}

// What the data file holds.
struct CrashRecords {
  std::map<std::string, int> present;   // live code -> how many live records carry it
  std::set<std::uint32_t> deleted;      // numbers of the deleted records
  std::vector<std::uint32_t> live;      // numbers of the live records, ascending
};

// Splits the data file's bytes into records of length bytes whose code is code_width wide.
inline void crash_scan_records(const std::string& data, std::uint32_t length, std::uint32_t code_width,
                               CrashRecords* records) {
  *records = CrashRecords{};
  ASSERT_EQ(data.size() % length, 0u) << "the data file ends inside a record";
  for (std::uint32_t n = 0; n < data.size() / length; ++n) {
    if (data[n * length] == 27) {
      records->deleted.insert(n);
    } else {
      records->present[data.substr(n * length, code_width)]++;
      records->live.push_back(n);
    }
  }
}

// No code is live twice; every insert that returned, unless a delete of it began, is live;
// every delete that returned is gone; every live code is in the log.
inline void crash_expect_records_match(const std::map<std::string, std::string>& events, const CrashRecords& records) {
  for (const auto& [code, trail] : events) {
    const auto found = records.present.find(code);
    const int count = found == records.present.end() ? 0 : found->second;
    EXPECT_LE(count, 1) << code << " " << trail;
    if (trail.find('I') != std::string::npos && trail.find('d') == std::string::npos) {
      EXPECT_EQ(count, 1) << "an insert that returned is lost: " << code << " " << trail;
    }
    if (trail.find('D') != std::string::npos) {
      EXPECT_EQ(count, 0) << "a delete that returned left the record: " << code << " " << trail;
    }
  }
  for (const auto& [code, count] : records.present) EXPECT_TRUE(events.count(code)) << "unknown record " << code;
}

// A key's field in the record: offset and width in bytes.
struct CrashKeyField {
  std::uint32_t offset;
  std::uint32_t width;
};

// The open file counts every live record, and key n (the nth field given) orders them: its
// values sorted, every live record there once.
inline void crash_expect_keys(std::uint16_t file, const std::string& data, std::uint32_t length,
                              std::initializer_list<CrashKeyField> keys, const CrashRecords& records) {
  ASSERT_EQ(data_file_live_count(file), records.live.size());
  std::uint16_t key = 0;
  for (const CrashKeyField& field : keys) {
    ++key;
    std::vector<std::uint32_t> order;
    std::vector<std::string> values;
    for (std::uint32_t p = 0; p < records.live.size(); ++p) {
      const std::uint32_t n = data_file_record_at(file, key, p);
      ASSERT_LT(n, data.size() / length) << "key " << key << " names a record beyond the file";
      order.push_back(n);
      values.push_back(data.substr(n * length + field.offset, field.width));
    }
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "key " << key;
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, records.live) << "key " << key;
  }
}

// The index file's bytes: the free count at byte 0, the free list from byte 8 holding exactly
// the deleted numbers, then key_count words per live record and nothing more.
inline void crash_expect_free_list(const std::string& index, const CrashRecords& records, std::uint32_t key_count) {
  ASSERT_GE(index.size(), 8u);
  std::uint32_t free_count = 0;
  std::memcpy(&free_count, index.data(), 4);
  ASSERT_EQ(free_count, records.deleted.size());
  ASSERT_GE(index.size(), 8u + 4u * free_count) << "the free list runs past the index file";
  std::set<std::uint32_t> listed;
  for (std::uint32_t i = 0; i < free_count; ++i) {
    std::uint32_t n = 0;
    std::memcpy(&n, index.data() + 8 + 4 * i, 4);
    listed.insert(n);
  }
  EXPECT_EQ(listed, records.deleted);
  EXPECT_EQ(index.size(), 8u + 4u * free_count + 4u * key_count * records.live.size());
}
