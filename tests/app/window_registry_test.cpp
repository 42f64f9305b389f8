// The register of window classes: a class registered for a scope gives way to the one before it,
// an opener asked with another signature than it registered is a fault and not a silent "not
// available", and a child window's events fall back to the registered shell, a dialog's do not.
#include <gtest/gtest.h>

#include <functional>

#include "app/window_registry.h"
#include "platform/runtime/runtime_error.h"

namespace {

struct Shell {
  static bool answers(std::string_view event) { return event == "APPEXIT"; }
};
struct Window {
  static bool answers(std::string_view event) { return event == "WINDOWCLOSE"; }
};

using Opener = std::function<int()>;

TEST(WindowRegistry, AScopedClassGivesWayToTheOneBeforeIt) {
  const WindowRegistrar first(
      WindowClassInfo::of<Window>("WINTEST", WindowKind::Window).opens(Opener([] { return 1; })));
  {
    const WindowRegistrar second(
        WindowClassInfo::of<Window>("wintest", WindowKind::Window).opens(Opener([] { return 2; })));
    ASSERT_NE(WindowRegistry::opener<Opener>("WinTest"), nullptr);
    EXPECT_EQ((*WindowRegistry::opener<Opener>("WinTest"))(), 2);
  }
  EXPECT_EQ((*WindowRegistry::opener<Opener>("WINTEST"))(), 1);
  EXPECT_EQ(WindowRegistry::find("WINNEVER"), nullptr);
  EXPECT_EQ(WindowRegistry::opener<Opener>("WINNEVER"), nullptr);
}

TEST(WindowRegistry, AnOpenerAskedWithAnotherSignatureIsAFault) {
  const WindowRegistrar window(
      WindowClassInfo::of<Window>("WINTEST", WindowKind::Window).opens(Opener([] { return 1; })));
  EXPECT_THROW(WindowRegistry::opener<std::function<void()>>("WINTEST"), runtime::RuntimeError);
  const WindowRegistrar plain(WindowClassInfo::of<Window>("WINPLAIN", WindowKind::Window));
  EXPECT_EQ(WindowRegistry::opener<Opener>("WINPLAIN"), nullptr);  // registered, opened by nobody
}

TEST(WindowRegistry, AWindowFallsBackToTheShellADialogDoesNot) {
  const WindowRegistrar shell(WindowClassInfo::of<Shell>("TESTSHELL", WindowKind::Shell));
  const WindowRegistrar window(WindowClassInfo::of<Window>("WINTEST", WindowKind::Window));
  const WindowRegistrar dialog(WindowClassInfo::of<Window>("DLGTEST", WindowKind::Dialog));
  ASSERT_EQ(WindowRegistry::shell(), WindowRegistry::find("TESTSHELL"));
  EXPECT_TRUE(WindowRegistry::answers("WINTEST", "WINDOWCLOSE"));
  EXPECT_TRUE(WindowRegistry::answers("WINTEST", "APPEXIT"));
  EXPECT_TRUE(WindowRegistry::answers("DLGTEST", "WINDOWCLOSE"));
  EXPECT_FALSE(WindowRegistry::answers("DLGTEST", "APPEXIT"));
  EXPECT_FALSE(WindowRegistry::answers("TESTSHELL", "WINDOWCLOSE"));
  EXPECT_FALSE(WindowRegistry::answers("WINNEVER", "APPEXIT"));
}

}  // namespace
