/*
 * Joins a relative path onto the source tree's folder, throwing first when no tree is known.
 */
#include "tests/support/checkout_path.h"

#include <stdexcept>
#include <string>

#include "platform/runtime/source_tree.h"

std::filesystem::path checkoutPath(std::string_view below) {
  const std::filesystem::path tree = runtime::sourceTree();
  if (tree.empty())
    throw std::runtime_error("no checkout for this test binary: " + std::string(runtime::kSourceTreeNote) +
                             " beside it names none (" + runtime::executableFolder().string() +
                             "); the build writes it when it is configured");
  // An absolute `below` would replace tree altogether, as operator/ does.
  return tree / std::string(below);
}
