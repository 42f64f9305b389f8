#include "platform/gui/text_boundary.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolTip>
#include <QValidator>

#include "platform/gui/status_bar.h"
#include "platform/runtime/cp1252.h"

namespace gui {

QString toQt(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char byte : bytes) {
    const char32_t cp = runtime::Cp1252::toUnicode(byte);
    out.append(QChar(static_cast<char16_t>(cp)));  // every 1252 character is in the BMP
  }
  return out;
}

std::optional<std::string> fromQt(const QString& text, QString* refusal) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  const QList<uint> points = text.toUcs4();  // a lone surrogate arrives as U+FFFD: refused
  for (uint cp : points) {
    const auto byte = runtime::Cp1252::fromUnicode(static_cast<char32_t>(cp));
    if (!byte) {
      if (refusal) *refusal = refusalMessage(static_cast<char32_t>(cp));
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

QString messageToQt(std::string_view bytes) {
  QString shown = QString::fromStdString(runtime::Cp1252::mixedToUtf8(bytes));
  // A message breaks its lines with CR LF; a name that brought a line break of Unicode's own
  // could pose as lines of the box, so those show as what they are.
  for (const char16_t breaking : {u'\u0085', u'\u2028', u'\u2029'})
    shown.replace(QChar(breaking), QStringLiteral("\\u%1").arg(static_cast<uint>(breaking), 4, 16, QLatin1Char('0')));
  return shown;
}

QString pathToQt(std::string_view path) { return QString::fromStdString(runtime::Cp1252::mixedToUtf8(path)); }

std::string pathFromQt(const QString& text) { return text.toStdString(); }

QString refusalMessage(char32_t codePoint) {
  const char32_t shown[] = {codePoint};
  const QString hex = QString::number(static_cast<uint>(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0'));
  return QStringLiteral(
             "The character \"%1\" (U+%2) cannot be stored: it is not part of the "
             "Windows-1252 character set.")
      .arg(QString::fromUcs4(shown, 1), hex);
}

namespace {

// The first character of text 1252 cannot hold, or 0.
char32_t firstRefused(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x80) continue;
    // slow path for the rest
    for (uint cp : text.toUcs4())
      if (!runtime::Cp1252::fromUnicode(static_cast<char32_t>(cp))) return static_cast<char32_t>(cp);
    return 0;
  }
  return 0;
}

void tellRefusal(QWidget* edit, char32_t cp) {
  const QString message = refusalMessage(cp);
  edit->setProperty("qivRefusal", message);
  QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), message, edit);
  if (auto* main = qobject_cast<QMainWindow*>(edit->window())) {
    if (auto* bar = qobject_cast<StatusBar*>(main->statusBar())) bar->setMessageText(message, StatusBar::Error);
  }
}

class Cp1252Validator : public QValidator {
 public:
  explicit Cp1252Validator(QLineEdit* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int&) const override {
    const char32_t cp = firstRefused(input);
    if (cp == 0) return Acceptable;
    tellRefusal(edit_, cp);
    return Invalid;
  }

 private:
  QLineEdit* edit_;
};

// Multi-line edits have no validator: the change that brought a refused character is undone.
template <class Edit>
void guardDocument(Edit* edit) {
  auto lastGood = std::make_shared<QString>(edit->toPlainText());
  QObject::connect(edit, &Edit::textChanged, edit, [edit, lastGood] {
    const QString now = edit->toPlainText();
    const char32_t cp = firstRefused(now);
    if (cp == 0) {
      *lastGood = now;
      return;
    }
    const QSignalBlocker block(edit);
    edit->document()->undo();
    if (edit->toPlainText() != *lastGood) edit->setPlainText(*lastGood);
    tellRefusal(edit, cp);
  });
}

}  // namespace

void guardCp1252(QLineEdit* edit) {
  if (edit) edit->setValidator(new Cp1252Validator(edit));
}

void holdPath(QLineEdit* edit) {
  if (!edit) return;
  if (auto* guard = edit->validator(); guard && dynamic_cast<const Cp1252Validator*>(guard)) {
    edit->setValidator(nullptr);
    delete guard;
  }
  edit->setProperty("qivPath", true);
}

bool holdsPath(const QObject* edit) { return edit && edit->property("qivPath").toBool(); }

namespace {

constexpr const char* kPathBytes = "qivPathBytes";
constexpr const char* kPathShown = "qivPathShown";

// How many bytes at pos show as one piece: a well-formed UTF-8 sequence of two bytes or more
// as its character, any other byte as its 1252 one (as runtime::Cp1252::mixedToUtf8 reads them).
std::size_t pathPieceLength(std::string_view bytes, std::size_t pos) {
  if (static_cast<unsigned char>(bytes[pos]) < 0x80) return 1;
  for (std::size_t length = 2; length <= 4 && pos + length <= bytes.size(); ++length)
    if (runtime::Cp1252::isUtf8(bytes.substr(pos, length))) return length;
  return 1;
}

}  // namespace

void setPath(QLineEdit* edit, std::string_view path) {
  if (!edit) return;
  edit->setText(pathToQt(path));
  edit->setProperty(kPathBytes, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  edit->setProperty(kPathShown, edit->text());
}

std::string pathOf(const QLineEdit* edit) {
  if (!edit) return {};
  const QString now = edit->text();
  const QVariant kept = edit->property(kPathBytes);
  if (!kept.isValid()) return pathFromQt(now);
  const QByteArray keptBytes = kept.toByteArray();
  const std::string bytes(keptBytes.constData(), static_cast<std::size_t>(keptBytes.size()));
  const QString shown = edit->property(kPathShown).toString();
  if (now == shown) return bytes;
  // Where each piece of the shown text begins, in characters and in bytes (and the end).
  std::vector<std::pair<qsizetype, std::size_t>> starts{{0, 0}};
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = pathPieceLength(bytes, pos);
    starts.emplace_back(starts.back().first + pathToQt(bytes.substr(pos, length)).size(), pos + length);
    pos += length;
  }
  if (starts.back().first != shown.size()) return pathFromQt(now);
  // What the user left before and after the edit keeps its bytes, cut at whole pieces.
  const qsizetype most = std::min(now.size(), shown.size());
  qsizetype head = 0;
  while (head < most && now[head] == shown[head]) ++head;
  auto firstEdited = std::upper_bound(starts.begin(), starts.end(), head,
                                      [](qsizetype at, const auto& start) { return at < start.first; });
  const auto before = *std::prev(firstEdited);
  qsizetype tail = 0;
  while (tail < most - before.first && now[now.size() - 1 - tail] == shown[shown.size() - 1 - tail]) ++tail;
  const auto after = *std::lower_bound(starts.begin(), starts.end(), shown.size() - tail,
                                       [](const auto& start, qsizetype at) { return start.first < at; });
  tail = shown.size() - after.first;
  const QString typed = now.mid(before.first, now.size() - before.first - tail);
  return bytes.substr(0, before.second) + pathFromQt(typed) + bytes.substr(after.second);
}

void guardCp1252(QPlainTextEdit* edit) {
  if (edit) guardDocument(edit);
}

void guardCp1252(QTextEdit* edit) {
  if (edit) guardDocument(edit);
}

}  // namespace gui
