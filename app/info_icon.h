// The icon of an information box: an icon resource, an icon number, or a text shown in the
// icon's place; none shows nothing.
#pragma once

#include <string>
#include <utility>

struct InfoIcon {
  enum class Kind { None, Resource, Number, Text };
  Kind kind = Kind::None;
  std::string name;  // resource name ("Icon_App") or text (1252 bytes)
  int number = 0;

  static InfoIcon resource(std::string resourceName) { return {Kind::Resource, std::move(resourceName), 0}; }
  static InfoIcon numbered(int n) { return {Kind::Number, {}, n}; }
  static InfoIcon text(std::string t) { return {Kind::Text, std::move(t), 0}; }
};
