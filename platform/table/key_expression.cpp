#include "platform/table/key_expression.h"
#include "platform/runtime/text_basics.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

namespace xbase {

namespace {

// The longest key a compact index page can hold.
constexpr int kMaxKeyLength = 240;

// Value kinds while compiling: character, numeric, date, logical.
enum class Kind { Character, Numeric, Date, Logical };

// One node of the compiled tree. Every node writes exactly `length` bytes at `out`.
class Node {
 public:
  Node(Kind kind, int length) : kind_(kind), length_(length) {}
  virtual ~Node() = default;
  Kind kind() const { return kind_; }
  int length() const { return length_; }
  virtual void write(const char* record, char* out) const = 0;

 private:
  Kind kind_;
  int length_;
};

using NodePtr = std::unique_ptr<Node>;

// A field's stored bytes, as they are: character fields, and the "YYYYMMDD" text of dates.
class FieldNode : public Node {
 public:
  FieldNode(Kind kind, const FieldInfo& f) : Node(kind, f.length), field_(f) {}
  void write(const char* record, char* out) const override {
    std::memcpy(out, record + field_.offset, size_t(length()));
  }
  const FieldInfo& field() const { return field_; }

 private:
  FieldInfo field_;
};

class ConcatNode : public Node {
 public:
  explicit ConcatNode(std::vector<NodePtr> parts)
      : Node(Kind::Character, totalLength(parts)), parts_(std::move(parts)) {}
  void write(const char* record, char* out) const override {
    for (const auto& p : parts_) {
      p->write(record, out);
      out += p->length();
    }
  }

 private:
  static int totalLength(const std::vector<NodePtr>& parts) {
    int n = 0;
    for (const auto& p : parts) n += p->length();
    return n;
  }
  std::vector<NodePtr> parts_;
};

// UPPER changes the ASCII letters only: bytes above 127 keep their value, as classic engines
// without a national collation do.
class UpperNode : public Node {
 public:
  explicit UpperNode(NodePtr arg) : Node(Kind::Character, arg->length()), arg_(std::move(arg)) {}
  void write(const char* record, char* out) const override {
    arg_->write(record, out);
    // Without branches, so that the compiler can do it many bytes at a time.
    auto* u = reinterpret_cast<uint8_t*>(out);
    const int n = length();
    for (int i = 0; i < n; ++i) {
      uint8_t c = u[i];
      u[i] = uint8_t(c - (uint8_t(c - 'a') < 26 ? 32 : 0));
    }
  }

 private:
  NodePtr arg_;
};

class DescendNode : public Node {
 public:
  explicit DescendNode(NodePtr arg) : Node(Kind::Character, arg->length()), arg_(std::move(arg)) {}
  void write(const char* record, char* out) const override {
    arg_->write(record, out);
    for (int i = 0; i < length(); ++i) out[i] = char(uint8_t(256 - uint8_t(out[i])));
  }

 private:
  NodePtr arg_;
};

class PadRightNode : public Node {
 public:
  PadRightNode(NodePtr arg, int width) : Node(Kind::Character, width), arg_(std::move(arg)) {
    if (arg_->length() > width) {
      // The head of a field is where it lies in the record; anything else is evaluated aside.
      if (auto* field = dynamic_cast<const FieldNode*>(arg_.get())) {
        head_ = int(field->field().offset);
      } else {
        scratch_.resize(size_t(arg_->length()));
      }
    }
  }
  void write(const char* record, char* out) const override {
    int n = arg_->length();
    if (n <= length()) {
      arg_->write(record, out);
      std::memset(out + n, ' ', size_t(length() - n));
    } else if (head_ >= 0) {
      std::memcpy(out, record + head_, size_t(length()));
    } else {
      // The argument is wider than the result: evaluate it aside and keep its head.
      arg_->write(record, scratch_.data());
      std::memcpy(out, scratch_.data(), size_t(length()));
    }
  }

