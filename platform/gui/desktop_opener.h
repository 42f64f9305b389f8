// Hands an address (a web address, a mailto: address, a file) to the desktop's opener, xdg-open,
// and tells when no program could open it. Qt's QDesktopServices answers true as soon as the
// opener has started, and the opener then fails unseen when nothing on the machine takes the
// address (no browser installed). Here the opener's end is watched from the event loop, which
// never waits for it: an opener that cannot start or ends with a failure calls noProgram. The
// opener is never killed; it may run the browser in its foreground, which outlives this program.
#pragma once

#include <functional>

class QObject;
class QUrl;

namespace gui {

// Opens url; noProgram runs later (or at once) when no program could open it. The watch ends
// with context: a context gone first hears nothing. Without xdg-open, Qt's own search for a
// browser is asked, and noProgram runs when it finds none.
void openWithDesktop(const QUrl& url, QObject* context, std::function<void()> noProgram);

// How many openers started here are still watched: their end not seen yet, their context alive.
int desktopOpenersWatched();

}  // namespace gui
