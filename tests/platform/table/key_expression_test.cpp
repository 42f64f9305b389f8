#include "platform/table/key_expression.h"
#include "platform/table/key_condition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "manifest.h"
#include "test_support.h"

using xbase::FieldInfo;
using xbase::FieldList;
using xbase::KeyCondition;
using xbase::KeyExpression;
using xbase_test::hex;

namespace {

// The reference records as the .DBF holds them: byte 0 the deletion flag, then each field
// padded as stored.
struct ReferenceTable {
  FieldList fields;
  std::vector<std::string> records;  // record n at [n - 1]
};

ReferenceTable recordsOf(const xbase_test::ManifestTable& table) {
  ReferenceTable t;
  uint16_t offset = 1;
  for (const auto& f : table.fields) {
    t.fields.push_back(FieldInfo{f.name, f.type, uint16_t(f.length), uint8_t(f.decimals), offset});
    offset = uint16_t(offset + f.length);
  }
  for (const auto& row : table.rows) {
    std::string record(offset, ' ');
    record[0] = row.deleted ? '*' : ' ';
    for (const auto& f : t.fields) {
      auto it = row.values.find(f.name);
      if (it == row.values.end()) continue;
      const std::string& v = it->second;
      std::string bytes;
      if (v.rfind("hex:", 0) == 0) bytes = xbase_test::decodeHex(v);
      else if (f.type == 'N') bytes = std::string(f.length - std::min<size_t>(f.length, v.size()), ' ') + v;
      else if (f.type == 'D' && v != "empty") bytes = v;
      else if (f.type == 'L') bytes = v;
      bytes.resize(f.length, ' ');
      record.replace(f.offset, f.length, bytes);
    }
    if (row.recno != t.records.size() + 1) throw std::runtime_error("manifest records out of order");
    t.records.push_back(record);
  }
  return t;
}

// The engine's keys for the reference records are exactly the keys the other engine stored.
TEST(KeyExpressionTest, GivesTheReferenceKeysForEveryRecord) {
  auto tables = xbase_test::readManifest(xbase_test::referenceDir() + "manifest.txt");
  ASSERT_FALSE(tables.empty());
  int checked = 0;
  for (const auto& manifest : tables) {
    ReferenceTable table = recordsOf(manifest);
    for (const auto& tag : manifest.tags) {
      std::string error;
      auto expr = KeyExpression::compile(tag.expression, table.fields, &error);
      ASSERT_TRUE(expr) << manifest.name << " " << tag.name << ": " << error;
      EXPECT_EQ(expr->keyType(), tag.name == "DELETED" ? 'L' : 'C') << tag.expression;
      std::string key;
      for (const auto& k : tag.keys) {
        ASSERT_LE(k.recno, table.records.size());
        expr->evaluate(table.records[k.recno - 1].data(), key);
        ASSERT_EQ(int(key.size()), expr->length());
        ASSERT_EQ(hex(key), hex(k.key)) << manifest.name << " " << tag.name << " record " << k.recno;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000);
}

// A small table: NAME C10, CODE C4, AMOUNT N8.2, WHEN D8, FLAG L1, NOTE M10.
class KeyExpressionCases : public ::testing::Test {
 protected:
  KeyExpressionCases() {
    uint16_t offset = 1;
    auto add = [&](const char* name, char type, uint16_t length, uint8_t decimals) {
      fields.push_back(FieldInfo{name, type, length, decimals, offset});
      offset = uint16_t(offset + length);
    };
    add("NAME", 'C', 10, 0);
    add("CODE", 'C', 4, 0);
    add("AMOUNT", 'N', 8, 2);
    add("WHEN", 'D', 8, 0);
    add("FLAG", 'L', 1, 0);
    add("NOTE", 'M', 10, 0);
    record.assign(offset, ' ');
  }
  void set(const char* field, const std::string& value) {
    for (const auto& f : fields) {
      if (f.name == field) record.replace(f.offset, f.length, (value + std::string(f.length, ' ')).substr(0, f.length));
    }
  }
  void setNumber(const std::string& text) { set("AMOUNT", std::string(8 - text.size(), ' ') + text); }
  std::string key(const std::string& text) {
    std::string error;
    auto expr = KeyExpression::compile(text, fields, &error);
    EXPECT_TRUE(expr) << error;
    if (!expr) return "";
    std::string out;
    expr->evaluate(record.data(), out);
    EXPECT_EQ(int(out.size()), expr->length());
    return out;
  }
  FieldList fields;
  std::string record;
};

TEST_F(KeyExpressionCases, CharacterFunctions) {
  set("NAME", "abc\xE4\xFFz");
  set("CODE", std::string("\x00\x01Zz", 4));
  struct Case {
    const char* expression;
    std::string expected;
  } cases[] = {
      {"name", "abc\xE4\xFFz    "},
      {"UPPER(Name)", "ABC\xE4\xFFZ    "},  // bytes above 127 keep their value
      {" upper ( name )  ", "ABC\xE4\xFFZ    "},
      {"PADR(Name, 4)", "abc\xE4"},
      {"PadR( Code ,6 )", std::string("\x00\x01Zz  ", 6)},
      {"Code+Name", std::string("\x00\x01Zz", 4) + "abc\xE4\xFFz    "},
      {"CODE + UPPER(PADR(NAME,2))", std::string("\x00\x01Zz", 4) + "AB"},
      {"Descend(Code)", std::string("\x00\xFF\xA6\x86", 4)},
      {"Descend(PadR(Name,3))", "\x9F\x9E\x9D"},
      {"UPPE(Name)", "ABC\xE4\xFFZ    "},  // names may be cut to four letters
  };
  for (const auto& c : cases) EXPECT_EQ(hex(key(c.expression)), hex(c.expected)) << c.expression;
}

TEST_F(KeyExpressionCases, DatesAsTextAndDescending) {
  EXPECT_EQ(key("DTOS(When)"), std::string(8, ' '));
  EXPECT_EQ(key("Descend(DToS(When))"), std::string(8, '\xE0'));
  set("WHEN", "20240131");
  EXPECT_EQ(key("dtos(when)"), "20240131");
  // '2' (0x32) becomes 0xCE, '0' 0xD0 ...: later dates sort first.
  EXPECT_EQ(hex(key("Descend(DToS(When))")), "CED0CECCD0CFCDCF");
}

TEST_F(KeyExpressionCases, LogicalKeys) {
  std::string error;
  auto deleted = KeyExpression::compile("Deleted()", fields, &error);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->keyType(), 'L');
  EXPECT_EQ(deleted->length(), 1);
  EXPECT_EQ(key("DELETED()"), "F");
  record[0] = '*';
  EXPECT_EQ(key("deleted( )"), "T");
  EXPECT_EQ(key("Dele()"), "T");
  EXPECT_EQ(key("Flag"), "F");
  set("FLAG", "T");
  EXPECT_EQ(key("Flag"), "T");
  EXPECT_EQ(KeyExpression::compile("Flag", fields, &error)->keyType(), 'L');
}

// A write that changes no byte a key is made from leaves that key alone without evaluating it:
// the fields an expression names (through any function), and the deletion flag for DELETED().
TEST_F(KeyExpressionCases, SameSourceWatchesExactlyTheBytesTheKeyIsMadeFrom) {
  struct Case {
    const char* expression;
    const char* field;  // changed; "" changes the deletion flag
    bool same;
  } cases[] = {
      {"Code+Upper(Name)", "NAME", false},
      {"Code+Upper(Name)", "CODE", false},
      {"Code+Upper(Name)", "FLAG", true},
      {"Descend(DToS(When))", "WHEN", false},
      {"Descend(DToS(When))", "NAME", true},
      {"PadR(Name,2)", "NAME", false},
      {"Amount", "AMOUNT", false},
      {"Amount", "", true},
      {"Deleted()", "", false},
      {"Deleted()", "NAME", true},
  };
  std::string error;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " with " + c.field);
    auto expr = KeyExpression::compile(c.expression, fields, &error);
    ASSERT_TRUE(expr) << error;
    const std::string before = record;
    if (*c.field) set(c.field, "7");
    else record[0] = '*';
    EXPECT_EQ(expr->sameSource(before.data(), record.data()), c.same);
    EXPECT_TRUE(expr->sameSource(record.data(), record.data()));
    record = before;
  }
}

