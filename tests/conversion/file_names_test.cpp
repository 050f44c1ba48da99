/*
 * Checks, with tables of paths, how ChangeFileExt, ExtractFileName and ExtractFilePath split a
 * path in the two PathStyle forms. The style is passed in, so both forms are tested on whatever
 * system runs the tests.
 */
#include "file_names.h"

#include <gtest/gtest.h>

// A dot counts as an extension only after the last separator: "C:\mo.dels\ant" gets .obj appended,
// while "a/b.c/d" has no Windows separator and is cut at its dot. Of several dots the last
// decides, so "x.tar.gz" becomes "x.tar.obj".
TEST(FileNames, WindowsFormSeparatesAtBackslashAndColon) {
    const struct {
        const char *path, *withObj, *name, *folder;
    } cases[] = {
        {R"(C:\models\ant.mod)", R"(C:\models\ant.obj)", "ant.mod", R"(C:\models\)"},
        {R"(C:\models\ant)", R"(C:\models\ant.obj)", "ant", R"(C:\models\)"},
        {R"(C:\mo.dels\ant)", R"(C:\mo.dels\ant.obj)", "ant", R"(C:\mo.dels\)"},
        {"C:ant.MOD", "C:ant.obj", "ant.MOD", "C:"},
        {"a/b.c/d", "a/b.obj", "a/b.c/d", ""},  // the slash is ordinary
        {"x.tar.gz", "x.tar.obj", "x.tar.gz", ""},
        {"", ".obj", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeFileExt(c.path, ".obj", PathStyle::Windows), c.withObj) << c.path;
        EXPECT_EQ(ExtractFileName(c.path, PathStyle::Windows), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path, PathStyle::Windows), c.folder) << c.path;
    }
}

// The folder part keeps its final slash, so folder and name joined give the path again, even for
// "/".
TEST(FileNames, PosixFormSeparatesAtSlashOnly) {
    const struct {
        const char *path, *withObj, *name, *folder;
    } cases[] = {
        {"/home/u/ant.mod", "/home/u/ant.obj", "ant.mod", "/home/u/"},
        {"/home/u.v/ant", "/home/u.v/ant.obj", "ant", "/home/u.v/"},
        {R"(/tmp/a\b.c\d)", R"(/tmp/a\b.obj)", R"(a\b.c\d)", "/tmp/"},  // backslash is ordinary
        {"C:ant.mod", "C:ant.obj", "C:ant.mod", ""},
        {"/", "/.obj", "", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeFileExt(c.path, ".obj", PathStyle::Posix), c.withObj) << c.path;
        EXPECT_EQ(ExtractFileName(c.path, PathStyle::Posix), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path, PathStyle::Posix), c.folder) << c.path;
    }
}
