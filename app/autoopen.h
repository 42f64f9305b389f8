// The per-user flags that say which help screens open by themselves. AUTOOPEN holds one flag
// character per screen id ("0" opens automatically, "1" does not), read from the user's
// "AutoHelp" value at start-up and written back at exit; RUNFLAGS marks the screens the user
// has already confirmed in this run, so that none opens by itself twice.
//
// AUTOOPENCHECKBOX is the check box on a help screen ("Don't automatically open this Help Screen
// when " + phrase); AUTOOPENOKBUTTON is the screen's OK button, which records the box whenever it
// is pressed (mouse, Enter, Space or its mnemonic; closing the screen otherwise records nothing). Both are layout
// classes ("AutoOpenCheckBox", "AutoOpenOkButton") once AUTOOPEN::registerControls has run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

class AUTOOPENCHECKBOX;

namespace app {
class AppUser;
}  // namespace app

class AUTOOPEN {
 public:
  // INIT: keeps the application object and the screen ids, reads the flags (REGCONNECT) and
  // starts this run's flags from them.
  AUTOOPEN(app::AppUser& app, std::vector<std::string> screenIds, const std::string& defaultFlags);
  virtual ~AUTOOPEN() = default;

  // ---- virtual operations, in order ----
  // 1-based position of the first screen id that begins with id (an empty id matches the
  // first); 0 when none.
  virtual uint16_t POSGET(const std::string& id) const;
  // Reading: REGFLAGS := the stored "AutoHelp" value; one of the wrong length is replaced by
  // the default, or by "0" for every screen when the default is empty (not written back).
  // Writing: stores REGFLAGS.
  virtual void REGCONNECT(bool read, const std::string& defaultFlags = {});
  // Whether the screen's stored flag is "1" (do not open automatically).
  virtual bool REGCHECKED(const std::string& id) const;
  // Records the box's choice for its screen: this run's flag becomes "1", the stored flag "1"
  // when the box is ticked, else "0". Nothing for a screen that is not listed.
  virtual void MARK(const AUTOOPENCHECKBOX& box);
  // MARK for a screen by id, as if its box had been ticked (checked) or not.
  void MARK(const std::string& id, bool checked);
  // Whether the screen should open by itself now: its stored and this run's flags are "0".
  virtual bool OPEN(const std::string& id) const;

  // The settings section the flags live in: ID\NAME\UserData\<logged-on user>.
  std::string section() const;

  // Adds the two controls to the layout factory.
  static void registerControls();

  app::AppUser& OWNERAPP;
  std::vector<std::string> SCREENIDS;
  std::string REGFLAGS;
  std::string RUNFLAGS;

 private:
  static bool flagAt(const std::string& flags, uint16_t position, char value);
};

class AUTOOPENCHECKBOX : public QCheckBox {
  Q_OBJECT
 public:
  static constexpr const char* STEM = "Don't automatically open this Help Screen when ";

  explicit AUTOOPENCHECKBOX(QWidget* owner);

  // Caption := stem + phrase (1252 bytes); keeps the screen id; sets the tick; moves the box to
  // the lower left of its owner (10 pixels in, 5 up).
  void SETUP(const std::string& phrase, const std::string& screenId, bool checked);

  std::string CAPTIONSTEM = STEM;
  std::string ID;
};

class AUTOOPENOKBUTTON : public QPushButton {
  Q_OBJECT
 public:
  explicit AUTOOPENOKBUTTON(QWidget* owner, const QString& caption = QStringLiteral("&OK"));

  // Keeps the box it records and moves to the lower right of its owner (95 pixels from the
  // right edge, 8 up).
  void CHECKBOXBUDDY(AUTOOPENCHECKBOX* box);

  // Each press records the buddy box through the application (app::AppUser::AUTOHELPMARK)
  // before the screen acts on it.
  app::AppUser* OWNERAPP = nullptr;
  QPointer<AUTOOPENCHECKBOX> CKBUDDY;
};
