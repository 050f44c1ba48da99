#include "failure_text.h"

#include <new>

std::string FailureText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
    return error.what();
}
