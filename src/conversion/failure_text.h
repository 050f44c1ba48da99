#pragma once

#include <exception>
#include <string>

// The text the user reads for a failure: what() of the program's own
// exceptions; "Out of memory" for std::bad_alloc, whose what() names a type.
std::string FailureText(const std::exception& error);
