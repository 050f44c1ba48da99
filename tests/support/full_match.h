#pragma once

#include <gmock/gmock.h>

#include <regex>
#include <string>

// The whole text matches an ECMAScript regular expression. GoogleTest's own
// expressions are a small subset on Windows (no brackets, no braces).
MATCHER_P(FullyMatches, pattern, "matches the regular expression " + std::string(pattern)) {
    return std::regex_match(std::string(arg), std::regex(pattern));
}
