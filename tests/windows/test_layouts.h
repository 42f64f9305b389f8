// The layouts this folder keeps for windows of its own (tests/windows/*.layout), registered by
// name from the folder; qiv_test_layouts (scripts/resource_headers.cmake) makes their headers.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/gui/layout_table.h"

namespace testlayouts {

inline const gui::LayoutTable& add(std::string_view name) {
  std::ifstream in(std::filesystem::path(QIV_TEST_LAYOUTS) / (std::string(name) + ".layout"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return gui::LayoutStore::add(text.str());
}

}  // namespace testlayouts
