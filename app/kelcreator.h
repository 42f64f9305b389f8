// KELCREATOR: what every child window opened through the window master is. It is built with
// (shell, window-opening record), copies the record's type and key, says whether it could build
// itself (VALID), keeps the shell toolbar button that stands for it (SHELLMENUID), and carries
// the action state with the close guard: a window that guards its closing refuses to close while
// it adds or edits a record ("OPEN EDIT: Select Save or Cancel") and stays registered, so the
// edit is never lost. When it really closes it releases its toolbar button and takes its key out
// of the register.
//
// The data windows (query, detail, code-table, explorer and reporter windows) derive from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/siblings.h"
#include "app/windowmaster.h"
#include "platform/gui/child_window.h"

class KELAPP;
class PARAMSWINDOW;
namespace data {
class KELSERVER;
}

class KELCREATOR : public gui::ChildWindow, public CreatorWindow, public SiblingOperations {
  Q_OBJECT
 public:
  // The refusal of a guarded window with an open add or edit.
  static constexpr const char* OPENEDITTEXT = "OPEN EDIT: Select Save or Cancel";

  // Action states.
  static constexpr uint16_t NEUTRAL = 1;
  static constexpr uint16_t ADDING = 2;
  static constexpr uint16_t EDITING = 3;
  static constexpr uint16_t LOADING = 4;
  static constexpr uint16_t LOOKUP = 5;
  static constexpr uint16_t VIEWING = 6;

  // Window kinds.
  static constexpr uint16_t PLAIN = 0;
  static constexpr uint16_t CODETABLE = 2;
  static constexpr uint16_t DETAIL = 3;
  static constexpr uint16_t QUERY = 4;
  static constexpr uint16_t PROJECTS = 5;
  static constexpr uint16_t NOTEZOOM = 6;
  static constexpr uint16_t ZOOMLIST = 7;
  static constexpr uint16_t REPORTER = 8;
  static constexpr uint16_t TREE = 9;

  // With a layout name the window's controls come from that table.
  KELCREATOR(gui::ShellWindow* owner, const PARAMSWINDOW& params, std::string_view layoutName = {});
  ~KELCREATOR() override;

  KELAPP* APP = nullptr;
  std::string PTRID;   // the window type letter
  std::string WINID;   // the key the window master registers the window under
  std::string CAPTIONPREFIX;
  uint16_t WINDOWTYPE = PLAIN;
  uint16_t ACTIONTYPE = NEUTRAL;
  bool VALID = true;
  uint32_t SHELLMENUID = 0;
  bool CLOSEGUARD = false;  // refuse to close with an open add or edit

  // Answers the state before the call; sets it when a state is given.
  uint16_t SETACTION(std::optional<uint16_t> state = std::nullopt);
  // Whether the window adds or edits a record.
  bool isEditing() const { return ACTIONTYPE == ADDING || ACTIONTYPE == EDITING; }

  // Closes the window unless the close guard refuses; true when it really closed.
  bool DESTROY();

  // The table server the window shows (not owned here); nullptr while it shows none.
  data::KELSERVER* SERVER() const { return server_; }
  // Run by the tag handler after it showed the record's tag state; empty here.
  virtual void TAGACTION(bool tagged);

  // ---- the window master's contract ----
  bool creatorValid() const override { return VALID; }
  std::string creatorKey() const override { return WINID; }
  void creatorMenuIdSet(uint32_t menuId) override { SHELLMENUID = menuId; }

  // The close guard.
  bool queryClose() override;

 protected:
  void serverSet(data::KELSERVER* server) { server_ = server; }

 private:
  data::KELSERVER* server_ = nullptr;
  // Once, when the window has really closed: the toolbar button and the register entry go.
  void released();
  bool released_ = false;
};
