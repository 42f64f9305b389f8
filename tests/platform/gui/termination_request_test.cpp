#include "platform/gui/termination_request.h"

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include "platform/gui/gui_application.h"

namespace {

// The signals of a session's end reach the handler on the GUI thread, once per installation,
// however many arrive; a signal from another thread too.
TEST(TerminationRequest, SignalsReachTheHandlerOnceOnTheGuiThread) {
  gui::Application::ensure();
  int calls = 0;
  bool onGuiThread = false;
  gui::TerminationRequest::install([&] {
    ++calls;
    onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  });
  EXPECT_FALSE(gui::TerminationRequest::received());
  std::thread([] { std::raise(SIGTERM); }).join();
  std::raise(SIGHUP);
  EXPECT_EQ(calls, 0) << "nothing runs inside the signal handler";
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
  QCoreApplication::processEvents();  // a second call for the second signal would come now
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onGuiThread);
  EXPECT_TRUE(gui::TerminationRequest::received());

  // A new installation hears the next request.
  gui::TerminationRequest::install([&] { ++calls; });
  std::raise(SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 5000));
  gui::TerminationRequest::install({});
  EXPECT_FALSE(gui::TerminationRequest::received());
}

}  // namespace
