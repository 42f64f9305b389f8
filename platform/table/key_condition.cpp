#include "platform/table/key_condition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/runtime/text_basics.h"
#include "platform/table/key_expression.h"

namespace xbase {
namespace key_condition {

struct Failure {
  std::string message;
};

// One side of a comparison: a key expression over the record, or a constant.
struct Operand {
  std::unique_ptr<KeyExpression> expr;  // null for a constant
  std::string constant;
  char kind = 'C';  // 'C', 'N' (8-byte sortable form), 'L'
  mutable std::string value;

  const std::string& of(const char* record) const {
    if (!expr) return constant;
    expr->evaluate(record, value);
    return value;
  }
};

class Test {
 public:
  virtual ~Test() = default;
  virtual bool holds(const char* record) const = 0;
  // Every key expression the test reads, for sameSource.
  virtual void expressions(std::vector<const KeyExpression*>& out) const = 0;
};
using TestPtr = std::unique_ptr<Test>;

class Constant : public Test {
 public:
  explicit Constant(bool value) : value_(value) {}
  bool holds(const char*) const override { return value_; }
  void expressions(std::vector<const KeyExpression*>&) const override {}

 private:
  bool value_;
};

class Not : public Test {
 public:
  explicit Not(TestPtr inner) : inner_(std::move(inner)) {}
  bool holds(const char* r) const override { return !inner_->holds(r); }
  void expressions(std::vector<const KeyExpression*>& out) const override { inner_->expressions(out); }

 private:
  TestPtr inner_;
};

class Both : public Test {
 public:
  Both(TestPtr a, TestPtr b, bool all) : a_(std::move(a)), b_(std::move(b)), all_(all) {}
  bool holds(const char* r) const override {
    return all_ ? a_->holds(r) && b_->holds(r) : a_->holds(r) || b_->holds(r);
  }
  void expressions(std::vector<const KeyExpression*>& out) const override {
    a_->expressions(out);
    b_->expressions(out);
  }

 private:
  TestPtr a_, b_;
  bool all_;
};

// A logical key expression alone: its key is "T" or "F".
class Logical : public Test {
 public:
  explicit Logical(std::unique_ptr<KeyExpression> expr) : expr_(std::move(expr)) {}
  bool holds(const char* r) const override {
    expr_->evaluate(r, value_);
    return value_ == "T";
  }
  void expressions(std::vector<const KeyExpression*>& out) const override { out.push_back(expr_.get()); }

 private:
  std::unique_ptr<KeyExpression> expr_;
  mutable std::string value_;
};

enum class Op { Equal, Exact, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

class Comparison : public Test {
 public:
  Comparison(Operand left, Op op, Operand right) : left_(std::move(left)), op_(op), right_(std::move(right)) {}
  bool holds(const char* r) const override {
    const std::string& a = left_.of(r);
    const std::string& b = right_.of(r);
    int c = 0;
    if (left_.kind == 'C' && op_ == Op::Equal) return compareText(a, b, b.size()) == 0;
    if (left_.kind == 'C' && op_ == Op::NotEqual) return compareText(a, b, b.size()) != 0;
    c = left_.kind == 'C' ? compareText(a, b, std::max(a.size(), b.size())) : a.compare(b);
    switch (op_) {
      case Op::Equal:
      case Op::Exact: return c == 0;
      case Op::NotEqual: return c != 0;
      case Op::Less: return c < 0;
      case Op::LessOrEqual: return c <= 0;
      case Op::Greater: return c > 0;
      case Op::GreaterOrEqual: return c >= 0;
    }
    return false;
  }
  void expressions(std::vector<const KeyExpression*>& out) const override {
    if (left_.expr) out.push_back(left_.expr.get());
    if (right_.expr) out.push_back(right_.expr.get());
  }

 private:
  // The first `length` bytes of both, each padded with blanks, compared unsigned.
  static int compareText(const std::string& a, const std::string& b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      const auto x = uint8_t(i < a.size() ? a[i] : ' '), y = uint8_t(i < b.size() ? b[i] : ' ');
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }

