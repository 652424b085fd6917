#pragma once
// The data dictionary's tables: data files (value table 0), their fields
// (value table 1, all files together in definition order) and their keys
// (value table 2). Logical names, folders, field names and relation texts live
// in environment groups 1, 2, 3 and 4. Files are numbered from 1.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

namespace dict {
constexpr std::uint16_t max_files = 30;
constexpr std::uint16_t max_segments = 5;
constexpr std::uint16_t max_record_length = 32767;
constexpr std::uint16_t file_table = 0;
constexpr std::uint16_t field_table = 1;
constexpr std::uint16_t key_table = 2;
// File kinds of data_file_path: 1 logical name, 2 "FD" data, 3 "DIR" index, 4 "NDX", 5 "TMP", 6 "TXT", 7 temporary.
constexpr std::uint16_t kind_name = 1;
constexpr std::uint16_t kind_data = 2;
constexpr std::uint16_t kind_index = 3;
constexpr std::uint16_t kind_index_compat = 4;
constexpr std::uint16_t kind_tmp = 5;
constexpr std::uint16_t kind_txt = 6;
constexpr std::uint16_t kind_temporary = 7;
}  // namespace dict

struct FileDefinition {
  std::uint8_t number;          // 1..30
  std::uint8_t kind;            // the two-digit kind of the file line
  std::uint16_t field_count;
  std::uint16_t record_length;  // sum of the field widths
  std::uint16_t key_count;
  std::uint16_t first_field;    // field-table index of field 1 (fields of a file are contiguous)
};

struct FieldDefinition {
  std::uint16_t file;
  std::uint16_t number;  // within the file, from 1
  std::uint16_t offset;  // 0-based start in the record
  std::uint16_t width;
  std::uint8_t type;     // type letter
};

struct KeySegment {
  std::uint16_t offset;  // 0-based
  std::uint16_t length;
};

struct KeyDefinition {
  std::uint16_t file;
  std::uint16_t number;         // key number within the file, from 1
  std::uint16_t segment_count;  // 1..5
  std::uint16_t length;         // sum of the segment lengths
  KeySegment segments[dict::max_segments];
};

// A parsed field reference: code 0 with file, field number and field-table index, or an error code.
struct FieldReference {
  ResultCode code;
  std::uint16_t file;
  std::uint16_t field;
  std::uint16_t index;
};

// Forgets every definition (the tables and the name groups); for shutdown and tests.
void dictionary_reset();
// Adds a file; 161 when 30 files are defined. An empty folder takes the loader's default folder.
ResultCode define_file(std::uint8_t kind, StringValue logical_name, StringValue folder);
// Adds a field to the last file defined; 161 when there is none, 168 beyond 32,767 bytes of record.
ResultCode define_field(StringValue name, std::uint16_t width, char type);
// Adds a key of 1..5 segments to a file (earlier files without keys get their default key first); 163 for a bad file or no segments.
ResultCode define_key(std::uint16_t file, const KeySegment* segments, std::uint16_t count);
// Gives every file that has no key its default key (after the dictionary proper is read).
void dictionary_complete_keys();
// Appends text to the file's relation texts (joined by ":"); 151 for an undefined file.
ResultCode add_relation_text(std::uint16_t file, StringValue text);
// Default folder given to define_file for an empty folder item (set by the loader).
void dictionary_set_default_folder(StringValue folder);

std::uint16_t file_count();
// The file's table entry, null when undefined.
const FileDefinition* file_definition(std::uint16_t file);
// The field's table entry (field number from 1), null when undefined.
const FieldDefinition* field_definition(std::uint16_t file, std::uint16_t field);
// Key number key (from 1) of a file, null when undefined.
const KeyDefinition* key_definition(std::uint16_t file, std::uint16_t key);
// Logical name of a file (as stored: small letters unless _AUXSTAT bit 8); empty when undefined.
StringValue file_logical_name(std::uint16_t file);
StringValue file_folder(std::uint16_t file);
StringValue file_relation_texts(std::uint16_t file);
StringValue field_name(std::uint16_t file, std::uint16_t field);
// 1-based file number of a logical name, or 0.
std::uint16_t file_number_by_name(StringValue name);
// Field number of a name within a file, or 0xFFFF.
std::uint16_t field_number_by_name(std::uint16_t file, StringValue name);
// Parses «field{file}»: a field name or number, a logical file name, a file number or nothing (the current file).
FieldReference field_reference(StringValue text);

std::uint16_t field_offset(std::uint16_t file, std::uint16_t field);
std::uint16_t field_width(std::uint16_t file, std::uint16_t field);
char field_type(std::uint16_t file, std::uint16_t field);
std::uint16_t record_length(std::uint16_t file);
// Whether a record's number fields (types N, L and the digit types) hold number text (blanks,
// digits, signs, separators): a record of another dictionary read at this one's length does not.
bool record_fits_fields(std::uint16_t file, const char* bytes, std::uint16_t length);
std::uint16_t key_count(std::uint16_t file);
// Number of segments of a key (0 when undefined); segments copied to out when given.
std::uint16_t key_segments(std::uint16_t file, std::uint16_t key, KeySegment* out);
// Length of a key's value (sum of its segment lengths), 0 when undefined.
std::uint16_t key_length(std::uint16_t file, std::uint16_t key);
// Builds a key's value from record bytes into out (key_length bytes); bytes beyond the record read as blanks.
void key_value_into(const KeyDefinition* key, const char* record, std::uint16_t record_length, char* out);
// A key's value taken from record bytes, as a new work-stack text.
StringValue key_value(std::uint16_t file, std::uint16_t key, StringValue record);
// Path of a file of a kind (dict::kind_*): the logical name, or folder + name + "." + extension.
StringValue data_file_path(std::uint16_t file, std::uint16_t kind);
// Reports code with the detail "(File:f, Field:n)" and returns code.
ResultCode report_field_error(ResultCode code, std::uint16_t file, std::uint16_t field);
// 0, or 168 reported with the file and field when the file is not defined or field is above its count.
ResultCode check_file_field(std::uint16_t file, std::uint16_t field);
