// The process's work areas 1 to 1023: each open table server holds one, under its alias.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace xbase {

class DBSERVER;

class WorkAreas {
 public:
  static constexpr int kMaxArea = 1023;
  static WorkAreas& instance();

  // Gives the server the lowest free area and an alias: the upper-case base name, or, when
  // that is taken, the base name + "_" + the lowest number that makes it unique.
  // Answers 0 when all areas are taken.
  int enter(DBSERVER* server, const std::string& baseName, std::string& alias);
  void leave(DBSERVER* server);

  DBSERVER* server(int area) const;
  std::string alias(int area) const;  // "" for an empty area
  // Area of an alias (any case); 0 when none.
  int areaOf(const std::string& alias) const;
  // {area, alias} of every open area, ascending.
  std::vector<std::pair<int, std::string>> openAreas() const;

  // The selected area, as the runtime's area functions report it.
  int selected() const { return selected_; }
  int select(int area);  // answers the previous selection

  // Every open server commits / closes. Answers false when any failed.
  bool commitAll();
  bool closeAll();

 private:
  WorkAreas();
  struct Slot {
    DBSERVER* server = nullptr;
    std::string alias;
  };
  std::vector<Slot> slots_;
  int selected_ = 1;
};

}  // namespace xbase
