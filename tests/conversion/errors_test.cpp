/*
 * Checks the message and the stored code of EInOutError: listed codes such as 2 and 100 have
 * wording of their own, while 32 and 1117 give "I/O error" and the number.
 */
#include "errors.h"

#include <gtest/gtest.h>

TEST(EInOutError, MessageFollowsTheCode) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {1117, "I/O error 1117"},
    };
    for (const auto& c : cases) {
        const EInOutError error(c.code);
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.ErrorCode(), c.code);
    }
}
