// A file object on a fresh name of the form folder + prefix + five digits + extension
// ("UNIQ_00001.TMP"), for temporary output and archive files. The name is reserved by
// creating the file, empty, exclusively when it is chosen, so two objects (or two processes)
// never receive the same name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/kelfilespec.h"

class UNIQUEFILENAME : public KELFILESPEC {
 public:
  std::string NAMEPREFIX = "UNIQ_";    // at most 5 characters
  std::string NAMEEXTENSION = ".TMP";  // with its dot

  UNIQUEFILENAME() = default;
  explicit UNIQUEFILENAME(const std::string& folder, const std::optional<std::string>& prefix = std::nullopt,
                          const std::optional<std::string>& extension = std::nullopt,
                          std::optional<std::uint32_t> createAttributes = std::nullopt) {
    INIT(folder, prefix, extension, createAttributes);
  }

  // Normalises the folder (creating it when missing), cuts the prefix to 5 characters and
  // takes the first counter from 00001 whose name is free in any case, creating that file.
  // The open mode is then 2: the first OPEN writes the reserved file anew, as if it had just
  // been created. Answers false, with an empty FULLPATH and a status-bar message, when the
  // folder cannot be made, the file cannot be created, or all 65535 names are taken.
  bool INIT(const std::string& folder, const std::optional<std::string>& prefix = std::nullopt,
            const std::optional<std::string>& extension = std::nullopt,
            std::optional<std::uint32_t> createAttributes = std::nullopt);

  // Why the last INIT gave no name, for a caller that must tell the user more than the status
  // bar does; empty once a name was given.
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
};