 private:
  NodePtr arg_;
  int head_ = -1;
  mutable std::vector<char> scratch_;
};

class DeletedNode : public Node {
 public:
  DeletedNode() : Node(Kind::Logical, 1) {}
  void write(const char* record, char* out) const override { out[0] = record[0] == '*' ? 'T' : 'F'; }
};

// A logical field alone: "T" or "F" (anything but T/t/Y/y counts as false).
class LogicalFieldNode : public Node {
 public:
  explicit LogicalFieldNode(uint16_t offset) : Node(Kind::Logical, 1), offset_(offset) {}
  void write(const char* record, char* out) const override {
    char c = record[offset_];
    out[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 'T' : 'F';
  }

 private:
  uint16_t offset_;
};

// The FoxPro-family sortable form of a double: big-endian IEEE bytes with the sign bit set
// for values >= 0 and every bit inverted for negative values, so that unsigned byte order
// is numeric order.
void putSortableDouble(double value, char* out) {
  if (value == 0) value = 0;  // -0 sorts as 0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits & (uint64_t(1) << 63)) {
    bits = ~bits;
  } else {
    bits |= uint64_t(1) << 63;
  }
  for (int i = 7; i >= 0; --i) {
    out[i] = char(uint8_t(bits));
    bits >>= 8;
  }
}

// Julian day number of a Gregorian date.
long julianDay(int y, int m, int d) {
  long a = (14 - m) / 12;
  long yy = y + 4800 - a;
  long mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

class NumericFieldNode : public Node {
 public:
  explicit NumericFieldNode(const FieldInfo& f) : Node(Kind::Numeric, 8), offset_(f.offset), width_(f.length) {}
  void write(const char* record, char* out) const override {
    const char* p = record + offset_;
    const char* end = p + width_;
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    double value = 0;
    if (p < end && *p == '+') ++p;
    auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr != end) value = 0;  // blank or overflow stars
    putSortableDouble(value, out);
  }

 private:
  uint16_t offset_;
  uint16_t width_;
};

// A date alone sorts as its julian day number; an empty (or unreadable) date as 0.
class DateNumberNode : public Node {
 public:
  explicit DateNumberNode(uint16_t offset) : Node(Kind::Numeric, 8), offset_(offset) {}
  void write(const char* record, char* out) const override {
    const char* p = record + offset_;
    int v[8];
    bool ok = true;
    for (int i = 0; i < 8; ++i) {
      if (p[i] < '0' || p[i] > '9') {
        ok = false;
        break;
      }
      v[i] = p[i] - '0';
    }
    double day = 0;
    if (ok) {
      int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
      int m = v[4] * 10 + v[5];
      int d = v[6] * 10 + v[7];
      if (m >= 1 && m <= 12 && d >= 1 && d <= 31) day = double(julianDay(y, m, d));
    }
    putSortableDouble(day, out);
  }

 private:
  uint16_t offset_;
};

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Character: return "character";
    case Kind::Numeric: return "numeric";
    case Kind::Date: return "date";
    case Kind::Logical: return "logical";
  }
  return "";
}

// A failure while compiling; caught in compile() and turned into the error text.
struct CompileError {
  std::string message;
};

class Parser {
 public:
  Parser(std::string_view text, const FieldList& fields) : text_(text), fields_(fields) {}

  NodePtr parseWhole() {
    NodePtr n = parseSum();
    skipBlanks();
    if (pos_ < text_.size()) fail("unexpected \"" + std::string(1, text_[pos_]) + "\"");
    return n;
  }
  // The record bytes the parsed expression reads: {offset, length} of each field it names.
  std::vector<std::pair<uint16_t, uint16_t>> takeSource() { return std::move(source_); }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw CompileError{what + " in key expression " + std::string(text_)};
  }

  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  bool take(char c) {
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool takeArrow() {
    skipBlanks();
    if (text_.substr(pos_, 2) != "->") return false;
    pos_ += 2;
    return true;
  }

  void expect(char c) {
    if (!take(c)) fail(std::string("expected \"") + c + "\"");
  }

  static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  std::string identifier() {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && identChar(text_[pos_])) ++pos_;
    if (start == pos_)
      fail(pos_ < text_.size() ? "unexpected \"" + std::string(1, text_[pos_]) + "\"" : std::string("missing operand"));
    return std::string(text_.substr(start, pos_ - start));
  }

  int integer() {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    int value = 0;
    auto r = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    if (start == pos_ || r.ec != std::errc()) fail("expected a whole number");
    return value;
  }

  NodePtr parseSum() {
    std::vector<NodePtr> parts;
    parts.push_back(parseTerm());
    // Each part is judged as the "+" after it is met: "N + 1" is a sum of numbers, refused as
    // such, not a field named 1 looked for.
    while (take('+')) {
      requireCharacter(*parts.back(), "+");
      parts.push_back(parseTerm());
      requireCharacter(*parts.back(), "+");
    }
    if (parts.size() == 1) return std::move(parts[0]);
    return std::make_unique<ConcatNode>(std::move(parts));
  }

  void requireCharacter(const Node& n, const char* what) {
    if (n.kind() != Kind::Character)
      fail(std::string(what) + " needs a character value, not a " + kindName(n.kind()) + " one");
  }

  // FoxPro-family engines accept a function name cut to its first four letters.
  static bool matches(const std::string& upper, const char* full) {
    size_t n = std::strlen(full);
    return upper == full ||
           (upper.size() >= 4 && upper.size() < n && std::strncmp(full, upper.c_str(), upper.size()) == 0);
  }

  NodePtr parseTerm() {
    skipBlanks();
    // A key is made of the record's fields: a constant is named as one, not looked for as a
    // field of its name.
    if (pos_ < text_.size()) {
      const char c = text_[pos_];
      size_t end = pos_;
      if (c == '\'' || c == '"' || c == '[') {
        const size_t close = text_.find(c == '[' ? ']' : c, pos_ + 1);
        end = close == std::string_view::npos ? text_.size() : close + 1;
      } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
        while (end < text_.size() && (identChar(text_[end]) || text_[end] == '.')) ++end;
      }
      if (end > pos_)
        fail("the constant " + std::string(text_.substr(pos_, end - pos_)) + " is not read (a key reads fields only)");
    }
    std::string name = identifier();
    std::string upper = text::upper(name);
    if (takeArrow()) {
      // "FIELD->NAME", the alias the format's engines write for a field of the table itself.
      if (upper == "FIELD") return fieldNode(text::upper(identifier()));
      // Any other alias reads outside the table (another work area, M-> a memory variable).
      fail("the alias " + upper + "-> names a value outside the table, which is not read");
    }
    if (!take('(')) return fieldNode(upper);
    NodePtr result;
    if (matches(upper, "UPPER")) {
      NodePtr arg = parseSum();
      requireCharacter(*arg, "UPPER");
      result = std::make_unique<UpperNode>(std::move(arg));
    } else if (matches(upper, "DESCEND")) {
      NodePtr arg = parseSum();
      requireCharacter(*arg, "DESCEND");
      result = std::make_unique<DescendNode>(std::move(arg));
    } else if (matches(upper, "PADR")) {
      NodePtr arg = parseSum();
      requireCharacter(*arg, "PADR");
      expect(',');
      int width = integer();
      if (width < 1 || width > kMaxKeyLength) fail("PADR width " + std::to_string(width) + " is out of range");
      result = std::make_unique<PadRightNode>(std::move(arg), width);
    } else if (matches(upper, "DTOS")) {
      NodePtr arg = parseSum();
      if (arg->kind() != Kind::Date)
        fail(std::string("DTOS needs a date value, not a ") + kindName(arg->kind()) + " one");
      // The stored date text is already "YYYYMMDD", and eight blanks when empty.
      FieldInfo text = static_cast<FieldNode*>(arg.get())->field();
      text.length = 8;
      result = std::make_unique<FieldNode>(Kind::Character, text);
    } else if (matches(upper, "DELETED")) {
      result = std::make_unique<DeletedNode>();
      source_.emplace_back(0, 1);
    } else {
      fail("unknown function " + upper);
    }
    expect(')');
    return result;
  }

  NodePtr fieldNode(const std::string& upper) {
    for (const FieldInfo& f : fields_) {
      if (text::upper(f.name) != upper) continue;
      source_.emplace_back(f.offset, f.length);
      switch (f.type) {
        case 'C': return std::make_unique<FieldNode>(Kind::Character, f);
        case 'N':
        case 'F': return std::make_unique<FieldNode>(Kind::Numeric, f);
        case 'D': return std::make_unique<FieldNode>(Kind::Date, f);
        case 'L': return std::make_unique<FieldNode>(Kind::Logical, f);
        default: fail("field " + upper + " of type " + std::string(1, f.type) + " cannot be part of a key");
      }
    }
    fail("unknown field " + upper);
  }

  std::string_view text_;
  const FieldList& fields_;
  size_t pos_ = 0;
  std::vector<std::pair<uint16_t, uint16_t>> source_;
};

