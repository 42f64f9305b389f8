// Files of the checkout that tests read (reference tables, layouts, resources, scripts), found
// when the test runs through the note the build lays beside each binary
// (platform/runtime/source_tree.h), never through a path compiled into the test.
#pragma once

#include <filesystem>
#include <string_view>

// The file or folder `below` (a path from the top of the checkout, "tests/fixtures"). Throws
// std::runtime_error naming the missing note when the binary has none, so that a test fails on
// that and not on a file it then cannot find.
std::filesystem::path checkoutPath(std::string_view below);
