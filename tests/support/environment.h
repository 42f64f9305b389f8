// Environment variables changed for the life of one object and put back as they were after it
// (ctest runs tests in parallel processes; within one process a test must leave nothing behind).
#pragma once

#include <optional>
#include <string>

class ScopedEnv {
 public:
  // Sets name to value; nullopt removes it.
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// XDG_DATA_HOME pointed at the test's folder, so that a default installation never lands in the
// user's own.
class TestDataHome : public ScopedEnv {
 public:
  explicit TestDataHome(const std::string& folder) : ScopedEnv("XDG_DATA_HOME", folder) {}
};
