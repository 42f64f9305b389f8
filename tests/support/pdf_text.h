// Reading a printed PDF back as a user would see it: its text (pdftotext -layout, UTF-8, blanks
// kept as printed, pages separated by form feeds), where each word stands on its page
// (pdftotext -bbox, in points from the top-left corner) and the size of its paper (pdfinfo).
#pragma once

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/system/child_process.h"
#include "tests/support/temp_folder.h"

struct PdfWord {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The text of the PDF; "" when pdftotext could not read it.
inline std::string pdfText(const std::string& pdf) {
  const std::string out = pdf + ".txt";
  const sys::ChildResult run =
      sys::runProgram("pdftotext", {"-layout", "-enc", "UTF-8", pdf, out}, std::chrono::seconds(60));
  if (!run.succeeded()) return {};
  return readBytes(out);
}

// The words of the PDF with their boxes, page after page.
inline std::vector<PdfWord> pdfWords(const std::string& pdf) {
  const std::string out = pdf + ".html";
  if (!sys::runProgram("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, out}, std::chrono::seconds(60)).succeeded())
    return {};
  std::vector<PdfWord> words;
  const std::string html = readBytes(out);
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[5], std::atof((*it)[1].str().c_str()), std::atof((*it)[2].str().c_str()),
                     std::atof((*it)[3].str().c_str()), std::atof((*it)[4].str().c_str())});
  return words;
}

// The size of the PDF's first page in points, as pdfinfo reports it; {0, 0} when unreadable.
struct PdfPageSize {
  double width = 0, height = 0;
};
inline PdfPageSize pdfPageSize(const std::string& pdf) {
  const std::string out = pdf + ".info";
  if (!sys::runProgram("pdfinfo", {pdf}, std::chrono::seconds(60), out).succeeded()) return {};
  static const std::regex size(R"re(Page size:\s+([0-9.]+) x ([0-9.]+) pts)re");
  std::smatch found;
  const std::string info = readBytes(out);
  if (!std::regex_search(info, found, size)) return {};
  return {std::atof(found[1].str().c_str()), std::atof(found[2].str().c_str())};
}

// The number of pages of the PDF's text.
inline std::size_t pdfPages(const std::string& text) {
  std::size_t pages = 0;
  for (const char c : text) pages += c == '\f';
  return pages;
}
