// A test's steps of platform/mail in force while it lives (mail::MailSteps): the names the
// test routes go to its servers on this computer, every other name where it leads.
//   MailStepsDouble steps;
//   steps.route("smtp.quorva.example", "127.0.0.1", server.port(), server.caFile());
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/mail/mail_steps.h"
#include "platform/runtime/text_basics.h"

class MailStepsDouble : public mail::MailSteps {
 public:
  MailStepsDouble() : previous_(use(this)) {}
  ~MailStepsDouble() override { use(previous_); }
  MailStepsDouble(const MailStepsDouble&) = delete;
  MailStepsDouble& operator=(const MailStepsDouble&) = delete;

  // Connections to host (any case, any port) go to address:port, its certificate checked
  // against caFile (when given) under host's name. The sender takes only a loopback address.
  void route(const std::string& host, const std::string& address, int port, const std::string& caFile = {}) {
    std::lock_guard lock(mutex_);
    routes_[text::lower(host)] = {address, port, caFile};
  }
  // Every name where it leads again.
  void clear() {
    std::lock_guard lock(mutex_);
    routes_.clear();
  }

  std::optional<Route> routeOf(const std::string& host) override {
    std::lock_guard lock(mutex_);
    const auto found = routes_.find(text::lower(host));
    if (found == routes_.end()) return std::nullopt;
    return found->second;
  }

 private:
  mail::MailSteps* previous_;
  std::mutex mutex_;  // a send asks from a thread of its own
  std::map<std::string, Route> routes_;
};
