// What the application object asks of a grid browser when it applies the user's saved style
// (app::AppWindows::BROWSERSTYLEINIT): the browsers live above app/, so it sees them through this.
#pragma once

class StyledBrowser {
 public:
  virtual ~StyledBrowser() = default;
  virtual void GREENBARINIT() = 0;
  virtual void GRIDINIT(bool on) = 0;
};
