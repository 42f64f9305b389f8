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

// Text as the format's engines compare it at their defaults (SET EXACT OFF): over the right
// side's length only, so a left side that begins with the right one is equal to it (everything
// is equal to ""), and a left side that ends first is the lower. Bytes compare unsigned.
int compareText(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : 0;
}

class Comparison : public Test {
 public:
  Comparison(Operand left, Op op, Operand right) : left_(std::move(left)), op_(op), right_(std::move(right)) {}
  bool holds(const char* r) const override {
    const std::string& a = left_.of(r);
    const std::string& b = right_.of(r);
    // "==" is exact: the same bytes and the same length, trailing blanks included.
    if (op_ == Op::Exact) return a == b;
    const int c = left_.kind == 'C' ? compareText(a, b) : a.compare(b);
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

// Reads the condition front to back once (a condition fills up to most of an index page, and an
// index may hold many tags): OR of ANDs of NOTs of comparisons, values and groups.
class Parser {
 public:
  Parser(std::string_view text, const FieldList& fields) : s_(text), fields_(fields) {}

  TestPtr parseWhole() {
    skipBlanks();
    if (pos_ == s_.size()) fail("missing condition");
    TestPtr t = anyOf();
    skipBlanks();
    if (pos_ < s_.size()) fail("unexpected \"" + std::string(1, s_[pos_]) + "\"");
    return t;
  }

 private:
  [[noreturn]] void fail(const std::string& what) { throw Failure{what + " in FOR condition " + std::string(s_)}; }

  static bool quote(char c) { return c == '\'' || c == '"' || c == '['; }
  static char closer(char c) { return c == '[' ? ']' : c; }
  static bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
  static bool blank(char c) { return c == ' ' || c == '\t'; }

  void skipBlanks() {
    while (pos_ < s_.size() && blank(s_[pos_])) ++pos_;
  }

  // Whether `word` (upper case) stands at `at`, in any case.
  bool wordAt(size_t at, std::string_view word) const {
    if (at + word.size() > s_.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(s_[at + i])) != word[i]) return false;
    return true;
  }

  // The length of the logical operator `name` (AND, OR, NOT) at `at`, or 0: dotted anywhere
  // (".AND."), bare where it stands alone, followed by a blank or a parenthesis.
  size_t logicalWordAt(size_t at, std::string_view name) const {
    if (at < s_.size() && s_[at] == '.') {
      if (wordAt(at + 1, name) && at + 1 + name.size() < s_.size() && s_[at + 1 + name.size()] == '.')
        return name.size() + 2;
      return 0;
    }
    if (at > 0 && (identChar(s_[at - 1]) || s_[at - 1] == '.' || s_[at - 1] == '>')) return 0;
    if (!wordAt(at, name)) return 0;
    const size_t end = at + name.size();
    return end < s_.size() && (blank(s_[end]) || s_[end] == '(') ? name.size() : 0;
  }

  bool take(std::string_view name) {
    skipBlanks();
    const size_t n = logicalWordAt(pos_, name);
    pos_ += n;
    return n != 0;
  }

  TestPtr anyOf() {
    TestPtr t = allOf();
    while (take("OR")) t = std::make_unique<Both>(std::move(t), allOf(), false);
    return t;
  }

  TestPtr allOf() {
    TestPtr t = negated();
    while (take("AND")) t = std::make_unique<Both>(std::move(t), negated(), true);
    return t;
  }

  TestPtr negated() {
    if (take("NOT")) return std::make_unique<Not>(negated());
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '!' && (pos_ + 1 == s_.size() || s_[pos_ + 1] != '=')) {
      ++pos_;
      return std::make_unique<Not>(negated());
    }
    return single();
  }

  // A group in parentheses, a comparison, or a logical value alone.
  TestPtr single() {
    skipBlanks();
    if (pos_ == s_.size()) fail("missing operand");
    if (s_[pos_] == '(') {
      const size_t groupAt = pos_;
      groupsOpen_.push_back(pos_);
      ++pos_;
      TestPtr t = anyOf();
      groupsOpen_.pop_back();
      skipBlanks();
      if (pos_ == s_.size() || s_[pos_] != ')') fail("expected \")\"");
      const std::string_view group = s_.substr(groupAt, pos_ + 1 - groupAt);
      ++pos_;
      skipBlanks();
      // A logical value or a condition in parentheses compared ("(Flag) = .T.") is a value too.
      if (Op op; const size_t n = comparisonAt(pos_, op)) failValueInParentheses(group, s_.substr(pos_, n));
      return t;
    }
    const size_t leftAt = pos_;
    Operand left = operand();
    Op op = Op::Equal;
    if (const size_t n = comparisonAt(pos_, op)) {
      comparedBy_ = s_.substr(pos_, n);
      pos_ += n;
      Operand right = operand();
      if (left.kind != right.kind) fail("a comparison of values of two kinds");
      if (left.kind == 'L' && op != Op::Equal && op != Op::Exact && op != Op::NotEqual)
        fail("an order comparison of logical values");
      return std::make_unique<Comparison>(std::move(left), op, std::move(right));
    }
    if (pos_ < s_.size() && s_[pos_] != ')' && !logicalWordAt(pos_, "AND") && !logicalWordAt(pos_, "OR"))
      fail("unexpected \"" + std::string(1, s_[pos_]) + "\"");
    if (left.kind == 'L' && !left.expr) return std::make_unique<Constant>(left.constant == "T");
    if (left.kind != 'L') failNotLogical(leftAt);
    return std::make_unique<Logical>(std::move(left.expr));
  }

