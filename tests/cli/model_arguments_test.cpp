/*
 * Checks how command-line arguments become a list of model files: the name pattern matcher alone,
 * then the listing of a folder, the expansion of wildcards and the handling of a whole argument
 * list. The fixture gives the file tests a temporary folder, which Put fills and In names in the
 * platform's own path form. Results are ModelEntry values, where a non-empty failure marks an
 * argument that gave no file. Paths reduces a list to its paths and reports any failure on the
 * way.
 */
#include "model_arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_image.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Field;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

class ModelArgumentsTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("model-arguments");

    void TearDown() override {
        // A test may have taken away the right to read the folder, and remove_all could not list
        // it then.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    void Put(const std::string& relative, const std::string& content = "") {
        // Going through u8string makes the name UTF-8 on every platform, whatever its narrow
        // encoding is.
        const fs::path path = folder / fs::path(std::u8string(relative.begin(), relative.end()));
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // folder joined with relative as the functions join paths.
    std::string In(std::string relative = "") const {
        // An empty relative gives the folder without a separator at its end, while "sub/" keeps
        // its own, so both forms of a folder argument can be built.
        std::string path = folder.string();
        if (!relative.empty()) path += kSeparator;
        for (char& c : relative)
            if (c == '/') c = kSeparator;
        return path + relative;
    }
};

auto Paths(const std::vector<ModelEntry>& entries) {
    std::vector<std::string> paths;
    for (const ModelEntry& entry : entries) {
        // A failed expectation does not stop the loop, so the path is still listed and the
        // caller's comparison shows it too.
        EXPECT_EQ(entry.failure, "") << entry.path;
        paths.push_back(entry.path);
    }
    return paths;
}

}  // namespace

