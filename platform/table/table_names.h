// File names of a table's family: the folder a bare name lives in, the data file's own
// extension, and the companion .cdx and .fpt found whatever their case.
#pragma once

#include <cctype>
#include <string>

#include "platform/runtime/runtime_settings.h"
#include "platform/table/file_handle.h"

namespace xbase::table_names {

inline std::string baseWithoutExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot);
  return path;
}

inline std::string fileName(const std::string& path) { return fileNameOf(path); }

// Finds the companion file (".cdx", ".fpt") whatever its case; "" when there is none.
inline std::string companion(const std::string& dbfPath, const char* ext) {
  return findFileNoCase(baseWithoutExtension(dbfPath) + ext);
}

// New companion files take the case of the data file's extension: "NOTES.DBF" gets
// "NOTES.CDX", "notes.dbf" gets "notes.cdx".
inline std::string companionName(const std::string& dbfPath, const char* ext) {
  std::string base = baseWithoutExtension(dbfPath);
  std::string dbfExt = dbfPath.substr(base.size());
  bool upper = dbfExt.size() > 1 && std::isupper(static_cast<unsigned char>(dbfExt[1]));
  std::string e = ext;
  if (upper)
    for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base + e;
}

inline std::string resolveTablePath(const std::string& path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') p = runtime::defaultFolder() + p;
  std::string base = fileName(p);
  if (base.find('.') == std::string::npos) p += ".dbf";
  return p;
}

}  // namespace xbase::table_names
