#pragma once
// Reads a PDF back through the poppler tools (pdfinfo, pdftotext, pdffonts) for the printing tests.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

// Standard output of a shell command.
inline std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The page count pdfinfo reads, or -1.
inline int pdf_pages(const std::string& path) {
  std::string info = command_output("pdfinfo '" + path + "' 2>/dev/null");
  std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The text of a PDF in its layout, line by line.
inline std::string pdf_text(const std::string& path) {
  return command_output("pdftotext -layout '" + path + "' - 2>/dev/null");
}

// The same with runs of blanks made one (the layout spaces out wide letters).
inline std::string folded_pdf_text(const std::string& path) {
  return std::regex_replace(pdf_text(path), std::regex(" +"), " ");
}

// The font table pdffonts lists.
inline std::string pdf_fonts(const std::string& path) { return command_output("pdffonts '" + path + "' 2>/dev/null"); }
