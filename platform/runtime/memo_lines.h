// Memo texts as display lines of limited width, the way memos are printed and written out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// Splits a memo into display lines of at most width characters. Line breaks (CR LF or LF)
// always end a line; tabs become blanks up to the next multiple of tabSize; with wrap a long
// line is broken after its last blank that fits (the blank is dropped), a word longer than the
// width is cut; without wrap every line is cut at the width. An empty memo gives no line; a
// width below 1 cuts nothing.
std::vector<std::string> memoLines(std::string_view text, int width, int tabSize, bool wrap);

}  // namespace runtime
