/*
 * Holds one process-wide pointer that use swaps and current reads on each call, null standing for
 * the real steps.
 */
#include "platform/mail/mail_steps.h"

#include <atomic>

namespace mail {

namespace {

MailSteps realMailSteps;
std::atomic<MailSteps*> mailStepsInForce{nullptr};

}  // namespace

std::optional<MailSteps::Route> MailSteps::routeOf(const std::string&) { return std::nullopt; }

MailSteps& MailSteps::current() {
  MailSteps* steps = mailStepsInForce.load();
  return steps ? *steps : realMailSteps;
}

// Only the pointer is kept, so the object must outlive its time in force.
MailSteps* MailSteps::use(MailSteps* steps) { return mailStepsInForce.exchange(steps); }

}  // namespace mail
