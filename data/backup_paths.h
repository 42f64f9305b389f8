// Reading the paths a backup is given: the components of an absolute path as its text says,
// and where such a path lies against the installation root. Text only; what a path leads to is
// judged on the folder opened (data/backup_folder.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace data::backuppath {

// The components of an absolute path, "." and ".." taken away as the text says (a ".." is not
// led elsewhere by a link: the folder is then opened through no link); empty for a relative
// path.
std::vector<std::string> parts(const std::string& path);

// parts[from] to parts[to - 1] joined by "/".
std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to);

// The part of folder below root when folder lies at or below it as the text says (each
// component whatever its case); false otherwise.
bool belowRoot(const std::string& folder, const std::string& root, std::string& relative);

// Whether folder is the installation's own backup folder as the text says.
bool isDefaultBackup(const std::string& folder, const std::string& root);

}  // namespace data::backuppath