class CompiledExpression : public KeyExpression {
 public:
  CompiledExpression(std::string_view text, NodePtr root, char type, std::vector<std::pair<uint16_t, uint16_t>> source)
      : root_(std::move(root)) {
    text_ = std::string(text);
    source_ = std::move(source);
    keyType_ = type;
    length_ = root_->length();
  }
  void evaluate(const char* record, std::string& out) const override {
    out.resize(size_t(length_));
    root_->write(record, out.data());
  }
  void evaluateInto(const char* record, char* out) const override { root_->write(record, out); }

 private:
  NodePtr root_;
};

}  // namespace

bool KeyExpression::sameSource(const char* a, const char* b) const {
  for (const auto& [offset, length] : source_)
    if (std::memcmp(a + offset, b + offset, length) != 0) return false;
  return true;
}

std::unique_ptr<KeyExpression> KeyExpression::compile(std::string_view text, const FieldList& fields,
                                                      std::string* error) {
  try {
    Parser parser(text, fields);
    NodePtr root = parser.parseWhole();
    char type = 'C';
    // A field of another kind alone becomes its sortable key form.
    if (auto* field = dynamic_cast<FieldNode*>(root.get())) {
      FieldInfo info = field->field();
      if (root->kind() == Kind::Numeric) root = std::make_unique<NumericFieldNode>(info);
      else if (root->kind() == Kind::Date) root = std::make_unique<DateNumberNode>(info.offset);
      else if (root->kind() == Kind::Logical) root = std::make_unique<LogicalFieldNode>(info.offset);
    }
    switch (root->kind()) {
      case Kind::Character: type = 'C'; break;
      case Kind::Logical: type = 'L'; break;
      default: type = 'N'; break;
    }
    if (root->length() > kMaxKeyLength) {
      throw CompileError{"keys of " + std::to_string(root->length()) + " bytes are longer than " +
                         std::to_string(kMaxKeyLength) + " in key expression " + std::string(text)};
    }
    if (root->length() < 1) throw CompileError{"empty key expression"};
    return std::make_unique<CompiledExpression>(text, std::move(root), type, parser.takeSource());
  } catch (const CompileError& e) {
    if (error) *error = e.message;
    return nullptr;
  }
}

}  // namespace xbase
