/*
 * Finds resource files by trying candidate folders in a fixed order, then matching names inside
 * the chosen one. resourceDir picks the folder anew on each call, findResource walks from it
 * through the subfolder to the file, and the icon and bitmap loaders turn the path into a Qt
 * object. The override set by setResourceDir is shared by the whole process and wins over the
 * rest.
 */
#include "platform/gui/resource_locator.h"
#include "platform/runtime/source_tree.h"
#include "platform/runtime/text_basics.h"

#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>

namespace fs = std::filesystem;

namespace gui {

namespace {

std::string& overrideDir() {
  static std::string dir;
  return dir;
}

std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The entry of folder whose name equals name without regard to case.
std::optional<fs::path> findEntry(const fs::path& folder, std::string_view name) {
  // The error code keeps a missing or unreadable folder from throwing; the scan just ends and
  // nothing is found.
  std::error_code ec;
  const fs::path exact = folder / std::string(name);
  // An exact match saves the scan, and decides when two names differ only in case.
  if (fs::exists(exact, ec)) return exact;
  const std::string wanted = text::lower(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (text::lower(it->path().filename().string()) == wanted) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::string_view trimResourceText(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string resourceDir() {
  if (!overrideDir().empty()) return overrideDir();
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("QIV_RESOURCES_DIR"); env && *env) return withSlash(env);
  std::error_code ec;
  // Qt knows the executable's folder only once the application object exists.
  if (QCoreApplication::instance()) {
    const fs::path beside = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "resources";
    if (fs::is_directory(beside, ec)) return withSlash(beside.string());
  }
  // A build's programs and tests: the clone's own, named by the build beside the executable.
  if (const fs::path tree = runtime::sourceTree(); !tree.empty()) return withSlash((tree / "resources").string());
  // Last resort, relative to the current working directory.
  return "resources/";
}

void setResourceDir(std::string folder) {
  overrideDir() = folder.empty() ? std::string() : withSlash(std::move(folder));
}

std::optional<std::string> findResource(std::string_view subfolder, std::string_view name,
                                        std::initializer_list<std::string_view> extensions) {
  fs::path folder = resourceDir();
  if (!subfolder.empty()) {
    const auto sub = findEntry(folder, subfolder);
    if (!sub) return std::nullopt;
    folder = *sub;
  }
  // The order is the preference: "exit" with {".png", ".ico"} takes exit.png even when exit.ico
  // exists too.
  for (std::string_view ext : extensions) {
    std::string file(name);
    file += ext;
    if (const auto found = findEntry(folder, file)) return found->string();
  }
  return std::nullopt;
}

QIcon loadIcon(std::string_view name) {
  const auto path = findResource("icons", name, {".png", ".ico", ".svg"});
  return path ? QIcon(QString::fromStdString(*path)) : QIcon();
}

QPixmap loadBitmap(std::string_view name) {
  const auto path = findResource("bitmaps", name, {".png", ".bmp"});
  return path ? QPixmap(QString::fromStdString(*path)) : QPixmap();
}

}  // namespace gui
