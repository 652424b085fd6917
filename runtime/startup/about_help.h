#pragma once
// The About text (application, runtime version, folders) and the numbered help
// pages of a plain help file, shown in information boxes.
#include <cstdint>

#include "runtime/core/result_code.h"
#include "runtime/core/string_value.h"

constexpr const char kRuntimeVersion[] = "2.20";
constexpr const char kRuntimeYear[] = "2017";
constexpr std::uint16_t kRuntimeBuild = 1700;

// Each "%s" of format replaced by the next argument ("%%" gives "%"; other "%" sequences stay as
// written, so a format from a language file can never read beyond its arguments).
StringValue format_text_arguments(StringValue format, const StringValue* arguments, std::uint16_t count);
// The About text for the caller's text (message 0076 filled with its ten arguments).
StringValue about_text(StringValue text);
// Shows the About text under the caption of message 0075; 0 or a code.
ResultCode show_about(StringValue text);
// Path of a help file (empty name: the application's "%sHELP.HLP") in the document and help
// folders, also in its localised form; the empty text when none is found.
StringValue help_file_path(StringValue name);
// Caption and text of page n of a help file: the page's first line and its other lines joined by CR LF.
// 164 when the page has no lines. Both texts are left on the work stack (text on top).
ResultCode help_page_read(StringValue path, std::uint16_t page, StringValue* caption, StringValue* text);
// Shows the page named by "file,page"; 0, or 164 when the page has no lines.
ResultCode show_help_page(StringValue reference);
