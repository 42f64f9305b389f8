#include "platform/table/write_bar.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/table/table_names.h"

namespace xbase {
namespace {

std::mutex barMutex;

std::map<std::string, std::string>& bars() {
  static std::map<std::string, std::string> barred;
  return barred;
}

// One name for one file however it is reached: the name it has on disk, through every link.
std::string identity(const std::string& path) {
  const std::string wanted = table_names::resolveTablePath(path);
  const std::string found = findFileNoCase(wanted);
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(found.empty() ? wanted : found, error);
  return error ? (found.empty() ? wanted : found) : canonical.string();
}

}  // namespace

void WriteBar::bar(const std::string& path, const std::string& reason) {
  const std::string key = identity(path);
  std::lock_guard lock(barMutex);
  bars()[key] = reason.empty() ? std::string("the table is damaged") : reason;
}

void WriteBar::lift(const std::string& path) {
  const std::string key = identity(path);
  std::lock_guard lock(barMutex);
  bars().erase(key);
}

void WriteBar::liftAll() {
  std::lock_guard lock(barMutex);
  bars().clear();
}

std::string WriteBar::reasonFor(const std::string& path) {
  {
    // Every open asks: without a bar, no file is looked up.
    std::lock_guard lock(barMutex);
    if (bars().empty()) return {};
  }
  const std::string key = identity(path);
  std::lock_guard lock(barMutex);
  const auto found = bars().find(key);
  return found == bars().end() ? std::string() : found->second;
}

}  // namespace xbase