TEST(MatchesNamePattern, StarAndQuestionMarkOverWholeCharacters) {
    const struct {
        const char *name, *pattern;
        bool matches;
    } cases[] = {
        {"ant.mod", "*.mod", true},
        {"ant.MOD", "*.mod", true},    // letter case ignored
        {"ant.mode", "*.mod", false},  // no legacy three-letter extension rule
        {"ant.mod.bak", "*.mod", false},
        {".mod", "*.mod", true},       // the star takes nothing
        {"a.mod.mod", "*.mod", true},  // the star must give back what it took first
        {"abcabd", "*ab?", true},
        {"abcab", "*ab?", false},
        {"ant", "a?t", true},
        {"at", "a?t", false},
        {"\xc3\xa9t\xc3\xa9", "?t?", true},  // "été": a two-byte letter is one character
        {"\xc3\xa9t\xc3\xa9", "??t??", false},
        {"\xe6\xa8\xa1.mod", "?.mod", true},
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", false},  // only ASCII letters fold
        {"caf\xe9.mod", "*.mod", true},  // Latin-1: a byte that starts no sequence is one
        {"caf\xe9", "caf?", true},
        {"\xe9\xe9", "?", false},
        {"", "*", true},
        {"", "?", false},
        {"wheel", "w**l", true},
        {"wheel", "wheel", true},
        {"wheel", "whee", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesNamePattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST_F(ModelArgumentsTest, FolderGivesItsModelsAndTextModelsInNameOrder) {
    Put("b.mod");
    Put("a.MOD");
    Put("Z.mod");  // capitals sort first
    Put("lf.txt", "# Colobot text model\nversion 1\n");
    Put("crlf.txt", "# Colobot text model\r\nversion 1\r\n");
    Put("other.txt", "notes\n");
    Put("longer.txt", "# Colobot text model 2\n");
    Put("cr.txt", "# Colobot text model\rversion 1\r");
    Put("unended.txt", "# Colobot text model");
    Put("empty.txt");
    Put("ant.mod.bak");
    Put("readme");
    Put("sub/inner.mod");
    Put("folder.mod/inner.mod");
    // A .txt file counts only when its first line is exactly the heading, ended by LF or CRLF. The
    // longer heading, the lone CR and the heading without a line end are all left out. So are
    // models in subfolders and the folder that is itself named folder.mod.
    EXPECT_THAT(Paths(ModelsInFolder(In())),
                ElementsAre(In("Z.mod"), In("a.MOD"), In("b.mod"), In("crlf.txt"), In("lf.txt")));
    // A separator at the end of the folder is not doubled.
    EXPECT_THAT(Paths(ModelsInFolder(In("sub/"))), ElementsAre(In("sub/inner.mod")));
}

TEST_F(ModelArgumentsTest, FolderWithoutModelsIsAFailure) {
    // Only the beginning of the heading, which must not be enough.
    Put("notes.txt", "# Colobot text\n");
    Put("sub/inner.mod");
    EXPECT_THAT(ModelsInFolder(In()),
                ElementsAre(AllOf(Field(&ModelEntry::path, In()),
                                  Field(&ModelEntry::failure, "No model in this folder"))));
#ifndef _WIN32
    if (::geteuid() == 0) return;  // the super-user reads any folder
    // Without the read right the folder cannot be listed, which must be told apart from a folder
    // without models. TearDown gives the right back.
    fs::permissions(folder, fs::perms::owner_read, fs::perm_options::remove);
    EXPECT_THAT(ModelsInFolder(In()),
                ElementsAre(AllOf(
                    Field(&ModelEntry::path, In()),
                    Field(&ModelEntry::failure, "Cannot read the folder. Permission denied"))));
#endif
}

TEST_F(ModelArgumentsTest, WildcardsExpandInEveryPartOfThePath) {
    for (const char* file :
         {"models/b.mod", "models/a.mod", "models/a.txt", "more/c.mod", "more/sub/d.mod", "mine"})
        Put(file);
    const struct {
        std::string pattern;
        std::vector<std::string> paths;
    } cases[] = {
        {In("models/*.mod"), {In("models/a.mod"), In("models/b.mod")}},
        {In("models/?.*"), {In("models/a.mod"), In("models/a.txt"), In("models/b.mod")}},
        {In("m*/*.MOD"), {In("models/a.mod"), In("models/b.mod"), In("more/c.mod")}},
        {In("m*"), {In("mine"), In("models"), In("more")}},
        {In("*/sub/*"), {In("more/sub/d.mod")}},
        {In("models/missing.mod"),
         {In("models/missing.mod")}},  // no wildcard: left to the conversion
    };
    for (const auto& c : cases)
        EXPECT_THAT(Paths(ExpandWildcards(c.pattern)), testing::ContainerEq(c.paths)) << c.pattern;

    for (const std::string& pattern : {In("models/*.obj"), In("*/missing/*"), In("mine/*")})
        EXPECT_THAT(
            ExpandWildcards(pattern),
            ElementsAre(AllOf(Field(&ModelEntry::path, pattern),
                              Field(&ModelEntry::failure, "No file matches this pattern"))));
}

TEST_F(ModelArgumentsTest, ArgumentsExpandInTheirOrder) {
    Put("models/b.mod");
    Put("models/a.mod");
    Put("empty/readme");
    // Of these four arguments the first folder gives two entries and the empty one a failure in
    // its place, five in all. z.mod does not exist but is passed on, and models/b.mod appears
    // twice since duplicates are kept.
    const std::vector<ModelEntry> entries =
        ExpandModelArguments({In("z.mod"), In("models"), In("empty"), In("models/b.mod")});
    // Fatal, because the lines below index the list.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].path, In("z.mod"));
    EXPECT_EQ(entries[1].path, In("models/a.mod"));
    EXPECT_EQ(entries[2].path, In("models/b.mod"));
    EXPECT_EQ(entries[3].failure, "No model in this folder");
    EXPECT_EQ(entries[4].path, In("models/b.mod"));
}
