// SIBLINGS: the register of the application's open child windows, held by the window master.
// Each open window is registered under its key; the type of an entry is the key's first
// character. A slot is either free or holds {key, window, pending-change bits}; freeing a slot
// never shifts the others, so positions (1-based, 0 = not found) stay valid, and ADD fills the
// first free slot before it appends.
//
// Pending-change bits are labelled by the state names given at construction (the application
// gives "TAG", "CRYPT", "ATTRIB" for the bits 1, 2 and 4): a writer posts a bit to a key
// prefix, each window reads and clears its own bits when it gets the focus. A window whose look
// would otherwise show what is no longer stored (a list of records) is told once the writer's
// work is done (MESSAGEPOSTED, when the event loop comes back) and reads them then.
//
// A window is closed through the register only when it agrees: a window with an open edit
// refuses (ChildWindow::queryClose) and stays registered, so that the user can finish the edit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "core/binarygroup.h"
#include "platform/gui/child_window.h"

// What the window master and the register ask of a window beyond what every child window has
// (KELCREATOR implements it for every data window). The window master asks each window it
// creates whether its constructor could build it (VALID), the key it registers under (WINID,
// copied from the record), and where to keep the shell menu id of its toolbar button
// (SHELLMENUID). A window offers the register's operations by overriding them; their defaults
// answer false ("not offered"), and the register then leaves the window alone.
class SiblingOperations {
 public:
  virtual ~SiblingOperations() = default;
  virtual bool creatorValid() const = 0;
  virtual std::string creatorKey() const = 0;
  virtual void creatorMenuIdSet(uint32_t menuId) = 0;
  // Hands the tagged flag to the window (query views narrow to their tagged records).
  virtual bool TAGREFRESH(bool /*tagged*/) { return false; }
  // Invokes the operation named by operation with one text argument.
  virtual bool METHODCALL(std::string_view /*operation*/, const std::string& /*argument*/) { return false; }
  // A bit was posted for the window: by default it waits until the window gets the focus.
  virtual void MESSAGEPOSTED() {}
  // A lookup window (registered under its record's key + "_LOOKUP") empties its lookup value,
  // to the empty value of the type it holds, and its found text: that record was deleted.
  virtual void LOOKUPCLEAR() {}
};

struct SiblingEntry {
  std::string key;
  QPointer<gui::ChildWindow> window;  // null once the window is gone
  BINARYGROUP pending;
};

class SIBLINGS {
 public:
  // INIT: an empty register that labels the pending bits with the state names.
  explicit SIBLINGS(std::vector<std::string> stateNames = {});
  virtual ~SIBLINGS() = default;

  // ---- typed operations, in slot order ----
  // Registers the window in the first free slot, else at the end; keys are not checked.
  virtual void ADD(const std::string& key, gui::ChildWindow* window);
  // Enables the window of the key for mode 1, disables it for any other mode.
  virtual void ACTIVATE(uint16_t mode, const std::string& key);
  // Position of the first entry whose key equals key exactly; 0 when absent.
  virtual uint16_t FIND(const std::string& key) const;
  // Whether some entry's key begins with type.
  virtual bool TYPEFIND(const std::string& type) const;
  // Keys whose first character equals type, in slot order.
  virtual std::vector<std::string> TYPEGET(const std::string& type) const;
  // Commits every open table, then closes the windows whose keys begin with prefix and are
  // not among exceptKeys; a window that refuses stays registered. Answers the number closed.
  virtual uint16_t TYPECLOSEALL(const std::string& prefix, const std::vector<std::string>& exceptKeys);
  // Gives the entry of oldKey the key newKey.
  virtual void CHANGEID(const std::string& oldKey, const std::string& newKey);
  // The entry's pending bits, which are cleared; 0 when the key is absent.
  virtual uint16_t MESSAGEREAD(const std::string& key);
  // Sets the bit in every entry whose key begins with prefix, and tells each of their windows
  // (MESSAGEPOSTED) once the event loop comes back.
  virtual void MESSAGEWRITE(const std::string& prefix, uint16_t bit);
  // Clears the lookup fields of key + "_LOOKUP" and asks key + "_QUERY" to update its browser.
  virtual void NOTIFYDELETION(const std::string& key);
  // Closes the window of the key; its slot is freed only when the window really closed.
  // Answers whether the key is no longer registered.
  virtual bool SEEKANDDESTROY(const std::string& key);
  // Frees the slot of the key without touching the window.
  virtual void REMOVE(const std::string& key);
  // Invokes an operation by name on the window at the position with one text argument;
  // false when the window does not offer it.
  virtual bool METHODCALL(uint16_t position, std::string_view operation, const std::string& argument);

  // ---- operations reached by name ----
  // Commits every open table, then asks every registered window to close, in slot order.
  // Windows that closed are dropped; a window that refuses (an open edit) stays registered.
  // Answers true when the register is empty afterwards.
  bool CLOSEALL();
  // A copy of the slot list (free slots are empty).
  std::vector<std::optional<SiblingEntry>> GETARRAY() const;
  // Hands the tagged flag to the window at the position when given and offered, then brings
  // the window to the front.
  void SHOW(uint16_t position, std::optional<bool> tagged = std::nullopt);
  // Shows every registered window minimised.
  void MINIMIZEALL();
  // Number of occupied slots.
  uint16_t COUNT() const;
  // Asks the window of the key to refresh itself (its WINDOWREFRESH) when it offers that.
  void REFRESH(const std::string& key);

  // The window at a position (nullptr for a free slot, a window already gone, or a position
  // outside the list).
  gui::ChildWindow* windowAt(uint16_t position) const;
  // Frees the slot that holds window, whatever its key (a window destroyed half-made).
  void removeWindow(const gui::ChildWindow* window);

 private:
  SiblingEntry* entryOf(const std::string& key);
  static bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
  }

  std::vector<std::string> stateNames_;
  std::vector<std::optional<SiblingEntry>> slots_;
};
