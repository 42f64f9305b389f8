// RGBSPLIT splits a colour value (red in the low byte, green in the next, blue in the third)
// into its components, and turns it into a colour or a text. A value of 0 means no colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A colour as the GUI layer takes it.
struct RgbColor {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

class RGBSPLIT {
 public:
  explicit RGBSPLIT(std::optional<std::uint32_t> colour = std::nullopt) { INIT(colour); }
  virtual ~RGBSPLIT() = default;

  void INIT(std::optional<std::uint32_t> colour = std::nullopt) { colour_ = colour.value_or(0); }
  long RED() const { return colour_ & 0xFF; }
  long GREEN() const { return (colour_ >> 8) & 0xFF; }
  long BLUE() const { return (colour_ >> 16) & 0xFF; }
  std::vector<long> COLORGETARRAY() const { return {RED(), GREEN(), BLUE()}; }
  // White for the value 0.
  RgbColor COLORGET() const;
  // "RGB(255,0,0)"
  std::string SAY() const;

  std::uint32_t value() const { return colour_; }

 private:
  std::uint32_t colour_ = 0;
};
