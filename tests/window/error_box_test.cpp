/*
 * Runs tables of inputs through two text functions, one that ends an error message and one that
 * makes a caption from a program's path, and compares each result exactly. The path style and the
 * lower-casing function are arguments, so Windows paths can be checked on another host.
 */
#include <gmock/gmock.h>

#include "error_box.h"
#include "scripted_desktop.h"

// The last byte decides: '/' (0x2f) and the UTF-8 byte 0x9f lie above '.' (0x2e) and get a full
// stop, while '-', ')', the quote and the blank lie below it.
TEST(ErrorBoxText, AddsAFullStopAfterCharactersAboveIt) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"File not found", "File not found."},
        {"Converting done.", "Converting done."},
        {"Disk (C:)", "Disk (C:)"},
        {"Ends in a blank ", "Ends in a blank "},
        {"Invalid data type for 'ModDir'", "Invalid data type for 'ModDir'"},
        {"Ends in a hyphen-", "Ends in a hyphen-"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"I/O error 7", "I/O error 7."},
        {"Gr\xc3\xbc\xc3\x9f", "Gr\xc3\xbc\xc3\x9f."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

TEST(ApplicationTitle, IsTheExecutableNameCutAtItsFirstFullStop) {
    // The last row splits its literals because a hex escape would take in the B and C that follow
    // as further digits.
    const struct {
        const char* path;
        PathStyle style;
        const char* title;
    } cases[] = {
        {"/usr/bin/velmora", PathStyle::Posix, "velmora"},
        {"/opt/VelMora.Tool.bin", PathStyle::Posix, "Velmora"},
        {"/opt/my.dir/ABC", PathStyle::Posix, "Abc"},
        {"C:\\Program Files\\VELMORA.EXE", PathStyle::Windows, "Velmora"},
        {"D:velmora.exe", PathStyle::Windows, "velmora"},
        {"/opt/.hidden", PathStyle::Posix, ""},
        {"/opt/\xc3\x84"
         "BC",
         PathStyle::Posix,
         "\xc3\x84"
         "bc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitle(c.path, AsciiLowerCase, c.style), c.title) << c.path;
}
