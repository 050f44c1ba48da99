#pragma once

#include <cstddef>

// The shortest decimal text that reads back as exactly value, the nearest to
// it among those, as std::to_chars(first, last, value) writes it: fixed form
// or exponent form, whichever is shorter, fixed on a tie ("0.001", "1e-05",
// "33554448", "1.5e+10", "-0"). value is finite. out has room for
// kShortestTextRoom chars: the text is at most kMaxShortestTextSize long, the
// rest lets digits be copied in whole words. Returns the end of the text.
inline constexpr std::size_t kMaxShortestTextSize = 15;  // "-1.00000075e-36"
inline constexpr std::size_t kShortestTextRoom = 24;
char* WriteShortestText(char* out, float value);
