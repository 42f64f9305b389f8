/*
 * Walks the stack with backtrace, then cuts each mangled name out of the text backtrace_symbols
 * makes and demangles it.
 */
#include "platform/system/call_stack.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace sys {

namespace {

// "binary(mangled+0x1f) [0x...]" -> the demangled name; "" when the entry names no symbol.
std::string symbolOfBacktraceEntry(const char* entry) {
  const std::string text(entry ? entry : "");
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return {};
  const std::size_t end = text.find_first_of("+)", open + 1);
  // An entry such as "prog(+0x1f)" has nothing between "(" and "+", so it names no symbol.
  if (end == std::string::npos || end == open + 1) return {};
  const std::string mangled = text.substr(open + 1, end - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                               std::free);
  // A plain C name does not demangle and is answered as it stands.
  return status == 0 && plain ? std::string(plain.get()) : mangled;
}

}  // namespace

std::vector<StackFrame> callStack(int skip) {
  constexpr int kMaxFrames = 128;
  void* addresses[kMaxFrames];
  const int count = ::backtrace(addresses, kMaxFrames);
  // The strings lie in the same block as the pointer array, so one free releases them all.
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(addresses, count), std::free);
  std::vector<StackFrame> frames;
  // Frame 0 is callStack itself; a negative skip counts as 0.
  for (int i = 1 + (skip > 0 ? skip : 0); i < count; ++i)
    frames.push_back({symbols ? symbolOfBacktraceEntry(symbols.get()[i]) : std::string(), 0});
  return frames;
}

}  // namespace sys
