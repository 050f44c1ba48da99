/*
 * Checks how the model and output folders pass from one window to the next: the constructor reads
 * ModDir and ObjDir from the desktop's settings, and CloseRequested writes them back. The desktop
 * outlives the windows made on it, so a second window in one test plays the next start of the
 * program. Faults in the settings must be set before the window is made.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "window_fixture.h"

using testing::ElementsAre;

namespace {

class WindowSettings : public WindowTest {
protected:
    // An absent value reads as empty too, so a test that expects empty folders also checks that
    // the settings exist.
    std::pair<std::string, std::string> Stored() {
        return {desktop.settings.values["ModDir"], desktop.settings.values["ObjDir"]};
    }
};

}  // namespace

TEST_F(WindowSettings, FirstStartReadsNothingAndCloseStoresEmptyFolders) {
    ScriptedWindow window(desktop);
    EXPECT_EQ(window.FileOpen.initialDir, "");
    EXPECT_EQ(window.SavedObjDir, "");
    EXPECT_FALSE(desktop.settings.exists);
    EXPECT_TRUE(window.CloseRequested());
    EXPECT_TRUE(desktop.settings.exists);
    EXPECT_EQ(Stored(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(WindowSettings, NextStartBeginsInTheFoldersOfTheLastConversion) {
    std::filesystem::create_directories(PathOf("models"));
    std::filesystem::create_directories(PathOf("objs"));
    const std::string model = WriteModel("models/model.mod", {0});
    {
        ScriptedWindow window(desktop);
        desktop.answers = {Choose(model), Choose(PathOf("objs/out.obj"))};
        window.Click(&WindowLogic::Button1Click);
        window.CloseRequested();
    }
    EXPECT_EQ(Stored(), (std::pair{PathOf("models/"), PathOf("objs/")}));

    // The request numbers below count from the second window's first dialog.
    desktop.requests.clear();
    ScriptedWindow window(desktop);
    EXPECT_EQ(window.FileOpen.initialDir, PathOf("models/"));
    EXPECT_EQ(window.SavedObjDir, PathOf("objs/"));
    // second.obj lies outside objs, so the fourth request can tell the folder read at start from
    // the folder of the last save.
    desktop.answers = {Choose(model), Choose(PathOf("second.obj")), Choose(model), Cancel()};
    window.Click(&WindowLogic::Button1Click);
    window.Click(&WindowLogic::Button1Click);
    EXPECT_EQ(desktop.requests.at(0).startingFolder, PathOf("models"));
    EXPECT_EQ(desktop.requests.at(1).startingFolder, PathOf("objs"));
    // The save dialog always starts in the folder read at start.
    EXPECT_EQ(desktop.requests.at(3).startingFolder, PathOf("objs"));
    // A cancelled save leaves a name without folder.
    window.CloseRequested();
    EXPECT_EQ(Stored(), (std::pair<std::string, std::string>{PathOf("models/"), ""}));
}

TEST_F(WindowSettings, ReadFailuresAreShownAndTheWindowStartsAllTheSame) {
    // ModDir is read first, and a failure ends the reading: a bad ModDir leaves both folders empty
    // although ObjDir holds "/o/", while a bad ObjDir still keeps "/m/".
    const struct {
        bool unreadable;
        const char* notString;
        const char* error;
        const char* modDir;
        const char* objDir;
    } cases[] = {
        {false, "ModDir", "error Invalid data type for 'ModDir'", "", ""},
        {false, "ObjDir", "error Invalid data type for 'ObjDir'", "/m/", ""},
        {true, "", "error Failed to get data for 'ModDir'", "", ""},
    };
    for (const auto& c : cases) {
        desktop.Reset();
        desktop.settings = {.exists = true,
                            .values = {{"ModDir", "/m/"}, {"ObjDir", "/o/"}},
                            .notStrings = {c.notString},
                            .unreadable = c.unreadable};
        ScriptedWindow window(desktop);
        EXPECT_THAT(desktop.log, ElementsAre(c.error));
        EXPECT_EQ(window.FileOpen.initialDir, c.modDir) << c.error;
        EXPECT_EQ(window.SavedObjDir, c.objDir) << c.error;
    }
}

TEST_F(WindowSettings, WriteFailureIsShownAndTheWindowClosesAllTheSame) {
    desktop.settings.unwritable = true;
    ScriptedWindow window(desktop);
    EXPECT_TRUE(window.CloseRequested());
    // Storing ends at the first failed write, so there is one error box and none for ObjDir.
    EXPECT_THAT(desktop.log, ElementsAre("error Failed to set data for 'ModDir'", "terminate"));
}
