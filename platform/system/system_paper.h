// The paper the system is set up for, as the paper library of the desktop names it: the
// PAPERSIZE variable, else the first word of the file PAPERCONF names, else of /etc/papersize
// ("a4", "letter" ...), in lower case; "" when none is set. Printouts use it when there is no
// printer to ask (printing into a file).
#pragma once

#include <string>

namespace sys {

std::string systemPaperName();

}  // namespace sys
