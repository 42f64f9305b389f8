// Puts a server back on the record it stood on, with its notifications, whatever happens while
// a grid reads or writes other records through it.
#pragma once

#include <cstdint>

#include "data/kelserver.h"

class ServerParked {
 public:
  explicit ServerParked(data::KELSERVER& server) : server_(server) {
    recno_ = server.EOF() ? 0 : server.RECNO();
    server.SUSPENDNOTIFICATION();
  }
  ~ServerParked() {
    if (server_.EOF() || server_.RECNO() != recno_) server_.GOTO(recno_);
    server_.RESETNOTIFICATION();
  }
  ServerParked(const ServerParked&) = delete;
  ServerParked& operator=(const ServerParked&) = delete;

 private:
  data::KELSERVER& server_;
  uint32_t recno_ = 0;
};