// A number or a date alone gives the 8-byte key whose unsigned byte order is numeric order.
TEST_F(KeyExpressionCases, NumbersAndDatesSortAsNumbers) {
  std::string error;
  auto amount = KeyExpression::compile("Amount", fields, &error);
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->keyType(), 'N');
  EXPECT_EQ(amount->length(), 8);
  EXPECT_EQ(hex(key("Amount")), "8000000000000000");  // blank is 0
  setNumber("1.50");
  EXPECT_EQ(hex(key("Amount")), "BFF8000000000000");
  setNumber("-1.50");
  EXPECT_EQ(hex(key("Amount")), "4007FFFFFFFFFFFF");

  std::vector<std::string> texts = {"-99999.9", "-250.00", "-1.50", "-0.01", "0",
                                    "0.01",     "1",       "1.5",   "12.25", "99999.99"};
  std::vector<std::string> keys;
  for (const auto& t : texts) {
    setNumber(t);
    keys.push_back(key("Amount"));
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "byte order is not numeric order";
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());

  EXPECT_EQ(hex(key("When")), "8000000000000000");  // an empty date is day 0
  set("WHEN", "20000101");
  // Julian day 2451545 as a double is 0x4142B42C80000000.
  EXPECT_EQ(hex(key("When")), "C142B42C80000000");
  std::string jan1 = key("When");
  set("WHEN", "19991231");
  EXPECT_LT(key("When"), jan1);
}

