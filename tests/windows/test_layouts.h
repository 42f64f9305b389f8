// The layouts this folder keeps for windows of its own (tests/windows/*.layout), registered by
// name from the folder of the checkout; qiv_test_layouts (scripts/resource_headers.cmake) makes their headers.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/gui/layout_table.h"
#include "tests/support/checkout_path.h"

namespace testlayouts {

inline const gui::LayoutTable& add(std::string_view name) {
  std::ifstream in(checkoutPath("tests/windows") / (std::string(name) + ".layout"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return gui::LayoutStore::add(text.str());
}

}  // namespace testlayouts