  Operand left_;
  Op op_;
  Operand right_;
};

// The FoxPro-family sortable form of a number, as numeric keys hold it.
std::string sortableNumber(double value) {
  if (value == 0) value = 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits = (bits & (uint64_t(1) << 63)) ? ~bits : bits | (uint64_t(1) << 63);
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i) {
    out[size_t(i)] = char(uint8_t(bits));
    bits >>= 8;
  }
  return out;
}

class Parser {
 public:
  Parser(std::string_view text, const FieldList& fields) : whole_(text), fields_(fields) {}

  TestPtr parse(std::string_view text) {
    text = trim(text);
    if (text.empty()) fail("missing condition");
    if (auto at = findWord(text, {".OR.", "OR"}); at.first != std::string_view::npos)
      return std::make_unique<Both>(parse(text.substr(0, at.first)), parse(text.substr(at.first + at.second)), false);
    if (auto at = findWord(text, {".AND.", "AND"}); at.first != std::string_view::npos)
      return std::make_unique<Both>(parse(text.substr(0, at.first)), parse(text.substr(at.first + at.second)), true);
    const std::string upper = text::upper(std::string(text));
    if (upper.rfind(".NOT.", 0) == 0) return std::make_unique<Not>(parse(text.substr(5)));
    if (upper.rfind("NOT", 0) == 0 && text.size() > 3 && (text[3] == ' ' || text[3] == '(' || text[3] == '\t'))
      return std::make_unique<Not>(parse(text.substr(3)));
    if (text[0] == '!' && (text.size() < 2 || text[1] != '=')) return std::make_unique<Not>(parse(text.substr(1)));
    if (text.front() == '(' && closingOf(text, 0) == text.size() - 1) return parse(text.substr(1, text.size() - 2));
    if (upper == ".T.") return std::make_unique<Constant>(true);
    if (upper == ".F.") return std::make_unique<Constant>(false);
    size_t opLength = 0;
    Op op = Op::Equal;
    const size_t at = findComparison(text, op, opLength);
    if (at != std::string_view::npos) {
      Operand left = operand(text.substr(0, at));
      Operand right = operand(text.substr(at + opLength));
      if (left.kind != right.kind) fail("a comparison of values of two kinds");
      if (left.kind == 'L' && op != Op::Equal && op != Op::Exact && op != Op::NotEqual)
        fail("an order comparison of logical values");
      return std::make_unique<Comparison>(std::move(left), op, std::move(right));
    }
    Operand alone = operand(text);
    if (alone.kind != 'L' || !alone.expr) fail("\"" + std::string(text) + "\" is not a logical value");
    return std::make_unique<Logical>(std::move(alone.expr));
  }

 private:
  [[noreturn]] void fail(const std::string& what) { throw Failure{what + " in FOR condition " + std::string(whole_)}; }

  static std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  static bool quote(char c) { return c == '\'' || c == '"' || c == '['; }
  static char closer(char c) { return c == '[' ? ']' : c; }

  // Calls `visit(i)` for every position outside quotes and parentheses; stops when it answers true.
  template <class Visit>
  size_t scanTop(std::string_view s, Visit visit) {
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (quote(c)) {
        const size_t end = s.find(closer(c), i + 1);
        if (end == std::string_view::npos) fail("a text without its closing quote");
        i = end;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') {
        if (--depth < 0) fail("unexpected \")\"");
        continue;
      }
      if (depth == 0 && visit(i)) return i;
    }
    if (depth != 0) fail("expected \")\"");
    return std::string_view::npos;
  }

  size_t closingOf(std::string_view s, size_t open) {
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
      if (quote(s[i])) {
        const size_t end = s.find(closer(s[i]), i + 1);
        if (end == std::string_view::npos) fail("a text without its closing quote");
        i = end;
      } else if (s[i] == '(') {
        ++depth;
      } else if (s[i] == ')' && --depth == 0) {
        return i;
      }
    }
    fail("expected \")\"");
  }

