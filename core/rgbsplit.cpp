/*
 * Builds a colour and a text from the components; only COLORGET turns 0 into white, SAY gives
 * "RGB(0,0,0)".
 */
#include "core/rgbsplit.h"

RgbColor RGBSPLIT::COLORGET() const {
  if (colour_ == 0) return {255, 255, 255};
  return {static_cast<int>(RED()), static_cast<int>(GREEN()), static_cast<int>(BLUE())};
}

std::string RGBSPLIT::SAY() const {
  return "RGB(" + std::to_string(RED()) + "," + std::to_string(GREEN()) + "," + std::to_string(BLUE()) + ")";
}
