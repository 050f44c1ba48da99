#pragma once

#include <exception>
#include <string>
#include <string_view>

// The text the user reads for a failure: what() of the program's own
// exceptions; "Out of memory" for std::bad_alloc, whose what() names a type.
std::string FailureText(const std::exception& error);

// The longest part of a name that a message shows.
inline constexpr std::size_t kMaxShownNameSize = 64;

// name for a message: cut after kMaxShownNameSize bytes ("..." after it), each
// control byte written "\xNN", so that a hostile name makes neither a long
// message nor a broken line.
std::string ShownName(std::string_view name);

// ShownName in double quotes.
std::string QuotedName(std::string_view name);