  static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // The first of these words at the top level: a dotted one anywhere, a bare one standing
  // alone between blanks or parentheses. Answers its position and length.
  std::pair<size_t, size_t> findWord(std::string_view s, std::initializer_list<const char*> words) {
    size_t length = 0;
    const size_t at = scanTop(s, [&](size_t i) {
      for (const char* w : words) {
        const size_t n = std::strlen(w);
        if (i + n > s.size() || text::upper(std::string(s.substr(i, n))) != w) continue;
        if (w[0] != '.' &&
            ((i > 0 && identChar(s[i - 1])) || (i + n < s.size() && identChar(s[i + n])) || (i > 0 && s[i - 1] == '.')))
          continue;
        length = n;
        return true;
      }
      return false;
    });
    return {at, length};
  }

  size_t findComparison(std::string_view s, Op& op, size_t& length) {
    return scanTop(s, [&](size_t i) {
      const char c = s[i], d = i + 1 < s.size() ? s[i + 1] : '\0';
      if (c == '=' && d == '=') return op = Op::Exact, length = 2, true;
      if (c == '<' && d == '>') return op = Op::NotEqual, length = 2, true;
      if (c == '!' && d == '=') return op = Op::NotEqual, length = 2, true;
      if (c == '<' && d == '=') return op = Op::LessOrEqual, length = 2, true;
      if (c == '>' && d == '=') return op = Op::GreaterOrEqual, length = 2, true;
      if (c == '#') return op = Op::NotEqual, length = 1, true;
      if (c == '=') return op = Op::Equal, length = 1, true;
      if (c == '<') return op = Op::Less, length = 1, true;
      if (c == '>') return op = Op::Greater, length = 1, true;
      return false;
    });
  }

  Operand operand(std::string_view text) {
    text = trim(text);
    Operand o;
    if (text.empty()) fail("missing operand");
    const std::string upper = text::upper(std::string(text));
    if (quote(text.front())) {
      if (text.size() < 2 || text.back() != closer(text.front()) ||
          text.find(closer(text.front()), 1) != text.size() - 1)
        fail("unexpected text after " + std::string(text));
      o.constant = std::string(text.substr(1, text.size() - 2));
      o.kind = 'C';
      return o;
    }
    if (upper == ".T." || upper == ".F.") {
      o.constant = upper == ".T." ? "T" : "F";
      o.kind = 'L';
      return o;
    }
    if (std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' || text.front() == '.') {
      double value = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), value);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        fail("\"" + std::string(text) + "\" is not a number");
      o.constant = sortableNumber(value);
      o.kind = 'N';
      return o;
    }
    std::string error;
    o.expr = KeyExpression::compile(text, fields_, &error);
    if (!o.expr) throw Failure{error + " (in FOR condition " + std::string(whole_) + ")"};
    o.kind = o.expr->keyType();
    return o;
  }

  std::string_view whole_;
  const FieldList& fields_;
};

class Compiled : public KeyCondition {
 public:
  Compiled(std::string_view text, TestPtr root) : root_(std::move(root)) {
    text_ = std::string(text);
    root_->expressions(exprs_);
  }
  bool holds(const char* record) const override { return root_->holds(record); }
  bool sameSource(const char* a, const char* b) const override {
    return std::all_of(exprs_.begin(), exprs_.end(), [&](const KeyExpression* e) { return e->sameSource(a, b); });
  }

 private:
  TestPtr root_;
  std::vector<const KeyExpression*> exprs_;
};

}  // namespace key_condition

std::unique_ptr<KeyCondition> KeyCondition::compile(std::string_view text, const FieldList& fields,
                                                    std::string* error) {
  try {
    key_condition::Parser parser(text, fields);
    return std::make_unique<key_condition::Compiled>(text, parser.parse(text));
  } catch (const key_condition::Failure& f) {
    if (error) *error = f.message;
    return nullptr;
  }
}

}  // namespace xbase
