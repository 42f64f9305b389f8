/*
 * Decides which help screens open by themselves, using two strings of flags whose characters line
 * up with the entries of SCREENIDS. REGFLAGS is the lasting choice, loaded and stored through the
 * registry, while RUNFLAGS lives only for this run. A press of the OK button hands its buddy check
 * box to the application object, and MARK updates both strings in memory. Nothing reaches the
 * registry until REGCONNECT is called with read false.
 */
#include "app/autoopen.h"

#include "app/app_services.h"
#include "app/usermaster.h"
#include "core/kelregistry.h"
#include "core/sysid.h"
#include "platform/gui/geometry.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/text_boundary.h"
#include "platform/gui/widget_factory.h"

// ---- AUTOOPEN ------------------------------------------------------------------------------

AUTOOPEN::AUTOOPEN(app::AppUser& app, std::vector<std::string> screenIds, const std::string& defaultFlags)
    : OWNERAPP(app), SCREENIDS(std::move(screenIds)) {
  REGCONNECT(true, defaultFlags);
  // Must follow the read: a screen stored as "1" is then also closed for this run.
  RUNFLAGS = REGFLAGS;
}

uint16_t AUTOOPEN::POSGET(const std::string& id) const {
  // Compares only the length of id, so list order matters. With HELPA and HELPB listed, HELPB
  // gives 2, HELP gives 1 and HELPBX gives 0.
  for (std::size_t n = 0; n < SCREENIDS.size(); ++n)
    if (SCREENIDS[n].compare(0, id.size(), id) == 0) return static_cast<uint16_t>(n + 1);
  return 0;
}

// Built afresh on each call, so a read and a later write use whoever is logged on at that moment.
std::string AUTOOPEN::section() const {
  std::string section;
  if (const SYSID* identity = OWNERAPP.identity()) section = identity->ID() + "\\" + identity->NAME();
  section += "\\UserData\\";
  if (OWNERAPP.userMaster()) section += OWNERAPP.userMaster()->LOGGER;
  return section;
}

void AUTOOPEN::REGCONNECT(bool read, const std::string& defaultFlags) {
  KELREGISTRY registry;
  if (!read) {
    registry.WRITESTRING(section(), "AutoHelp", REGFLAGS);
    return;
  }
  REGFLAGS = registry.GETSTRING(section(), "AutoHelp");
  // Flags are matched by position alone, so a string of another length cannot be assigned to the
  // screens. The default's own length is not checked here; flagAt and MARK test the bounds
  // instead.
  if (REGFLAGS.size() != SCREENIDS.size())
    REGFLAGS = defaultFlags.empty() ? std::string(SCREENIDS.size(), '0') : defaultFlags;
}

// Position 0, an unlisted screen, fails for either value, so such a screen is neither checked nor
// opened.
bool AUTOOPEN::flagAt(const std::string& flags, uint16_t position, char value) {
  return position > 0 && position <= flags.size() && flags[position - 1] == value;
}

bool AUTOOPEN::REGCHECKED(const std::string& id) const { return flagAt(REGFLAGS, POSGET(id), '1'); }

void AUTOOPEN::MARK(const AUTOOPENCHECKBOX& box) { MARK(box.ID, box.isChecked()); }

void AUTOOPEN::MARK(const std::string& id, bool checked) {
  const uint16_t position = POSGET(id);
  if (position == 0) return;
  // Set whatever the tick says. Unticking screen 2 of "00" gives RUNFLAGS "01" and REGFLAGS "00":
  // it stays shut now and may open next run.
  if (position <= RUNFLAGS.size()) RUNFLAGS[position - 1] = '1';
  if (position <= REGFLAGS.size()) REGFLAGS[position - 1] = checked ? '1' : '0';
}

bool AUTOOPEN::OPEN(const std::string& id) const {
  const uint16_t position = POSGET(id);
  return flagAt(REGFLAGS, position, '0') && flagAt(RUNFLAGS, position, '0');
}

void AUTOOPEN::registerControls() {
  gui::WidgetFactory::registerClass("AutoOpenCheckBox", [](const gui::ControlSpec& spec, QWidget* parent) {
    auto* box = new AUTOOPENCHECKBOX(parent);
    if (!spec.caption.empty()) box->setText(QString::fromStdString(spec.caption));
    return box;
  });
  gui::WidgetFactory::registerClass("AutoOpenOkButton", [](const gui::ControlSpec& spec, QWidget* parent) {
    return new AUTOOPENOKBUTTON(parent,
                                spec.caption.empty() ? QStringLiteral("&OK") : QString::fromStdString(spec.caption));
  });
}

// ---- the controls --------------------------------------------------------------------------

namespace {

// Moves a control to a bottom-left origin in its owner's client area.
void placeBottomLeft(QWidget* control, QPoint origin) {
  const QWidget* owner = control->parentWidget();
  const int height = owner ? owner->height() : 0;
  control->move(gui::fromBottomLeft(origin, control->height(), height));
}

}  // namespace

AUTOOPENCHECKBOX::AUTOOPENCHECKBOX(QWidget* owner) : QCheckBox(owner) {
  QFont small(QStringLiteral("MS Sans Serif"));
  small.setStyleHint(QFont::SansSerif);
  small.setPointSize(8);
  setFont(small);
}

void AUTOOPENCHECKBOX::SETUP(const std::string& phrase, const std::string& screenId, bool checked) {
  setText(gui::toQt(CAPTIONSTEM + phrase));
  ID = screenId;
  setChecked(checked);
  // The new caption changes the size, and the placement below needs the final height.
  adjustSize();
  placeBottomLeft(this, QPoint(10, 5));
}

AUTOOPENOKBUTTON::AUTOOPENOKBUTTON(QWidget* owner, const QString& caption)
    : QPushButton(caption, owner), OWNERAPP(app::services()) {
  resize(80, 30);
  // Connected before the dialog's own handler, so the box is recorded before the screen
  // closes; clicked comes for the mouse, Enter on the default button, Space and the mnemonic
  // alike (the mouse alone left a keyboard user's choice unrecorded).
  connect(this, &QAbstractButton::clicked, this, [this] {
    // CKBUDDY is a QPointer, so it reads as null once the box is destroyed.
    if (OWNERAPP && CKBUDDY) OWNERAPP->AUTOHELPMARK(CKBUDDY);
  });
}

void AUTOOPENOKBUTTON::CHECKBOXBUDDY(AUTOOPENCHECKBOX* box) {
  CKBUDDY = box;
  const QWidget* owner = box ? box->parentWidget() : parentWidget();
  // The button is 80 wide, so 95 leaves a 15 pixel margin: an owner 400 wide puts it at 305 to
  // 385.
  const int width = owner ? owner->width() : 0;
  placeBottomLeft(this, QPoint(width - 95, 8));
}
