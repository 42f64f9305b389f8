// How the tests of the tree windows answer their ask-for dialog as a user does: the text typed
// into its line, then its action button.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "browse/dlgexplorerask4.h"
#include "tests/support/modal_driver.h"

namespace testing_trees {

// Answers the next ask-for dialog with the text and its action button.
inline void answerAsk4(const std::string& typed) {
  testing_gui::onNextModal(
      [typed](QWidget* box) {
        auto* dialog = qobject_cast<DLGEXPLORERASK4*>(box);
        ASSERT_NE(dialog, nullptr);
        dialog->_SLE_NEWNAME->setText(QString::fromStdString(typed));
        testing_gui::clickNamed(dialog, "_PB_ACTION");
      },
      10000, "DLGEXPLORERASK4");
}

}  // namespace testing_trees