TEST_F(KeyExpressionCases, RefusedExpressionsNameTheProblem) {
  struct Case {
    const char* expression;
    const char* message;
  } cases[] = {
      {"Str(Amount, 5)", "unknown function STR in key expression Str(Amount, 5)"},
      {"Nosuch + Name", "unknown field NOSUCH in key expression Nosuch + Name"},
      {"UPPER(Amount)", "UPPER needs a character value, not a numeric one in key expression UPPER(Amount)"},
      {"Amount + Name", "+ needs a character value, not a numeric one in key expression Amount + Name"},
      {"DTOS(Name)", "DTOS needs a date value, not a character one in key expression DTOS(Name)"},
      {"Note", "field NOTE of type M cannot be part of a key in key expression Note"},
      {"Name +", "missing operand in key expression Name +"},
      {"UPPER(Name", "expected \")\" in key expression UPPER(Name"},
      {"PADR(Name)", "expected \",\" in key expression PADR(Name)"},
      {"PADR(Name, 0)", "PADR width 0 is out of range in key expression PADR(Name, 0)"},
      {"Name Code", "unexpected \"C\" in key expression Name Code"},
      // A sum of numbers, a constant and another work area's value, each named as what it is.
      {"Amount + 1", "+ needs a character value, not a numeric one in key expression Amount + 1"},
      {"Name + 1", "the constant 1 is not read (a key reads fields only) in key expression Name + 1"},
      {"Name + 'a b'", "the constant 'a b' is not read (a key reads fields only) in key expression Name + 'a b'"},
      {"M->Name", "the alias M-> names a value outside the table, which is not read in key expression M->Name"},
      {"", "missing operand in key expression "},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(KeyExpression::compile(c.expression, fields, &error), nullptr) << c.expression;
    EXPECT_EQ(error, c.message);
  }
  FieldList wide{{"TEXT", 'C', 200, 0, 1}};
  std::string error;
  EXPECT_EQ(KeyExpression::compile("TEXT + TEXT", wide, &error), nullptr);
  EXPECT_EQ(error, "keys of 400 bytes are longer than 240 in key expression TEXT + TEXT");
}

}  // namespace

