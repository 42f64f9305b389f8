#include "platform/table/write_bar.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/table/table_names.h"

namespace xbase {
namespace {

std::mutex barMutex;

struct Bar {
  std::string reason;
  WriteBar::Cause cause;
};

std::map<std::string, Bar>& bars() {
  static std::map<std::string, Bar> barred;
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

void WriteBar::bar(const std::string& path, const std::string& reason, Cause cause) {
  const std::string key = identity(path);
  std::lock_guard lock(barMutex);
  bars()[key] = Bar{reason.empty() ? std::string("the table is damaged") : reason, cause};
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

namespace {

// The bar of the table at path, if any.
std::optional<Bar> barOf(const std::string& path) {
  {
    // Every open asks: without a bar, no file is looked up.
    std::lock_guard lock(barMutex);
    if (bars().empty()) return std::nullopt;
  }
  const std::string key = identity(path);
  std::lock_guard lock(barMutex);
  const auto found = bars().find(key);
  if (found == bars().end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::string WriteBar::reasonFor(const std::string& path) {
  const std::optional<Bar> found = barOf(path);
  return found ? found->reason : std::string();
}

WriteBar::Cause WriteBar::causeFor(const std::string& path) {
  const std::optional<Bar> found = barOf(path);
  return found ? found->cause : Cause::Damaged;
}

}  // namespace xbase
