// Every layout the program ships, opened as the program opens it: each caption must fit its
// control in the fonts this machine substitutes for the faces the layouts name, and a click
// in the centre of each control must reach it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QFontInfo>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/resource_locator.h"
#include "platform/gui/widget_factory.h"
#include "tests/support/modal_driver.h"
#include "tests/support/mouse_reach.h"
#include "tests/support/text_fit.h"

namespace {

// Answers the names in the form LayoutStore::load takes, without folder or extension. The
// extension must match in lower case, and the order is whatever the file system gives.
std::vector<std::string> layoutNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(gui::resourceDir() + "layouts"))
    if (entry.path().extension() == ".layout") names.push_back(entry.path().stem().string());
  return names;
}

TEST(LayoutFit, TheFacesLayoutsNameAreDrawnInTheirInstalledSubstitutes) {
  qtApp();
  struct Case {
    const char* face;
    const char* drawnIn;
  };
  const Case cases[] = {{"MS Sans Serif", "Liberation Sans"},
                        {"Microsoft Sans Serif", "Liberation Sans"},
                        {"Arial", "Liberation Sans"},
                        {"Small Fonts", "Liberation Sans"},
                        {"Times New Roman", "Liberation Serif"},
                        {"Courier New", "Liberation Mono"}};
  for (const Case& c : cases) {
    gui::FontSpec spec;
    spec.face = c.face;
    spec.points = 8;
    const QFont font = gui::WidgetFactory::font(spec, QFont());
    // QFontInfo tells the family really drawn after substitution; the QFont itself would only
    // repeat the face asked for.
    EXPECT_EQ(QFontInfo(font).family().toStdString(), c.drawnIn)
        << c.face << " (is the package fonts-liberation2 installed?)";
  }
}

// Guards the check itself: if captionOverflows stopped finding faults, the test over the shipped
// layouts would pass without proving anything.
TEST(LayoutFit, TheCheckFindsEachKindOfCutCaption) {
  qtApp();
  // Seven captions are cut, each in its own way, and two are not. _FT_WORD has height to spare but
  // a single word that cannot wrap, _RB_LOW is wide enough but only 6 high, and _CK_UNDER starts 2
  // below the top of _GB_TITLE, so the group's title runs into it.
  const gui::LayoutTable& layout = gui::LayoutStore::add(R"(
dialog | _dlgFitProbe | - | Probe | 0 0 300 200 | modal |
100 | FixedText   | _FT_WRAPS  | Three words here and more words to wrap | 4 4 60 14 | |
101 | FixedText   | _FT_ONE    | A line far too long for its place | 4 24 60 14 | nowrap |
102 | FixedText   | _FT_WORD   | Supercalifragilisticexpialidocious | 4 44 60 60 | |
103 | PushButton  | _PB_WIDE   | &Rebuild Everything | 4 110 60 24 | |
104 | CheckBox    | _CK_WIDE   | Rebuild System Files on Exit | 4 140 60 20 | |
105 | RadioButton | _RB_LOW    | Short | 4 165 100 6 | |
106 | GroupBox    | _GB_TITLE  | Backup Options | 150 4 140 100 | |
107 | CheckBox    | _CK_UNDER  | Tick | 160 6 100 20 | |
108 | FixedText   | _FT_FITS   | Fits | 150 120 100 20 | |
)");
  gui::Dialog dialog(nullptr, layout);
  std::string found;
  // Shortens each fault to the control name before its first blank, with "!" added where the text
  // says "runs into", for example "_RB_LOW _GB_TITLE! ".
  for (const std::string& fault : testing_gui::captionOverflows(&dialog))
    found += fault.substr(0, fault.find(' ')) + (fault.find("runs into") != std::string::npos ? "!" : "") + " ";
  // The blank at the end of each name makes the match exact: "_GB_TITLE! " is found only if the
  // fault is a collision, and a plain name only if it is not.
  for (const char* name : {"_FT_WRAPS ", "_FT_ONE ", "_FT_WORD ", "_PB_WIDE ", "_CK_WIDE ", "_RB_LOW ", "_GB_TITLE! "})
    EXPECT_NE(found.find(name), std::string::npos) << name << " not found in " << found;
  // Without the closing blank, so that neither form of the fault may appear.
  EXPECT_EQ(found.find("_FT_FITS"), std::string::npos) << found;
  EXPECT_EQ(found.find("_CK_UNDER"), std::string::npos) << found;
}

