// The four reference layouts with their tags, each tag with an independent computation of
// its key, and random field values that make keys collide; shared by the scenario tests.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/table/field.h"
#include "platform/table/value.h"

namespace xbase_test {

using Row = std::map<std::string, xbase::Value>;

struct TagSpec {
  const char* name;
  const char* expression;
  // The key as the format defines it, from the row's values and its deletion mark.
  std::function<std::string(const Row&, bool deleted)> key;
};

struct Layout {
  const char* table;
  std::vector<xbase::FieldDef> fields;
  std::vector<TagSpec> tags;
};

std::vector<Layout> referenceLayouts();
xbase::Value randomValue(const xbase::FieldDef& f, std::mt19937& rng);

}  // namespace xbase_test
