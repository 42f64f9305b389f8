/*
 * Keeps one list of arguments for the whole process, guarded by a mutex: a set call stores it, or
 * else the first all() reads it from the system and keeps it. The command line, the first switch
 * and the fallback for the program file work on the copy that all() returns, so the lock is not
 * held meanwhile.
 */
#include "platform/system/process_arguments.h"
#include "platform/runtime/text_basics.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace sys {
namespace {

std::mutex guard;
std::optional<std::vector<std::string>> recorded;

std::vector<std::string> readOwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument ends with a zero byte: "prog\0-x\0" gives "prog" and "-x". An empty argument is
  // kept as an empty string, and a last one without its zero byte runs to the end.
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

void ProcessArguments::set(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // A null argv gives an empty list, which still counts as recorded, so all() does not ask the
  // system then.
  for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
  set(std::move(arguments));
}

void ProcessArguments::set(std::vector<std::string> arguments) {
  std::lock_guard lock(guard);
  recorded = std::move(arguments);
}

std::vector<std::string> ProcessArguments::all() {
  std::lock_guard lock(guard);
  if (!recorded) recorded = readOwnArguments();
  return *recorded;
}

std::string ProcessArguments::programFile() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) {
    const std::vector<std::string> arguments = all();
    if (arguments.empty() || arguments.front().empty()) return {};
    program = std::filesystem::absolute(arguments.front(), error);
    if (error) return {};
  }
  return program.string();
}

std::string ProcessArguments::commandLine() {
  std::string text;
  for (const std::string& argument : all()) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

std::string ProcessArguments::firstSwitch() {
  const std::vector<std::string> arguments = all();
  if (arguments.size() < 2) return "";
  std::string_view word = arguments[1];
  // Only one mark goes: "--help" ends as "-HELP".
  if (!word.empty() && (word.front() == '/' || word.front() == '-')) word.remove_prefix(1);
  return text::upper(word);
}

bool ProcessArguments::firstSwitchIs(std::string_view word) {
  return all().size() >= 2 && firstSwitch() == text::upper(word);
}

}  // namespace sys
