// A stand-in for the application object as the table services see it (data/data_app.h).
// Install it for the life of a test; it records posts, error-box texts, log entries and record
// codes handed out, and answers from settable fields:
//   DataAppDouble app;              // becomes the running one
//   app.pathSys = tmp.path() + "/";
//   ... code under test ...
//   EXPECT_EQ(app.posts.at(0).key, "N000001");
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_app.h"

class DataAppDouble : public data::DataApp {
 public:
  struct Post {
    std::string key;
    uint16_t bit = 0;
  };
  struct ErrorBox {
    std::string text;
    bool show = true;
    bool ask = false;
  };

  // ---- answers ----
  bool network = false;
  std::string sysIdName = "QIV";
  std::string sysIdNameTitle = "QIV Notes";
  bool kelSystem = false;
  std::string sysIdId = "KEL";
  std::vector<std::string> ask4Answers;  // ASK4 answers, taken from the front; then ""
  std::string pathSys;                   // ending with "/"
  std::string pathRpt;                   // ending with "/"
  std::string stationId = "01";
  std::string pathArc;                    // ending with "/"
  data::DS_SYSTABLES* tables = nullptr;   // the code-table server TABLES answers
  data::DS_SYSLOCKS* netLocks = nullptr;  // the lock register NETLOCKS answers
  std::string logger = "KEL";             // the logged-on user's code
  bool confirmDeletions = true;
  std::vector<std::pair<std::string, std::string>> attributesArray;  // {description, key}
  std::vector<std::string> categoryArray;                            // bits 1, 2, 4, 8
  // Next number of each record-code counter; a counter absent here starts at 1. A counter set
  // to a value above 999999 answers "ERROR".
  std::map<std::string, long> nextCodes;
  // When set, the codes come from here instead (a real counter table: counters.PTRNEXT).
  std::function<std::string(const std::string& counter, const data::CodeHolder* holder)> codeSource;
  std::function<std::vector<std::string>(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                         const data::CodeHolder* holder)>
      reserveSource;
  bool logWritable = true;
  // ERRBOXBREAK's answers, taken from the front (true: stop); then true.
  std::vector<bool> breakAnswers;

  // ---- records ----
  std::vector<Post> posts;
  std::vector<ErrorBox> errorBoxes;
  std::vector<std::string> logEntries;                     // ERRLOGWRITE and ERRBOX texts, in order
  std::vector<std::string> repairEntries;                  // REPAIRLOGWRITE texts, in order
  std::vector<std::string> codesGiven;                     // "counter:code"
  std::vector<std::string> reservations;                   // "counter:first+count", "counter:ERROR"
  std::vector<std::pair<std::string, std::string>> asked;  // ASK4's {prompt, starting text}
  std::vector<std::vector<bool>> sysFilesCalls;            // SYSFILES' {codes, tables, help}
  std::vector<std::string> destroyed;                      // SIBDESTROY keys, in order

  DataAppDouble() { previous_ = data::setDataApp(this); }
  ~DataAppDouble() override { data::setDataApp(previous_); }
  DataAppDouble(const DataAppDouble&) = delete;
  DataAppDouble& operator=(const DataAppDouble&) = delete;

  bool NETWORK() const override { return network; }
  std::string NETMSGGET(int32_t code) const override { return data::frameworkActivityText(code); }
  void SIBMESSAGEWRITE(const std::string& keyPrefix, uint16_t bit) override { posts.push_back({keyPrefix, bit}); }
  void ERRBOX(const std::string& text, bool show, bool ask) override {
    logEntries.push_back(text);
    errorBoxes.push_back({text, show, ask});
  }
  bool ERRLOGWRITE(const std::string& text) override {
    logEntries.push_back(text);
    return logWritable;
  }
  bool REPAIRLOGWRITE(const std::string& text) override {
    repairEntries.push_back(text);
    return logWritable;
  }
  bool ERRBOXBREAK(const std::string& text) override {
    ERRBOX(text, true, true);
    if (breakAnswers.empty()) return true;
    const bool stop = breakAnswers.front();
    breakAnswers.erase(breakAnswers.begin());
    return stop;
  }
  std::string SYSIDNAME() const override { return sysIdName; }
  std::string SYSIDNAMETITLE() const override { return sysIdNameTitle; }
  bool KELSYSTEM() const override { return kelSystem; }
  std::string SYSIDID() const override { return sysIdId; }
  std::string ASK4(const std::string& prompt, const std::string& startText) override {
    asked.push_back({prompt, startText});
    if (ask4Answers.empty()) return {};
    std::string answer = ask4Answers.front();
    ask4Answers.erase(ask4Answers.begin());
    return answer;
  }
  void SYSFILES(bool codes, bool tables, bool help) override { sysFilesCalls.push_back({codes, tables, help}); }
  std::string PATHSYS() const override { return pathSys; }
  std::string PATHRPT() const override { return pathRpt; }
  std::string PTRNEXTGET(const std::string& counter, const data::CodeHolder* holder = nullptr) override {
    if (codeSource) {
      const std::string code = codeSource(counter, holder);
      codesGiven.push_back(counter + ":" + code);
      return code;
    }
    long& next = nextCodes.try_emplace(counter, 1).first->second;
    std::string code = "ERROR";
    if (next >= 0 && next <= 999999) {
      code = std::to_string(next++);
      code.insert(0, 6 - code.size(), '0');
    }
    codesGiven.push_back(counter + ":" + code);
    return code;
  }
  // Every block of a reservation takes its codes from nextCodes; a block that would pass
  // 999999 makes the whole reservation fail with nothing taken. With reserveSource set, that
  // answers instead (a real counter table, say).
  std::vector<std::string> PTRRESERVEGET(const std::vector<std::pair<std::string, uint32_t>>& blocks,
                                         const data::CodeHolder* holder = nullptr) override {
    if (reserveSource) return reserveSource(blocks, holder);
    std::map<std::string, long> next = nextCodes;
    std::vector<std::string> firsts;
    for (const auto& [counter, count] : blocks) {
      long& first = next.try_emplace(counter, 1).first->second;
      if (count == 0 || first < 0 || first + static_cast<long>(count) - 1 > 999999) {
        reservations.push_back(counter + ":ERROR");
        return {};
      }
      std::string code = std::to_string(first);
      code.insert(0, 6 - code.size(), '0');
      firsts.push_back(code);
      first += count;
    }
    nextCodes = next;
    for (std::size_t i = 0; i < blocks.size(); ++i)
      reservations.push_back(blocks[i].first + ":" + firsts[i] + "+" + std::to_string(blocks[i].second));
    return firsts;
  }
  std::string STATIONID() const override { return stationId; }
  std::string LOGGER() const override { return logger; }
  data::DS_SYSLOCKS* NETLOCKS() override { return netLocks; }
  void SIBDESTROY(const std::string& key) override { destroyed.push_back(key); }
  std::string PATHARC() const override { return pathArc; }
  data::DS_SYSTABLES* TABLES() override { return tables; }
  bool CONFIRMDELETIONS() const override { return confirmDeletions; }
  std::vector<std::pair<std::string, std::string>> ATTRIBUTESARRAY() const override { return attributesArray; }
  std::vector<std::string> CATEGORYARRAY() const override { return categoryArray; }

  // Texts of the error boxes shown, in order.
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const ErrorBox& box : errorBoxes) texts.push_back(box.text);
    return texts;
  }

 private:
  data::DataApp* previous_ = nullptr;
};
