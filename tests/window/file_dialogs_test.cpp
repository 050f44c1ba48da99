/*
 * Checks how a save dialog prepares its request and what it makes of the answer. The first two
 * tests cover the text functions for the starting folder and the default extension, with the path
 * style passed in. The fixture tests then run Execute against a scripted desktop, which takes its
 * answers and replies from lists filled beforehand and records the requests and a log.
 */
#include <gmock/gmock.h>

#include "file_dialogs.h"
#include "window_fixture.h"

namespace {

class FileDialogs : public WindowTest {};

// path in the host's form.
std::string Host(const char* path) { return std::filesystem::path(path).make_preferred().string(); }

}  // namespace

// "C:\" and "/" keep their separator because they name the root itself; "C:" alone would mean the
// current folder of that drive. A separator counts just in its own style: '/' stays under Windows
// and '\' under Posix.
TEST(DialogStartingFolder, DropsTheClosingSeparatorExceptAtARoot) {
    const struct {
        const char* folder;
        PathStyle style;
        const char* starting;
    } cases[] = {
        {"", PathStyle::Windows, ""},
        {"C:\\Models\\", PathStyle::Windows, "C:\\Models"},
        {"C:\\Models", PathStyle::Windows, "C:\\Models"},
        {"C:\\", PathStyle::Windows, "C:\\"},
        {"\\\\server\\share\\", PathStyle::Windows, "\\\\server\\share"},
        {"C:/Models/", PathStyle::Windows, "C:/Models/"},
        {"", PathStyle::Posix, ""},
        {"/home/user/models/", PathStyle::Posix, "/home/user/models"},
        {"/", PathStyle::Posix, "/"},
        {"models\\", PathStyle::Posix, "models\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartingFolder(c.folder, c.style), c.starting) << c.folder;
}

// An extension is looked for in the last part of the path, so the full stop in "my.files" does not
// count. An extension that is already there stays, even if it differs from the default.
TEST(WithDefaultExt, AddsTheExtensionToANameWithoutOne) {
    const struct {
        const char* path;
        PathStyle style;
        const char* withExt;
    } cases[] = {
        {"/out/model", PathStyle::Posix, "/out/model.obj"},
        {"/out/model.obj", PathStyle::Posix, "/out/model.obj"},
        {"/out/model.txt", PathStyle::Posix, "/out/model.txt"},
        {"/my.files/model", PathStyle::Posix, "/my.files/model.obj"},
        {"C:\\my.files\\model", PathStyle::Windows, "C:\\my.files\\model.obj"},
        {"C:model", PathStyle::Windows, "C:model.obj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithDefaultExt(c.path, "obj", c.style), c.withExt) << c.path;
    // An empty default extension adds nothing, not even a full stop.
    EXPECT_EQ(WithDefaultExt("/out/model", "", PathStyle::Posix), "/out/model");
}

TEST_F(FileDialogs, ExecuteKeepsTheChoiceAndACancelChangesNothing) {
    SaveDialog dialog(desktop);
    dialog.title = "Save it.";
    dialog.filters = {{"Text (*.txt)", "*.txt"}, {"All files", "*.*"}};
    dialog.defaultExt = "txt";
    dialog.initialDir = Host("/start/here/");
    dialog.fileName = "proposed.txt";
    // The second argument of Choose is the filter picked, counted from 1, so 2 is "All files". The
    // default extension is still added under it: "notes" becomes "notes.txt".
    desktop.answers = {Choose(Host("/chosen/notes"), 2), Cancel()};

    EXPECT_TRUE(dialog.Execute());
    const FileDialogRequest& request = desktop.requests.at(0);
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(request.title, "Save it.");
    EXPECT_EQ(request.startingFolder, Host("/start/here"));
    EXPECT_EQ(request.fileName, "proposed.txt");
    EXPECT_EQ(dialog.fileName, Host("/chosen/notes.txt"));
    EXPECT_EQ(dialog.filterIndex, 2);
    // The folder loses its closing separator in the request alone; the dialog's own field stays as
    // it was set.
    EXPECT_EQ(dialog.initialDir, Host("/start/here/"));

    // The second run proposes the name and filter of the first, and cancelling leaves both in
    // place.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(desktop.requests.at(1).filterIndex, 2);
    EXPECT_EQ(desktop.requests.at(1).fileName, Host("/chosen/notes.txt"));
    EXPECT_EQ(dialog.fileName, Host("/chosen/notes.txt"));
    EXPECT_EQ(dialog.filterIndex, 2);
}

TEST_F(FileDialogs, AsksOnlyWhereTheDefaultExtensionNamesAnExistingFile) {
    // Both names exist, so the question in the first row must come from "old.obj", the name after
    // the extension is added.
    WriteFileBytes(PathOf("old.obj"), {'x'});
    WriteFileBytes(PathOf("old"), {'x'});
    const std::string question = "question old.obj already exists.\rDo you want to replace it?";
    const struct {
        std::string typed;
        bool overwritePrompt;
        std::vector<std::string> log;
    } cases[] = {
        {PathOf("old"), true, {"dialog Save it.", question}},
        // The dialog itself asks about the name as typed.
        {PathOf("old.obj"), true, {"dialog Save it."}},
        {PathOf("new"), true, {"dialog Save it."}},
        {PathOf("old"), false, {"dialog Save it."}},
    };
    for (const auto& c : cases) {
        desktop.Reset();
        SaveDialog dialog(desktop);
        dialog.title = "Save it.";
        dialog.defaultExt = "obj";
        dialog.options.overwritePrompt = c.overwritePrompt;
        desktop.answers = {Choose(c.typed)};
        // The reply is queued for all rows, but the log shows it is asked for in the first row
        // alone.
        desktop.replies = {true};
        EXPECT_TRUE(dialog.Execute());
        EXPECT_EQ(desktop.log, c.log) << c.typed << " " << c.overwritePrompt;
        EXPECT_EQ(dialog.fileName, WithDefaultExt(c.typed, "obj"));
    }
}