// FOR conditions of other programs' tags, on one record: NAME "abc" (a C(10) field, so "abc" and
// seven blanks), CODE "X1", AMOUNT 12.5, WHEN 2024-03-01, FLAG T, deleted. Texts compare as the
// format's engines compare them at their defaults: over the right side's length, a shorter left
// side the lower, "==" exact with the field's trailing blanks.
TEST_F(KeyExpressionCases, ForConditionsAsTheFormatsEnginesReadThem) {
  set("NAME", "abc");
  set("CODE", "X1");
  setNumber("12.50");
  set("WHEN", "20240301");
  set("FLAG", "T");
  record[0] = '*';
  struct Case {
    const char* condition;
    bool holds;
  } cases[] = {
      {"DELETED()", true},
      {"!DELETED()", false},
      {".NOT. Deleted()", false},
      {"NOT DELETED() OR Flag", true},
      {"Flag .AND. !Deleted()", false},
      {"Name = 'ab'", true},  // over the right side's length
      {"Name = 'abcd'", false},
      {"Name = 'abc       '", true},
      {"Name = 'abc        '", false},  // eleven: the field ends first
      {"Name = ''", true},
      {"Name == 'ab'", false},
      {"Name == \"abc\"", false},  // the field's blanks count
      {"Name == 'abc       '", true},
      {"Upper(Name) = [ABC]", true},
      {"Name > 'ab'", false},  // equal over "ab"
      {"Name >= 'ab'", true},
      {"Name < 'ab'", false},
      {"Name <= 'ab'", true},
      {"Name > ''", false},  // nothing is greater than ""
      {"Name < ''", false},
      {"Name > 'abb'", true},
      {"Name < 'abd'", true},
      {"Name > 'abc       ' .OR. Name < 'abc       '", false},
      {"'ab' = Name", false},  // the left side ends first: the lower
      {"'ab' < Name", true},
      {"'abc' <> Name", true},
      {"'abc       ' == Name", true},
      {"Name <> 'ab'", false},
      {"Name != 'abc'", false},
      {"Name # 'x'", true},
      {"Code < 'X2' .AND. Code >= 'X1'", true},
      {"Amount < 10", false},
      {"Amount >= 12.5", true},
      {"Amount > -3 .and. (Code = 'Y' .or. Flag)", true},
      {"(Amount = 12.5) .AND. .F.", false},
      {"FIELD->Amount < 13 .AND. field->CODE = 'X'", true},
      {"Upper(FIELD->Name) = 'ABC' AND NOT FIELD->Flag", false},
      {"FIELD->When = When .AND. When > When", false},
      {".T.", true},
      {"Flag = .F.", false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto condition = KeyCondition::compile(c.condition, fields, &error);
    ASSERT_TRUE(condition) << c.condition << ": " << error;
    EXPECT_EQ(condition->holds(record.data()), c.holds) << c.condition;
  }
  // Refused, each message naming the whole condition.
  for (const char* refused :
       {"Mod(Amount, 2) = 1", "Name = 5", "Name", "Flag > .T.", "Name = 'abc", "(Flag", "When = 5", "M->LIMIT < 10",
        "FIELD->MISSING < 10", "Name $ 'abc'", "Flag)", "Amount < 10 .AND.", ""}) {
    std::string error;
    EXPECT_EQ(KeyCondition::compile(refused, fields, &error), nullptr) << refused;
    EXPECT_NE(error.find("FOR condition " + std::string(refused)), std::string::npos) << refused << ": " << error;
  }
}

// Each refusal names what it refuses, not a neighbour of it: a value in parentheses is not read
// as a value (they group conditions), a sum of numbers is not a field named after its number,
// and another work area's alias is not a field named after the alias.
TEST_F(KeyExpressionCases, RefusedConditionsNameWhatTheyRefuse) {
  const auto inParentheses = [](const std::string& group, const std::string& op) {
    return "the value in parentheses \"" + group + "\" compared by \"" + op +
           "\" is not read (parentheses group conditions, not values)";
  };
  const struct {
    std::string condition;
    std::string message;  // before " in FOR condition <condition>" or "(in FOR condition ...)"
  } cases[] = {
      {"(Amount) > 5", inParentheses("(Amount)", ">")},
      {"( (Amount) ) >= 5 .AND. Flag", inParentheses("( (Amount) )", ">=")},
      {"5 < (Amount)", inParentheses("(Amount)", "<")},
      {"(Flag) = .T.", inParentheses("(Flag)", "=")},
      {"Flag .AND. (Code = 'X') == .F.", inParentheses("(Code = 'X')", "==")},
      {"(Amount)", "\"Amount\" is not a logical value"},
      {"Amount + 1 > 5", "+ needs a character value, not a numeric one in key expression Amount + 1"},
      {"Name + 1 = 'x'", "the constant 1 is not read (a key reads fields only) in key expression Name + 1"},
      {"M->LIMIT < 10", "the alias M-> names a value outside the table, which is not read in key expression M->LIMIT"},
      {"Flag .AND. Amount > m->Limit",
       "the alias M-> names a value outside the table, which is not read in key expression m->Limit"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(KeyCondition::compile(c.condition, fields, &error), nullptr) << c.condition;
    const std::string whole = c.message.find("key expression") == std::string::npos
                                  ? c.message + " in FOR condition " + c.condition
                                  : c.message + " (in FOR condition " + c.condition + ")";
    EXPECT_EQ(error, whole);
  }
}

// Conditions of every shape that fills an index page (a long chain, deep groups, many negations)
// compile and give the answer of their parts. What reading them costs is the bench's
// (engine_workload's open_conditions, 40 tags of 498-byte conditions per open), not this test's:
// the reader that split a condition at every operator and scanned each part again gave these
// same answers, only slower, and no test of results can tell the two apart.
TEST_F(KeyExpressionCases, LongConditionsGiveTheAnswerOfTheirParts) {
  set("CODE", "X1");
  setNumber("12.50");
  std::string chain = "Code = 'A0'";
  for (int i = 1; chain.size() < 480; ++i) chain += " .OR. Code = 'A" + std::to_string(i) + "'";
  std::string deep = std::string(120, '(') + "Amount > 12" + std::string(120, ')');
  std::string negations = std::string(301, '!') + "Deleted()";
  for (const auto& [text, holds] : std::vector<std::pair<std::string, bool>>{
           {chain, false}, {chain + " .OR. Code = 'X'", true}, {deep, true}, {negations, true}}) {
    std::string error;
    auto condition = KeyCondition::compile(text, fields, &error);
    ASSERT_TRUE(condition) << error;
    EXPECT_EQ(condition->holds(record.data()), holds) << text;
  }
}