// Each layout the program ships, opened as the program opens it; check answers its faults.
void forEveryLayout(const std::function<std::vector<std::string>(QWidget* form, const gui::Controls&)>& check) {
  const std::vector<std::string> names = layoutNames();
  // An empty folder would otherwise pass every check. A fatal assertion needs a function returning
  // void, and it leaves only this function, not the test that called it.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const gui::LayoutTable& layout = gui::LayoutStore::load(name);
    // A class a library above adds (a painted calendar, a date edit) is known only where that
    // library is linked; here it stands as a plain widget, in its place and stacking order.
    for (const gui::ControlSpec& control : layout.controls)
      if (!gui::WidgetFactory::knows(control.className))
        gui::WidgetFactory::registerClass(control.className,
                                          [](const gui::ControlSpec&, QWidget* parent) { return new QWidget(parent); });
    // Declared outside the branches because the form and its controls are destroyed at the end of
    // each; check must answer strings that do not depend on them.
    std::vector<std::string> faults;
    // A dialog builds its controls itself and hands them out; any other kind is built by the
    // factory onto a bare widget.
    if (layout.kind == "dialog") {
      gui::Dialog dialog(nullptr, layout);
      faults = check(&dialog, dialog.controls());
    } else {
      QWidget form;
      gui::Controls controls;
      gui::WidgetFactory::build(layout, &form, controls);
      faults = check(&form, controls);
    }
    // Not fatal, so one run lists the faults of all layouts, each with the layout's name.
    for (const std::string& fault : faults) ADD_FAILURE() << name << ": " << fault;
  }
}

TEST(LayoutFit, EveryCaptionOfEveryLayoutFitsItsControl) {
  qtApp();
  forEveryLayout([](QWidget* form, const gui::Controls&) { return testing_gui::captionOverflows(form); });
}

TEST(LayoutFit, AClickInTheCentreOfEveryControlReachesIt) {
  qtApp();
  forEveryLayout([](QWidget* form, const gui::Controls& controls) {
    form->show();
    return testing_gui::controlsUnreached(form, controls);
  });
}

// In Qt a sibling made later lies above the earlier ones. Both group boxes come after _CK_INSIDE
// and cover it (20,30 to 120,50 lies within 15,25 to 165,85), so in plain order of creation they
// would take its clicks.
TEST(LayoutFit, AGroupBoxMadeAfterItsControlsLetsTheirClicksThrough) {
  qtApp();
  const gui::LayoutTable& layout = gui::LayoutStore::add(R"(
dialog | _dlgStackProbe | - | Probe | 0 0 200 120 | modal |
100 | CheckBox   | _CK_INSIDE  | Inside   | 20 30 100 20 | tabstop |
101 | GroupBox   | _GB_OUTER   | Outer    | 10 10 180 80 | |
102 | GroupBox   | _GB_INNER   | Inner    | 15 25 150 60 | |
103 | PushButton | _PB_LATER   | Later    | 20 60 60 20  | tabstop |
)");
  gui::Dialog dialog(nullptr, layout);
  dialog.show();
  EXPECT_EQ(testing_gui::controlsUnreached(&dialog, dialog.controls()), std::vector<std::string>{});
  auto* box = dialog.controls().get<QCheckBox>("_CK_INSIDE");
  ASSERT_NE(box, nullptr);
  // Sent to the window at the check box's centre, so that Qt itself picks the widget that receives
  // it. A click sent straight to the box would arrive whatever lay on top.
  QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, box->mapTo(&dialog, box->rect().center()));
  EXPECT_TRUE(box->isChecked());
  // The box drawn inside the other stands above it.
  QWidget* outer = dialog.controls().widget("_GB_OUTER");
  QWidget* inner = dialog.controls().widget("_GB_INNER");
  // Qt keeps child widgets in stacking order with the topmost last, so a higher index means nearer
  // to the user.
  const QObjectList& stack = dialog.children();
  EXPECT_LT(stack.indexOf(outer), stack.indexOf(inner));
}

}  // namespace
