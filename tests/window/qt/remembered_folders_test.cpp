/*
 * Checks that the folders of the last conversion pass from one run of the program to the next
 * through QSettings. Constructing a window reads ModDir and ObjDir, clicking Button1 runs a
 * conversion with scripted dialog answers, and closing the window writes both values. Stored then
 * reads them through a QSettings object of its own, and a second window plays the next start. The
 * order matters: settings files must be in place before MakeWindow, and answers before the click.
 */
#include <gmock/gmock.h>

#include <QSettings>
#include <filesystem>

#include "shell_fixture.h"

using testing::ElementsAre;

namespace {

class RememberedFolders : public ShellTest {
protected:
    // The two values as the next start of the program reads them.
    std::pair<std::string, std::string> Stored() const {
        // A missing value reads as an empty string here, so a test that must tell missing from
        // empty has to ask contains as well.
        const QSettings settings("Quillex", "velmora");
        return {settings.value("ModDir").toString().toStdString(),
                settings.value("ObjDir").toString().toStdString()};
    }
};

}  // namespace

TEST_F(RememberedFolders, FirstStartReadsNothingAndCreatesNothing) {
    const auto window = MakeWindow();
    EXPECT_EQ(window->FileOpen.initialDir, "");
    EXPECT_EQ(window->SavedObjDir, "");
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_TRUE(Platform().log.empty());

    // One answer is enough, because cancelling the open dialog ends the click before a save dialog
    // appears.
    Platform().answers = {Cancel()};
    window->Button1Click();
    EXPECT_EQ(Platform().requests.at(0).startingFolder, "");
}

TEST_F(RememberedFolders, ClosingWithoutAConversionStoresEmptyFolders) {
    const auto window = MakeWindow();
    window->close();
    ASSERT_TRUE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(Stored(), (std::pair<std::string, std::string>{"", ""}));
    const QSettings settings("Quillex", "velmora");
    EXPECT_TRUE(settings.contains("ModDir"));
    EXPECT_TRUE(settings.contains("ObjDir"));
}

TEST_F(RememberedFolders, NextStartBeginsInTheFoldersOfTheLastConversion) {
    std::filesystem::create_directories(PathOf("models"));
    std::filesystem::create_directories(PathOf("objs"));
    const std::string model = WriteModel("models/model.mod", {0});
    {
        const auto window = MakeWindow();
        Platform().answers = {Choose(model), Choose(PathOf("objs/out.obj"))};
        window->Button1Click();
        window->close();
    }
    // The stored folders end in a slash, while the dialogs below are given the same folders
    // without it.
    EXPECT_EQ(Stored(), (std::pair{PathOf("models/"), PathOf("objs/")}));

    // Clears the script and its records, so request 0 is the first dialog of the second run. The
    // settings stay, as they are on disk.
    Platform().Reset();
    const auto window = MakeWindow();
    EXPECT_EQ(window->FileOpen.initialDir, PathOf("models/"));
    EXPECT_EQ(window->SavedObjDir, PathOf("objs/"));
    // Each click takes two answers, one to open and one to save, so requests 0 and 2 are open
    // dialogs and 1 and 3 are save dialogs.
    Platform().answers = {Choose(model), Choose(PathOf("objs/second.obj")), Choose(model),
                          Cancel()};
    window->Button1Click();
    window->Button1Click();
    EXPECT_EQ(Platform().requests.at(0).startingFolder, PathOf("models"));
    EXPECT_EQ(Platform().requests.at(0).fileName, "");
    EXPECT_EQ(Platform().requests.at(1).startingFolder, PathOf("objs"));
    // The save dialog always starts in the folder read at start.
    EXPECT_EQ(Platform().requests.at(3).startingFolder, PathOf("objs"));
}

TEST_F(RememberedFolders, CancelledSaveLeavesNoObjFolder) {
    std::filesystem::create_directories(PathOf("models"));
    const auto window = MakeWindow();
    // Choosing the model is enough to change ModDir, even though the conversion is then abandoned.
    Platform().answers = {Choose(WriteModel("models/model.mod", {0})), Cancel()};
    window->Button1Click();
    window->close();
    EXPECT_EQ(Stored(), (std::pair<std::string, std::string>{PathOf("models/"), ""}));
}

TEST_F(RememberedFolders, ReadFailuresAreShownAndTheWindowStartsAllTheSame) {
    // ModDir is read first and a failure ends the reading: a bad ModDir leaves ObjDir empty too,
    // while a bad ObjDir keeps "/m/". The unquoted comma in "/a, b/" makes QSettings read a list
    // instead of a string. Text is cut at a null character, so "/m\0/x/" gives "/m". A missing
    // value is no error.
    const struct {
        const char* settings;
        const char* error;  // "" for none
        const char* modDir;
        const char* objDir;
    } cases[] = {
        {"[General]\nModDir=@ByteArray(/m/)\nObjDir=/o/\n", "Invalid data type for 'ModDir'", "",
         ""},
        {"[General]\nModDir=/m/\nObjDir=/a, b/\n", "Invalid data type for 'ObjDir'", "/m/", ""},
        {"[General\nModDir=/m/\n", "Failed to get data for 'ModDir'", "", ""},
        {"[General]\nModDir=\"/m\\0/x/\"\nObjDir=\n", "", "/m", ""},
        {"[General]\nObjDir=/o/\n", "", "", "/o/"},
    };
    for (const auto& c : cases) {
        Platform().Reset();
        WriteSettings(c.settings);
        const auto window = MakeWindow();
        if (*c.error)
            EXPECT_THAT(Platform().log, ElementsAre(std::string("error ") + c.error)) << c.settings;
        else
            EXPECT_TRUE(Platform().log.empty()) << c.settings;
        EXPECT_EQ(window->FileOpen.initialDir, c.modDir) << c.settings;
        EXPECT_EQ(window->SavedObjDir, c.objDir) << c.settings;
    }
}

TEST_F(RememberedFolders, WriteFailureIsShownAndTheWindowClosesAllTheSame) {
    // A file where the settings folder should be.
    std::filesystem::create_directories(SettingsFile().parent_path().parent_path());
    WriteFileBytes(SettingsFile().parent_path(), {'x'});
    const auto window = MakeWindow();
    window->show();
    window->close();
    // One error only: after ModDir fails, ObjDir is not tried, and the program still goes on to
    // terminate.
    EXPECT_THAT(Platform().log, ElementsAre("error Failed to set data for 'ModDir'", "terminate"));
    EXPECT_EQ(Platform().boxes.at(0).caption, "shell_tests");
    EXPECT_FALSE(window->isVisible());
}
