/*
 * Shows a busy pointer over nested stretches of work and loads cursors from files. The on and off
 * calls share one counter, and only its first step up and last step down touch Qt's stack of
 * override cursors. Loading tries an animated cursor first, then a plain cursor or icon, then any
 * image Qt can read.
 */
#include "platform/gui/busy_pointer.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace gui {

namespace {
int busyCount = 0;

// Little-endian: the bytes 10 02 00 00 (hex) give 528. The caller makes sure that four bytes exist
// from at onwards.
uint32_t le32(const std::vector<unsigned char>& d, std::size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 | static_cast<uint32_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<unsigned char>& d, std::size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// The first "icon" chunk of an animated cursor's RIFF "ACON" file.
std::vector<unsigned char> firstAniFrame(const std::vector<unsigned char>& d) {
  // Skips "RIFF", the size and "ACON", 12 bytes that the caller has already checked.
  std::size_t pos = 12;
  const std::size_t end = std::min<std::size_t>(d.size(), 8 + static_cast<std::size_t>(le32(d, 4)));
  while (pos + 8 <= end) {
    const std::string id(reinterpret_cast<const char*>(&d[pos]), 4);
    const std::size_t size = le32(d, pos + 4);
    const std::size_t body = pos + 8;
    if (body + size > d.size()) break;
    if (id == "LIST") {
      // A list holds a four-letter type and then chunks of its own: step into it.
      pos = body + 4;
      continue;
    }
    if (id == "icon") return {d.begin() + static_cast<long>(body), d.begin() + static_cast<long>(body + size)};
    // RIFF pads chunks to an even length: a body of 5 bytes takes up 6.
    pos = body + size + (size & 1);
  }
  return {};
}

// A cursor or icon directory's first image, with the cursor's hot spot.
std::optional<QCursor> fromIconData(std::vector<unsigned char> data) {
  // 22 bytes are the 6-byte directory header plus one 16-byte entry, which covers every fixed
  // offset used below.
  if (data.size() < 22 || le16(data, 0) != 0) return std::nullopt;
  const uint16_t type = le16(data, 2);
  if ((type != 1 && type != 2) || le16(data, 4) == 0) return std::nullopt;
  int hotX = 0;
  int hotY = 0;
  if (type == 2) {
    // Read before the patch below overwrites these bytes. An icon has no hot spot and keeps 0, 0.
    hotX = le16(data, 10);
    hotY = le16(data, 12);
    // Read as an icon: the image reader knows icons; the two fields are planes and bit count.
    data[2] = 1;
    data[10] = 1;
    data[11] = 0;
    data[12] = 32;
    data[13] = 0;
  }
  QImage image;
  if (!image.loadFromData(data.data(), static_cast<int>(data.size()), "ICO") || image.isNull()) return std::nullopt;
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace

void BusyPointer::on() {
  if (busyCount++ == 0) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void BusyPointer::off() {
  // An off without a matching on is ignored, so the count never goes negative.
  if (busyCount == 0) return;
  if (--busyCount == 0) QGuiApplication::restoreOverrideCursor();
}

bool BusyPointer::isOn() { return busyCount > 0; }

// Remembers whether it pushed an arrow, so the destructor pops only its own entry even if the
// count has changed since. The stack pops its top entry, so a pause belongs inside the on/off pair
// it interrupts.
BusyPointer::Paused::Paused() : pushed_(busyCount > 0) {
  if (pushed_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

BusyPointer::Paused::~Paused() {
  if (pushed_) QGuiApplication::restoreOverrideCursor();
}

std::optional<QCursor> loadCursorFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() >= 12 && std::equal(data.begin(), data.begin() + 4, "RIFF") &&
      std::equal(data.begin() + 8, data.begin() + 12, "ACON")) {
    const auto frame = firstAniFrame(data);
    // An animated file without an icon chunk ends here; the image fallback below is not tried.
    return frame.empty() ? std::nullopt : fromIconData(frame);
  }
  // fromIconData patches its own copy, so the fallback still reads the original bytes. A cursor
  // made from a plain pixmap gets its hot spot at the centre.
  if (auto cursor = fromIconData(data)) return cursor;
  QPixmap pixmap;
  if (pixmap.loadFromData(data.data(), static_cast<uint>(data.size())) && !pixmap.isNull()) return QCursor(pixmap);
  return std::nullopt;
}

}  // namespace gui
