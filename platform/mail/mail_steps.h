// The one seam through which a test reaches into this folder's sending, as sys::SystemSteps is
// platform/system's: where a connection to a server's name goes. The real step looks the name
// up as given (a reserved placeholder name is never looked up); a test derives, answers a
// server of its own on this computer for a name and puts its object in force with use.
#pragma once

#include <optional>
#include <string>

namespace mail {

class MailSteps {
 public:
  // A server on this computer that takes the connections meant for a name.
  struct Route {
    std::string address;  // a loopback address; any other is not taken (the name stays unrouted)
    int port = 0;         // 1 to 65535, whatever port the sender was given
    std::string caFile;   // the certificates its certificate is checked against, under the name; "": the sender's
  };

  virtual ~MailSteps() = default;

  // Where a connection to host (any case, any port) goes instead of where its name leads:
  // nothing for the real step.
  virtual std::optional<Route> routeOf(const std::string& host);

  // The steps in force: the real ones, or those a test put in force with use (nullptr puts the
  // real ones back); use answers the steps it replaced. A send on another thread sees the
  // change at its next send.
  static MailSteps& current();
  static MailSteps* use(MailSteps* steps);
};

}  // namespace mail