  // A value alone that is no logical one, from leftAt to here. Where it is all that stands in
  // its parentheses (or in parentheses around those) and a comparison follows them ("(N) > 5"),
  // the parentheses are what is not read: they group conditions, never values.
  [[noreturn]] void failNotLogical(size_t leftAt) {
    const std::string_view value = trim(s_.substr(leftAt, pos_ - leftAt));
    if (pos_ < s_.size() && s_[pos_] == ')') {
      std::string_view inner = value;
      size_t close = pos_;
      for (size_t k = groupsOpen_.size(); k-- > 0;) {
        const size_t open = groupsOpen_[k];
        if (trim(s_.substr(open + 1, close - open - 1)) != inner) break;
        const std::string_view group = s_.substr(open, close + 1 - open);
        size_t after = close + 1;
        while (after < s_.size() && blank(s_[after])) ++after;
        Op op;
        if (const size_t n = comparisonAt(after, op)) failValueInParentheses(group, s_.substr(after, n));
        if (after >= s_.size() || s_[after] != ')') break;
        inner = group;
        close = after;
      }
    }
    fail("\"" + std::string(value) + "\" is not a logical value");
  }

  [[noreturn]] void failValueInParentheses(std::string_view group, std::string_view comparison) {
    fail("the value in parentheses \"" + std::string(group) + "\" compared by \"" + std::string(comparison) +
         "\" is not read (parentheses group conditions, not values)");
  }

  static std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
  }

  // The comparison operator at `at` (after blanks), its length, or 0. The alias arrow of
  // "FIELD->N" is none.
  size_t comparisonAt(size_t at, Op& op) const {
    if (at >= s_.size()) return 0;
    const char c = s_[at], d = at + 1 < s_.size() ? s_[at + 1] : '\0';
    if (c == '=' && d == '=') return op = Op::Exact, 2;
    if (c == '<' && d == '>') return op = Op::NotEqual, 2;
    if (c == '!' && d == '=') return op = Op::NotEqual, 2;
    if (c == '<' && d == '=') return op = Op::LessOrEqual, 2;
    if (c == '>' && d == '=') return op = Op::GreaterOrEqual, 2;
    if (c == '#') return op = Op::NotEqual, 1;
    if (c == '=') return op = Op::Equal, 1;
    if (c == '<') return op = Op::Less, 1;
    if (c == '>' && !(at > 0 && s_[at - 1] == '-')) return op = Op::Greater, 1;
    return 0;
  }

  // The end of the operand that starts at `from`: a comparison, a logical operator or a ")"
  // outside its own parentheses and quotes, or the end of the text.
  size_t operandEnd(size_t from) {
    int depth = 0;
    Op op;
    for (size_t i = from; i < s_.size(); ++i) {
      const char c = s_[i];
      if (quote(c)) {
        const size_t end = s_.find(closer(c), i + 1);
        if (end == std::string_view::npos) fail("a text without its closing quote");
        i = end;
        continue;
      }
      if (c == '(') {
        ++depth;
        continue;
      }
      if (c == ')') {
        if (depth == 0) return i;
        --depth;
        continue;
      }
      if (depth > 0) continue;
      if (comparisonAt(i, op) || logicalWordAt(i, "AND") || logicalWordAt(i, "OR") || logicalWordAt(i, "NOT")) return i;
      // A name is passed whole, so that the words are looked for only where one starts.
      if (identChar(c))
        while (i + 1 < s_.size() && identChar(s_[i + 1])) ++i;
    }
    if (depth != 0) fail("expected \")\"");
    return s_.size();
  }

  Operand operand() {
    skipBlanks();
    const size_t from = pos_;
    pos_ = operandEnd(from);
    const std::string_view text = trim(s_.substr(from, pos_ - from));
    skipBlanks();
    Operand o;
    if (text.empty()) fail("missing operand");
    // A right side in parentheses ("5 < (N)"): the left one in them is met in single().
    if (text.front() == '(') failValueInParentheses(text, comparedBy_);
    if (quote(text.front())) {
      if (text.size() < 2 || text.back() != closer(text.front()) ||
          text.find(closer(text.front()), 1) != text.size() - 1)
        fail("unexpected text after " + std::string(text.substr(0, text.find(closer(text.front()), 1) + 1)));
      o.constant = std::string(text.substr(1, text.size() - 2));
      o.kind = 'C';
      return o;
    }
    if (text.size() == 3 && text[0] == '.' && text[2] == '.' &&
        std::string_view("TtFf").find(text[1]) != std::string_view::npos) {
      o.constant = (text[1] == 'T' || text[1] == 't') ? "T" : "F";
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
    if (!o.expr) throw Failure{error + " (in FOR condition " + std::string(s_) + ")"};
    o.kind = o.expr->keyType();
    // A date compares with dates only: against a number the format's engines refuse it.
    if (o.kind == 'N' && isDateField(text)) o.kind = 'D';
    return o;
  }

  // Whether `text` is a date field alone ("DATENOTE", "FIELD->DATENOTE").
  bool isDateField(std::string_view text) const {
    if (text.size() > 5 && wordAt(size_t(text.data() - s_.data()), "FIELD")) {
      std::string_view rest = trim(text.substr(5));
      if (rest.size() > 2 && rest[0] == '-' && rest[1] == '>') text = trim(rest.substr(2));
    }
    for (const FieldInfo& f : fields_)
      if (f.type == 'D' && text::sameIgnoringCase(f.name, text)) return true;
    return false;
  }

  std::string_view s_;
  const FieldList& fields_;
  size_t pos_ = 0;
  // Where each group that is being read opened, innermost last.
  std::vector<size_t> groupsOpen_;
  // The comparison whose right side is being read.
  std::string_view comparedBy_;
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
    return std::make_unique<key_condition::Compiled>(text, parser.parseWhole());
  } catch (const key_condition::Failure& f) {
    if (error) *error = f.message;
    return nullptr;
  }
}

}  // namespace xbase
