/*
 * Drives the window's logic with scripted controls: a test queues dialog answers, clicks a
 * button's handler, then compares the ordered log of dialogs and boxes with the files written.
 * Answers are taken from the front, so they must follow the order of the dialogs: the model first,
 * then the output. Anything that is to happen in the middle of a run goes into nextEvents. The
 * window works on the desktop it was given, so whatever its constructor should see has to be set
 * before the window is made.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "expected_text.h"
#include "window_fixture.h"
#include "window_texts.h"

using testing::ElementsAre;

namespace {

class WindowLogicTest : public WindowTest {};

}  // namespace

TEST_F(WindowLogicTest, ConvertAsksForBothFilesAndShowsTheOutcome) {
    ScriptedWindow window(desktop);
    const std::string model = WriteModel("model.mod", {-5, 0, 100, 150});
    desktop.answers = {Choose(model), Choose(PathOf("out.obj"))};
    window.Click(&WindowLogic::Button1Click);

    EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kSaveTitle, kDone));
    const FileDialogRequest& open = desktop.requests.at(0);
    EXPECT_EQ(open.kind, FileDialogKind::Open);
    EXPECT_EQ(open.filters, (std::vector<FileFilter>{{"Colobot .mod files (*.mod)", "*.mod"},
                                                     {"Colobot text models (*.txt)", "*.txt"},
                                                     {"All files", "*.*"}}));
    EXPECT_EQ(open.defaultExt, "");
    EXPECT_EQ(open.options, (DialogOptions{.hideReadOnly = true,
                                           .pathMustExist = true,
                                           .fileMustExist = true,
                                           .enableSizing = true}));
    const FileDialogRequest& save = desktop.requests.at(1);
    EXPECT_EQ(save.kind, FileDialogKind::Save);
    EXPECT_EQ(save.filters, (std::vector<FileFilter>{{"Wavefront .obj files (*.obj)", "*.obj"},
                                                     {"All files", "*.*"}}));
    EXPECT_EQ(save.defaultExt, "obj");
    EXPECT_EQ(save.options,
              (DialogOptions{.hideReadOnly = true, .overwritePrompt = true, .enableSizing = true}));
    EXPECT_EQ(save.fileName, "model.obj");
    EXPECT_EQ(desktop.boxes.back().caption, "velmora");
    EXPECT_EQ(desktop.boxes.back().icon, MessageIcon::Information);
    // The range boxes stand at 0 and 100 and both ends count: of -5, 0, 100 and 150 the triangles
    // at 0 and 100 are kept.
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("out.obj"))), 2);
    EXPECT_TRUE(std::filesystem::exists(PathOf("out.mtl")));
    // Two triangles and their two faces, of twice four.
    EXPECT_EQ(window.barMaximum, 8);
    EXPECT_EQ(window.barPosition, 4);
}

TEST_F(WindowLogicTest, RangeBoxesChooseTheTrianglesInTheRegionalDecimalSymbol) {
    desktop.decimalSymbol = ",";
    ScriptedWindow window(desktop);
    const std::string model = WriteModel("model.mod", {-5, 0, 1.5f, 100, 150});
    // An unreadable text gives the same count as the usual 0 to 100: "abc" and "" keep 0, 1.5 and
    // 100, three faces. With the comma as decimal symbol "1,5" keeps 1.5 and 100, while "1.5" is
    // unreadable and gives three again. Bounds in the wrong order keep nothing.
    const struct {
        const char* lower;
        const char* upper;
        int faces;  // 0: the warning, and no file
    } cases[] = {
        {"abc", "", 3}, {"-10", "200", 5}, {"1,5", "100", 2}, {"1.5", "100", 3}, {"100", "0", 0},
    };
    int run = 0;
    for (const auto& c : cases) {
        desktop.log.clear();
        // A new name for each case, since an output left by an earlier one would defeat the check
        // that no file was written.
        const std::string obj = PathOf("out" + std::to_string(++run) + ".obj");
        desktop.answers = {Choose(model), Choose(obj)};
        window.lowerText = c.lower;
        window.upperText = c.upper;
        window.Click(&WindowLogic::Button1Click);
        if (c.faces == 0) {
            EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kSaveTitle, kNothing)) << c.lower;
            EXPECT_EQ(desktop.boxes.back().icon, MessageIcon::Warning);
            EXPECT_FALSE(std::filesystem::exists(obj));
        } else {
            EXPECT_EQ(FaceCount(ReadFileText(obj)), c.faces) << c.lower << " " << c.upper;
        }
    }

    desktop.decimalSymbol = ".";
    // The window already exists when the symbol changes, so it has to be told. The same "1.5" that
    // gave three faces above now gives two.
    window.RegionalSettingsChanged();
    desktop.answers = {Choose(model), Choose(PathOf("point.obj"))};
    window.lowerText = "1.5";
    window.upperText = "100";
    window.Click(&WindowLogic::Button1Click);
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("point.obj"))), 2);
}

TEST_F(WindowLogicTest, FailuresEndInTheErrorBoxCaptionedWithTheProgramsTitle) {
    desktop.programPath = (std::filesystem::path("tools") / "VELMORA.EXE").string();
    ScriptedWindow window(desktop);
    // 1e39 is beyond the largest float, about 3.4e38. No dialog is logged, so the bounds are read
    // before the user is asked for files.
    window.lowerText = "1e39";
    window.Click(&WindowLogic::Button1Click);
    EXPECT_THAT(desktop.log, ElementsAre("error Floating point overflow."));
    // The title comes from the program's file name, without folder and extension and with only the
    // first letter large.
    EXPECT_EQ(desktop.boxes.back().caption, "Velmora");

    desktop.log.clear();
    // With the bound still at 1e39 the command would end before its dialogs. The missing model is
    // noticed only after both are answered.
    window.lowerText = "0";
    desktop.answers = {Choose(PathOf("missing.mod")), Choose(PathOf("out.obj"))};
    window.Click(&WindowLogic::Button1Click);
    EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kSaveTitle, "error File not found."));
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.obj")));
}

TEST_F(WindowLogicTest, CancellingADialogEndsTheCommandQuietlyWithAnEmptyBar) {
    ScriptedWindow window(desktop);
    const std::string model = WriteModel("model.mod", {0});
    // Five answers for three clicks: a whole conversion, a cancel in the open dialog, and a cancel
    // in the save dialog.
    desktop.answers = {Choose(model), Choose(PathOf("first.obj")), Cancel(), Choose(model),
                       Cancel()};
    window.Click(&WindowLogic::Button1Click);
    // One triangle and its one face. The bar must have moved first, or the 0 expected below would
    // prove nothing.
    ASSERT_EQ(window.barPosition, 2);
    desktop.log.clear();
    window.Click(&WindowLogic::Button1Click);
    window.Click(&WindowLogic::Button1Click);
    EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kOpenTitle, kSaveTitle));
    EXPECT_EQ(window.barPosition, 0);
    EXPECT_EQ(window.FileSave.fileName, "model.obj");
}

TEST_F(WindowLogicTest, OneDroppedFileConvertsAndAnyOtherDropIsRefusedInABox) {
    const std::string model = WriteModel("dropped.mod", {0});
    std::filesystem::create_directory(PathOf("models"));
    // The same file twice is still two paths and is refused, as is a folder, alone or beside a
    // file. An accepted drop goes straight to the save dialog, since the model is already known.
    const struct {
        std::vector<std::string> paths;
        std::vector<std::string> log;
    } drops[] = {
        {{model}, {kSaveTitle, kDone}},
        {{model, model}, {kDropOne}},
        {{PathOf("models")}, {kDropOne}},
        {{model, PathOf("models")}, {kDropOne}},
    };
    for (const auto& d : drops) {
        // A refused drop leaves its answer unused and its box in the log; neither may reach the
        // next case.
        desktop.Reset();
        ScriptedWindow window(desktop);
        desktop.answers = {Choose(PathOf("out.obj"))};
        window.FilesDropped(d.paths);
        EXPECT_EQ(desktop.log, d.log) << d.paths.size() << " " << d.paths.back();
        if (d.paths.size() == 1 && d.paths[0] == model) {
            EXPECT_EQ(desktop.requests.at(0).fileName, "dropped.obj");
        }
    }
}

TEST_F(WindowLogicTest, InfoShowsTheDescriptionAndCredit) {
    ScriptedWindow window(desktop);
    window.Click(&WindowLogic::Button2Click);
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].text, kInfo);
    EXPECT_EQ(desktop.boxes[0].caption, "velmora");
    EXPECT_EQ(desktop.boxes[0].icon, MessageIcon::Information);
}

TEST_F(WindowLogicTest, CommandsDuringARunAreCompleteCommandsOfTheirOwn) {
    ScriptedWindow window(desktop);
    const std::string model = WriteModel("model.mod", {10, 20, 30, 40, 50, 60});
    desktop.answers = {Choose(model), Choose(PathOf("outer.obj")), Choose(model),
                       Choose(PathOf("inner.obj"))};
    // Runs inside the outer conversion, after its two dialogs, so the two answers left belong to
    // the inner one. The function is taken out of nextEvents before it is called, so the inner run
    // does not start a third.
    window.nextEvents = [&] {
        window.Click(&WindowLogic::Button2Click);
        window.lowerText = "45";
        window.Click(&WindowLogic::Button1Click);
    };
    window.Click(&WindowLogic::Button1Click);
    EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kSaveTitle, "box " + kInfo, kOpenTitle,
                                         kSaveTitle, kDone, kDone));
    // Of 10 to 60 only 50 and 60 lie between 45 and 100.
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("inner.obj"))), 2);
    // The outer run keeps its own bounds.
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("outer.obj"))), 6);
}

TEST_F(WindowLogicTest, ClosingDuringARunWritesTheFoldersAndWaitsForTheOutcome) {
    ScriptedWindow window(desktop);
    std::filesystem::create_directories(PathOf("models"));
    std::filesystem::create_directories(PathOf("objs"));
    desktop.answers = {Choose(WriteModel("models/model.mod", {0, 0, 0})),
                       Choose(PathOf("objs/out.obj"))};
    bool mayCloseAtOnce = true;
    // During a run the answer is false: terminate is logged, yet the conversion goes on to its
    // outcome box and writes all three faces.
    window.nextEvents = [&] { mayCloseAtOnce = window.CloseRequested(); };
    window.Click(&WindowLogic::Button1Click);
    EXPECT_FALSE(mayCloseAtOnce);
    EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kSaveTitle, "terminate", kDone));
    EXPECT_EQ(desktop.settings.values["ModDir"], PathOf("models/"));
    EXPECT_EQ(desktop.settings.values["ObjDir"], PathOf("objs/"));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("objs/out.obj"))), 3);

    desktop.log.clear();
    EXPECT_TRUE(window.CloseRequested());
    EXPECT_THAT(desktop.log, ElementsAre("terminate"));
}

TEST_F(WindowLogicTest, SessionEndUnwindsARunWithoutFilesOrBoxes) {
    ScriptedWindow window(desktop);
    desktop.answers = {Choose(WriteModel("model.mod", {0, 0, 0})), Choose(PathOf("out.obj"))};
    // Unlike a close, the end of the session abandons the run: no outcome box, no terminate, no
    // output and no stored folders.
    window.nextEvents = [&] { window.EndSession(); };
    window.Click(&WindowLogic::Button1Click);
    EXPECT_THAT(desktop.log, ElementsAre(kOpenTitle, kSaveTitle));
    EXPECT_TRUE(window.SessionHasEnded());
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.obj")));
    EXPECT_FALSE(desktop.settings.exists);
}

TEST_F(WindowLogicTest, ProgressBarWrapsPastItsEnd) {
    ScriptedWindow window(desktop);
    window.SetMaximum(2);
    for (int step = 0; step < 2; ++step) window.Step();
    // barPosition holds only what ShowProgress was last given, so events are handled before it is
    // read. Two steps fill a bar of 2; the third puts it at 0, not 1.
    window.ProcessMessages();
    EXPECT_EQ(window.barPosition, 2);
    window.Step();
    window.ProcessMessages();
    EXPECT_EQ(window.barPosition, 0);
}
