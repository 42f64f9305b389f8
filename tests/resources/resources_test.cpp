// Every layout and menu of the program against the classes that show them, without opening a
// window: each control class is one the widget factory builds, as the C++ class the layout
// headers type it as, each name that runs an operation (a push button, a menu item, a toolbar
// button, a key) has a handler in the chain of every class that shows the resource, and each
// class names resources that exist; every window name the program opens by is registered or
// listed as not built yet; no title of a menu bar underlines a letter whose Alt key runs another
// command. A misspelt event or window name fails here instead of saying "not available" when the
// user chooses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QWidget>

#include "app/autoopen.h"
#include "app/kelshellwindow.h"
#include "app/window_names.h"
#include "app/window_registry.h"
#include "app/windowmaster.h"
#include "notes/shell/qivshellwindow.h"
#include "platform/gui/event_target.h"
#include "platform/gui/layout_table.h"
#include "platform/gui/menu.h"
#include "platform/gui/widget_factory.h"
#include "platform/runtime/text_basics.h"
#include "tests/support/checkout_path.h"
#include "tests/support/modal_driver.h"

namespace {

namespace fs = std::filesystem;

const fs::path kResources = checkoutPath("resources");

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The resource files of a folder, by name.
std::vector<fs::path> resourceFiles(const std::string& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kResources / folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The registered classes that show a resource: by layout, or by menu.
std::vector<const WindowClassInfo*> classesShowing(const std::string& name, bool menu) {
  std::vector<const WindowClassInfo*> users;
  for (const WindowClassInfo* info : WindowRegistry::all()) {
    if (menu) {
      for (std::string_view m : info->menus)
        if (text::sameIgnoringCase(m, name)) users.push_back(info);
    } else if (text::sameIgnoringCase(info->layout, name)) {
      users.push_back(info);
    }
  }
  return users;
}

// Each operation name against each class that shows the resource.
void checkHandlers(const std::string& resource, const std::vector<const WindowClassInfo*>& users,
                   const std::vector<std::pair<std::string, std::string>>& events, std::vector<std::string>& faults) {
  for (const WindowClassInfo* info : users)
    for (const auto& [event, where] : events)
      if (!WindowRegistry::answers(info->name, event))
        faults.push_back(resource + ": " + where + " runs " + event + ", which " + std::string(info->name) +
                         " does not answer");
}

// What is wrong with a layout; a layout no class shows is only checked for its control classes.
std::vector<std::string> layoutFaults(const std::string& resource, const std::string& text) {
  std::vector<std::string> faults;
  gui::LayoutTable table;
  std::string error;
  if (!gui::LayoutStore::parse(text, table, &error)) return {resource + ": " + error};
  std::vector<std::pair<std::string, std::string>> events;
  for (const gui::ControlSpec& control : table.controls) {
    const std::string where = "control " + std::to_string(control.id) + " " + control.name;
    if (!gui::WidgetFactory::knows(control.className))
      faults.push_back(resource + ": " + where + " is of the unknown class " + control.className);
    if (text::lower(control.className) == "pushbutton" && !control.name.empty())
      events.emplace_back(control.name, where);
  }
  checkHandlers(resource, classesShowing(table.name, false), events, faults);
  return faults;
}

void itemEvents(const std::vector<gui::MenuItemSpec>& items, std::vector<std::pair<std::string, std::string>>& events,
                std::vector<int>& ids, const std::string& resource, std::vector<std::string>& faults) {
  for (const gui::MenuItemSpec& item : items) {
    if (item.kind == gui::MenuItemSpec::Kind::Popup) itemEvents(item.children, events, ids, resource, faults);
    if (item.kind != gui::MenuItemSpec::Kind::Item) continue;
    ids.push_back(item.id);
    if (item.event.empty()) faults.push_back(resource + ": item " + std::to_string(item.id) + " runs nothing");
    else events.emplace_back(item.event, "item " + std::to_string(item.id));
  }
}

// What is wrong with a menu: every toolbar button and key must stand for an item, every item's
// event must be answered by the classes that show the menu.
std::vector<std::string> menuFaults(const std::string& resource, const std::string& text) {
  std::vector<std::string> faults;
  gui::MenuSpec spec;
  std::string error;
  if (!gui::MenuSpec::parse(text, spec, &error)) return {resource + ": " + error};
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<int> ids;
  itemEvents(spec.items, events, ids, resource, faults);
  auto isItem = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  for (const gui::ToolbarButtonSpec& button : spec.toolbar)
    if (button.image > 0 && !isItem(button.id))
      faults.push_back(resource + ": the toolbar button of " + std::to_string(button.id) + " stands for no item");
  for (const auto& [key, id] : spec.accelerators)
    if (!isItem(id)) faults.push_back(resource + ": the key " + key + " stands for no item");
  checkHandlers(resource, classesShowing(spec.name.empty() ? resource : spec.name, true), events, faults);
  return faults;
}

// The event the keys of a window run for a key: its own menu's table first, then the shell's
// main menu (ShellWindow::routeAccelerator); "" when neither has the key.
std::string eventOfKey(const std::vector<const gui::Menu*>& tables, const QKeySequence& key) {
  for (const gui::Menu* menu : tables)
    if (const std::optional<int> id = menu->accelerators().find(key)) return menu->eventOf(*id);
  return {};
}

// A letter a title of the menu bar underlines reads as Alt and that letter, which opens its menu
// only when no key of the window takes the chord first: the note window underlined the D of
// "Detail View" while Alt+D deleted the note. A menu with keys is a window's bar; main is the
// shell's, whose keys every window reaches after its own. The letters of the items are typed in
// the open menu, where no key of the window acts, and a context menu has no title in the bar.
std::vector<std::string> mnemonicFaults(const std::string& resource, const std::string& text,
                                        const std::string& mainText) {
  gui::MenuSpec spec;
  gui::MenuSpec mainSpec;
  if (!gui::MenuSpec::parse(text, spec) || !gui::MenuSpec::parse(mainText, mainSpec))
    return {resource + ": unreadable"};
  const gui::Menu menu(spec);
  const gui::Menu shellMenu(mainSpec);
  if (menu.accelerators().empty()) return {};
  std::vector<const gui::Menu*> tables{&menu};
  if (!text::sameIgnoringCase(spec.name, mainSpec.name)) tables.push_back(&shellMenu);
  std::vector<std::string> faults;
  for (const gui::MenuItemSpec& title : spec.items) {
    if (title.kind != gui::MenuItemSpec::Kind::Popup) continue;
    const QKeySequence chord = QKeySequence::mnemonic(QString::fromStdString(title.caption));
    const std::string runs = chord.isEmpty() ? std::string() : eventOfKey(tables, chord);
    if (!runs.empty())
      faults.push_back(resource + ": the bar's title \"" + title.caption + "\" underlines " +
                       chord.toString().toStdString() + ", which runs " + runs);
  }
  return faults;
}

std::string listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += "\n  " + fault;
  return text;
}

TEST(Resources, EveryLayoutBuildsKnownControlsAndEveryButtonHasAHandler) {
  AUTOOPEN::registerControls();  // as the application object does at its start
  const std::vector<fs::path> files = resourceFiles("layouts", ".layout");
  ASSERT_FALSE(files.empty());
  std::vector<std::string> faults;
  for (const fs::path& file : files) {
    const std::vector<std::string> found = layoutFaults(file.stem().string(), readText(file));
    faults.insert(faults.end(), found.begin(), found.end());
  }
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

TEST(Resources, EveryMenuItemButtonAndKeyHasAHandlerInItsClassChain) {
  const std::vector<fs::path> files = resourceFiles("menus", ".menu");
  ASSERT_FALSE(files.empty());
  std::vector<std::string> faults;
  for (const fs::path& file : files) {
    const std::vector<std::string> found = menuFaults(file.stem().string(), readText(file));
    faults.insert(faults.end(), found.begin(), found.end());
  }
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

TEST(Resources, NoLetterAMenuBarUnderlinesIsAnAltKeyOfAnotherCommand) {
  qtApp();
  const std::string mainMenu = readText(kResources / "menus" / "QIVMainMenu.menu");
  std::vector<std::string> faults;
  for (const fs::path& file : resourceFiles("menus", ".menu")) {
    const std::vector<std::string> found = mnemonicFaults(file.stem().string(), readText(file), mainMenu);
    faults.insert(faults.end(), found.begin(), found.end());
  }
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

TEST(Resources, EveryRegisteredClassShowsResourcesThatExist) {
  std::vector<std::string> faults;
  for (const WindowClassInfo* info : WindowRegistry::all()) {
    const std::string name(info->name);
    if (!info->answers) faults.push_back(name + " registered no event chain");
    if (!info->layout.empty() && !fs::exists(kResources / "layouts" / (std::string(info->layout) + ".layout")))
      faults.push_back(name + " shows the missing layout " + std::string(info->layout));
    for (std::string_view menu : info->menus)
      if (!fs::exists(kResources / "menus" / (std::string(menu) + ".menu")))
        faults.push_back(name + " shows the missing menu " + std::string(menu));
  }
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

// The classes of each library reach this binary, which refers to none of them: they registered
// themselves. The dialog of the top library answers at exit for the shell below it.
TEST(Resources, ClassesOfEveryLibraryRegisterThemselves) {
  for (const char* name : {windownames::DLGASK4, windownames::QIVSHELLWINDOW, windownames::DLGEXITBACKUP})
    EXPECT_NE(WindowRegistry::find(name), nullptr) << name;
  ASSERT_NE(WindowRegistry::shell(), nullptr);
  EXPECT_EQ(WindowRegistry::shell()->name, "QIVSHELLWINDOW");
  EXPECT_TRUE(WindowRegistry::find("dlgexitbackup")->opener.has_value());
}

// Every name of app/window_names.h: registered, or a window this version does not have yet,
// whose command says so. A window built later moves from the second list to the first; a class
// registered under a name the header does not hold fails too, and so does a built window the
// shell opens by name without the opener its callers ask for.
TEST(Resources, EveryWindowNameIsRegisteredOrNotYetBuilt) {
  namespace n = windownames;
  const char* const registered[] = {
      n::QIVSHELLWINDOW,   n::WINNOTES,        n::WINNOTESQUERY, n::WINNOTESZOOM,   n::DLGEXITBACKUP,  n::DLGCALENDAR,
      n::DLGASK4,          n::DLGINFOBOX,      n::DLGOPTIONS,    n::DLGOPTIONSFILE, n::DLGOPTIONSFOUR, n::DLGSEARCHFILE,
      n::DLGSEARCHREPLACE, n::DLGSHOWTEXT,     n::DLGOPEN,       n::DLGNOTESOUTPUT, n::DLGPASSWORD,    n::DLGFILEDELETE,
      n::DLGSUGGESTIONBOX, n::DLGHELPBASIC,    n::DLGHELPPOPUP,  n::DLGHELP,        n::DLGTOOLKIT,     n::DLGWELCOME,
      n::WINLESSONS,       n::WINTOPICS,       n::WINPROJECTS,   n::WINREPORTER,    n::DLGSETUPUSER,   n::DLGUNINSTALL,
      n::DLGEXPLORERASK4,  n::OUTLINEEXPLORER, n::WINQUICKLIST};
  const std::vector<const char*> notYetBuilt{};
  std::vector<std::string> names;
  for (const char* name : registered) {
    names.push_back(text::upper(name));
    EXPECT_NE(WindowRegistry::find(name), nullptr) << name << " is not registered";
  }
  for (const char* name : notYetBuilt)
    EXPECT_EQ(WindowRegistry::find(name), nullptr) << name << " is registered now: list it with the registered ones";
  for (const WindowClassInfo* info : WindowRegistry::all())
    EXPECT_NE(std::find(names.begin(), names.end(), text::upper(info->name)), names.end())
        << info->name << " is registered under a name app/window_names.h does not list";
  // The built classes the shell opens by name, with the opener their callers ask for.
  EXPECT_NE(WindowRegistry::opener<WindowClass>(n::WINNOTES), nullptr);
  EXPECT_NE(WindowRegistry::opener<WindowClass>(n::WINNOTESQUERY), nullptr);
  for (const char* name : {n::WINTOPICS, n::WINPROJECTS, n::WINREPORTER, n::WINQUICKLIST})
    EXPECT_NE(WindowRegistry::opener<WindowClass>(name), nullptr) << name;
  EXPECT_NE(WindowRegistry::opener<QIVSHELLWINDOW::OutlinerClass>(n::OUTLINEEXPLORER), nullptr);
  EXPECT_NE(WindowRegistry::opener<QIVSHELLWINDOW::ExitAskClass>(n::DLGEXITBACKUP), nullptr);
  EXPECT_NE(WindowRegistry::opener<KELSHELLWINDOW::CalendarClass>(n::DLGCALENDAR), nullptr);
  EXPECT_NE(WindowRegistry::opener<KELSHELLWINDOW::SuggestionBoxClass>(n::DLGSUGGESTIONBOX), nullptr);
  EXPECT_NE(WindowRegistry::opener<QIVSHELLWINDOW::HelpBasicClass>(n::DLGHELPBASIC), nullptr);
  EXPECT_NE(WindowRegistry::opener<QIVSHELLWINDOW::ToolkitClass>(n::DLGTOOLKIT), nullptr);
  EXPECT_NE(WindowRegistry::opener<QIVSHELLWINDOW::WelcomeClass>(n::DLGWELCOME), nullptr);
  EXPECT_NE(WindowRegistry::opener<QIVSHELLWINDOW::LessonsClass>(n::WINLESSONS), nullptr);
}

// The table of control classes the layout headers are made by: each class is one the widget
// factory knows, and the widget it makes is of the C++ class its typed member promises.
TEST(Resources, EveryControlClassIsTheWidgetItsTypedMemberPromises) {
  qtApp();
  AUTOOPEN::registerControls();  // as the application object does at its start
  QWidget form;
  std::istringstream table(readText(kResources / "layouts" / "controls.table"));
  std::vector<std::string> faults;
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    if (text::trim(line).empty() || text::trim(line).front() == '#') continue;
    ++rows;
    // class | C++ class | header
    const std::size_t bar = line.find('|');
    const std::string className = text::trim(line.substr(0, bar));
    const std::string type = text::trim(line.substr(bar + 1, line.find('|', bar + 1) - bar - 1));
    if (!gui::WidgetFactory::knows(className)) {
      faults.push_back(className + " is not known to the widget factory");
      continue;
    }
    gui::ControlSpec spec;
    spec.id = rows;
    spec.className = className;
    QWidget* made = gui::WidgetFactory::create(spec, &form, QRect(0, 0, 20, 10), form.font());
    if (!made || !made->inherits(type.c_str()))
      faults.push_back(className + " makes a " + (made ? made->metaObject()->className() : "nothing") + ", not a " +
                       type);
  }
  EXPECT_GT(rows, 20);
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

// A window class whose chain knows one operation.
struct CheckedWindow {
  static bool answers(std::string_view event) { return gui::eventKey(event) == "_PB_OK"; }
};

// The check itself catches what it is for: a misspelt event, a button, a key or a toolbar
// button without its item, an unknown control class; a child window's menu is answered by the
// shell behind it, and a layout nobody shows is held only to its control classes.
TEST(Resources, TheCheckCatchesMisspeltEventsAndUnknownClasses) {
  const WindowRegistrar window(
      WindowClassInfo::of<CheckedWindow>("WINCHECKED", WindowKind::Window).shows("_winChecked").runs("WinCheckedMenu"));
  const std::string layout =
      "window | _winChecked | - | Checked | 0 0 100 50 | | \n"
      "100 | PushButton | _PB_Ok | &OK | 1 1 20 10 | | \n"
      "101 | PushButton | _PB_CANCLE | &Cancel | 1 1 20 10 | | \n"
      "102 | FancyDial | _FD_SPEED | | 1 1 20 10 | | | SPEED\n";
  EXPECT_EQ(layoutFaults("_winChecked", layout),
            (std::vector<std::string>{
                "_winChecked: control 102 _FD_SPEED is of the unknown class FancyDial",
                "_winChecked: control 101 _PB_CANCLE runs _PB_CANCLE, which WINCHECKED does not answer"}));

  const std::string menu =
      "menu | WinCheckedMenu\npopup | 10 | &File\n"
      "item | 11 | _PB_OK | &OK\nitem | 12 | APPEXIT | E&xit\nitem | 13 | APPEIXT | Exi&t\nitem | 14 | | "
      "&Nothing\nend\n"
      "button | 1 | 11 | OK\nbutton | 2 | 99 | Lost\naccel | Ctrl+Q | 98\n";
  EXPECT_EQ(menuFaults("WinCheckedMenu", menu),
            (std::vector<std::string>{"WinCheckedMenu: item 14 runs nothing",
                                      "WinCheckedMenu: the toolbar button of 99 stands for no item",
                                      "WinCheckedMenu: the key Ctrl+Q stands for no item",
                                      "WinCheckedMenu: item 13 runs APPEIXT, which WINCHECKED does not answer"}));

  // A title whose letter a key of the window or of the shell takes; a free letter, an item's
  // letter and a context menu are fine.
  const std::string shellMenu = "menu | ShellMenu\npopup | 1 | &Main\nitem | 2 | APPQUERY | &Query | Alt+Q\nend\n";
  EXPECT_EQ(
      mnemonicFaults("WinCheckedMenu",
                     "menu | WinCheckedMenu\npopup | 10 | &Detail\nitem | 11 | RECORDDELETE | &Delete | Alt+D\n"
                     "end\npopup | 20 | &Query\nitem | 21 | DESTROY | &Close | Alt+X\nend\n",
                     shellMenu),
      (std::vector<std::string>{"WinCheckedMenu: the bar's title \"&Detail\" underlines Alt+D, which runs RECORDDELETE",
                                "WinCheckedMenu: the bar's title \"&Query\" underlines Alt+Q, which runs APPQUERY"}));
  EXPECT_EQ(
      mnemonicFaults("WinCheckedMenu",
                     "menu | WinCheckedMenu\npopup | 10 | Detail &View\nitem | 11 | RECORDDELETE | &Delete | Alt+D\n"
                     "item | 12 | RECORDCOPY | &Xerox | Alt+C\nend\n",
                     shellMenu),
      std::vector<std::string>{});
  EXPECT_EQ(mnemonicFaults("WinContextMenu", "menu | WinContextMenu\npopup | 10 | &Query\nitem | 11 | X | &Xray\nend\n",
                           shellMenu),
            std::vector<std::string>{});

  // Nobody shows it: the misspelt button goes unnoticed, the unknown class does not.
  EXPECT_EQ(layoutFaults("_dlgNobody",
                         "dialog | _dlgNobody | - | | 0 0 10 10 | |\n"
                         "100 | PushButton | _PB_WHATEVER | | 1 1 5 5 | |\n"
                         "101 | Knob | _KN_X | | 1 1 5 5 | |\n"),
            (std::vector<std::string>{"_dlgNobody: control 101 _KN_X is of the unknown class Knob"}));
}

}  // namespace
