// The outliner's tests on the started application over a small notes library: the fixture that
// opens the outliner through the shell, reads its tree, its panel and Outlines.dbf as another
// station does, runs its menu items as the user chooses them and drops drags on its viewports.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMimeData>

#include "app/kelmenu.h"
#include "browse/dlgexplorerask4.h"
#include "core/value.h"
#include "data/datamaster.h"
#include "data/ds_notes.h"
#include "outliner/outlineexplorer.h"
#include "platform/runtime/text_basics.h"
#include "resources/menus/OutlinerMenu.h"
#include "resources/menus/TVContextMenu.h"
#include "tests/notes/shell/notes_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/tables.h"

namespace testing_outliner {

using OutlinerItems = menus::OutlinerMenu;
using TreeItems = menus::TVContextMenu;

struct StoredNode {
  std::string parent, child, cargo, title;
  int image = 0, state = 0, style = 0;
};

class Outliner : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run_.start());
    data_ = app().DATAMASTER->PATHDATA();
    auto note = [](const char* code, const std::string& memo, double type) {
      return testkit::Row{
          {"NOTECODE", std::string(code)}, {"SOURCE", std::string("src")}, {"NOTEMEMO", memo}, {"NOTETYPE", type}};
    };
    appendShared(data_ + "NoteKeep.dbf",
                 {note("000001", "first note\r\nof two lines", 0), note("000002", "second note", 0),
                  note("000003", std::string("\x01\xfe\x80scrambled", 12), 2), note("000004", "fourth note", 0)});
  }
  void TearDown() override {
    for (auto* window : shell().children()) window->closeWindow();
    QApplication::processEvents();
  }

  QIVAPP& app() { return *run_.app; }
  QIVSHELLWINDOW& shell() { return run_.shell(); }
  OUTLINEEXPLORER* outliner() { return dynamic_cast<OUTLINEEXPLORER*>(shell().WINOUTLINER.data()); }
  OUTLINEEXPLORER* open(data::DS_NOTES* server, int mode) {
    shell().OUTLINEROPEN(server, mode);
    return outliner();
  }
  TVOUTLINER& tree() { return *outliner()->tree(); }
  TreeItem* section(const char* child) { return KELTREEVIEW::childNamed(tree().ROOTITEM, child); }
  void run(int item) { outliner()->menuCommand(item, outliner()->menu()->eventOf(item)); }
  // Chooses the item of the tree's context menu as a click on it does.
  void choose(int item) {
    QAction* action = outliner()->contextMenu()->action(item);
    ASSERT_NE(action, nullptr);
    action->trigger();
    QApplication::processEvents();
  }
  // The record of the node, as another station reads it.
  StoredNode storedNode(const std::string& child) {
    for (const StoredNode& node : stored())
      if (node.child == child) return node;
    ADD_FAILURE() << "no record " << child;
    return {};
  }
  // Where the keys typed into the outliner go.
  QWidget* keyboard() { return outliner()->focusWidget(); }

  // The live records of Outlines.dbf, as another station reads them.
  std::vector<StoredNode> stored() {
    std::vector<StoredNode> nodes;
    xbase::DBSERVER table(data_ + "Outlines.dbf", true);
    for (table.GOTOP(); !table.EOF(); table.SKIP(1)) {
      if (table.DELETED()) continue;
      StoredNode node;
      node.parent = text::trim(xbase::textOf(table.FIELDGET("PARENT")));
      node.child = text::trim(xbase::textOf(table.FIELDGET("CHILD")));
      node.cargo = text::trim(xbase::textOf(table.FIELDGET("CARGO")));
      node.title = text::trim(xbase::textOf(table.FIELDGET("TITLE")));
      auto number = [&](const char* field) {
        const xbase::Value value = table.FIELDGET(field);
        return std::holds_alternative<double>(value) ? static_cast<int>(std::get<double>(value)) : 0;
      };
      node.image = number("ISELECT");
      node.state = number("ISTATE");
      node.style = number("STYLE");
      nodes.push_back(node);
    }
    return nodes;
  }
  std::vector<StoredNode> storedUnder(const std::string& parent) {
    std::vector<StoredNode> nodes;
    for (const StoredNode& node : stored())
      if (node.parent == parent) nodes.push_back(node);
    return nodes;
  }
  std::vector<std::string> panel() {
    std::vector<std::string> codes;
    const ListViewModel& model = outliner()->list()->model();
    for (int row = 0; row < model.rowTotal(); ++row) codes.push_back(model.value(row, "NOTECODE"));
    return codes;
  }
  static std::vector<std::string> texts(const TreeItem* parent) {
    std::vector<std::string> shown;
    for (int i = 0; i < parent->childItemCount(); ++i) shown.push_back(parent->childItem(i)->text(0).toStdString());
    return shown;
  }
  // A standard outline in the section, made through Add New and the template choice.
  TreeItem* standardOutline(const char* sectionChild) {
    tree().SELECTITEMEX(section(sectionChild));
    ModalDriver user({"&OK"});
    run(OutlinerItems::BRANCHADDNEW);
    return tree().selectedItem();
  }
  // Confirms the next ask-for dialog with its action button; answers its message line.
  static std::shared_ptr<std::string> confirmAsk4() {
    auto message = std::make_shared<std::string>("(no dialog)");
    testing_gui::onNextModal(
        [message](QWidget* box) {
          auto* dialog = qobject_cast<DLGEXPLORERASK4*>(box);
          ASSERT_NE(dialog, nullptr);
          *message = dialog->_TEXTSHOW_NAME->text().toStdString();
          testing_gui::clickNamed(dialog, "_PB_ACTION");
        },
        10000, "DLGEXPLORERASK4");
    return message;
  }
  // Drags the MIME data onto the item: the drag moves over the viewport, then drops there.
  void dropOn(QAbstractItemView& view, const QPoint& at, QMimeData& mime) {
    QWidget* port = view.viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drop);
  }
  void dropOnItem(TreeItem* item, QMimeData& mime) {
    tree().scrollToItem(item);
    QApplication::processEvents();
    dropOn(tree(), tree().visualItemRect(item).center(), mime);
  }
  static std::unique_ptr<QMimeData> treeDrag(const TreeItem* item) {
    auto mime = std::make_unique<QMimeData>();
    std::string payload;
    for (const std::string& name : TVOUTLINER::namesOf(item)) payload += name + "\n";
    mime->setData(TVOUTLINER::ITEMMIME, QByteArray::fromStdString(payload));
    return mime;
  }
  static std::unique_ptr<QMimeData> noteDrag(const std::string& code, const std::string& text) {
    auto mime = std::make_unique<QMimeData>();
    mime->setData(TVOUTLINER::NOTEMIME, QByteArray::fromStdString(code + "\t" + text));
    return mime;
  }
  static std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  StartedApplication run_;
  std::string data_;
};

}  // namespace testing_outliner
