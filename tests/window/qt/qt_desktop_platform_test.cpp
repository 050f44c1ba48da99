/*
 * Drives the real Qt message boxes and file dialogs behind QtDesktopPlatform and checks both what
 * they show and what the platform call returns. Such a call blocks until its window is closed, so
 * a test first registers a handler with WhenShown and then makes the call. The handler runs from a
 * timer while the call is waiting, inspects the widget and presses a button or ends the dialog. A
 * flag or list checked after the call proves that the handler ran at all. The tests of
 * QtNameFilter and BoxText need no window and cover only text conversion.
 */
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "qt_desktop_platform.h"
#include "shell_fixture.h"

using testing::ElementsAre;

namespace {

class QtDesktop : public ShellTest {
protected:
    // Calls act with the first visible top-level widget of type Window once
    // it is shown.
    template <typename Window>
    static void WhenShown(std::function<void(Window*)> act) {
        // The timer lives on the heap because it has to outlast this function: it first fires
        // inside the event loop of the platform call made afterwards.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // The visibility test skips widgets that exist but are not shown yet; those are
                // tried again at the next tick.
                if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
                    // Stopping comes before act because act may run another event loop, as
                    // accepting the save dialog does, and a live timer would then call act again.
                    // deleteLater keeps the timer alive while its own handler is still running.
                    poll->deleteLater();
                    poll->stop();
                    act(window);
                    return;
                }
            }
        });
        poll->start(5);
    }

    QtDesktopPlatform platform_;
};

}  // namespace

TEST(QtNameFilter, ShowsEachPairAsDescriptionAndPatterns) {
    // A description that already ends in its patterns does not get them a second time.
    EXPECT_EQ(QtNameFilter({"Colobot .mod files (*.mod)", "*.mod"}), "Colobot .mod files (*.mod)");
    // In Qt "*.*" would match only names with a dot, so it has to become "*".
    EXPECT_EQ(QtNameFilter({"All files", "*.*"}), "All files (*)");
    EXPECT_EQ(QtNameFilter({"Pictures", "*.png;*.jpg"}), "Pictures (*.png *.jpg)");
}

TEST(BoxText, StartsANewLineAtEachCarriageReturn) {
    // Runs of carriage returns are not collapsed: three in a row give three line breaks.
    EXPECT_EQ(BoxText("a\r\r\rb\rc"), "a\n\n\nb\nc");
}

TEST_F(QtDesktop, MessageBoxHasNoOwnerAndWaitsForOk) {
    QWidget other;
    // A second visible window shows that the box neither hides nor blocks the rest of the program.
    other.show();
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "velmora");
        EXPECT_EQ(box->text(), "Line one\n\nLine two");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(other.isHidden());
        EXPECT_EQ(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    platform_.ShowMessage("Line one\r\rLine two", "velmora", MessageIcon::Warning);
    EXPECT_TRUE(seen);
}

TEST_F(QtDesktop, ErrorBoxIsModalWithTheStopIcon) {
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "velmora");
        EXPECT_EQ(box->text(), "File not found.");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        box->button(QMessageBox::Ok)->click();
    });
    platform_.ShowError("File not found.", "velmora");
    EXPECT_TRUE(seen);
}

TEST_F(QtDesktop, QuestionIsAModalWarningWithNoPreselected) {
    // One round for each answer, so that both results of AskYesNo are covered.
    for (const auto& [button, yes] :
         {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        bool seen = false;
        // The init capture gives the lambda its own copy, since not every compiler lets a lambda
        // capture a structured binding directly.
        WhenShown<QMessageBox>([&, button = button](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Save it.");
            EXPECT_EQ(box->text(), "old.obj already exists.\nDo you want to replace it?");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            EXPECT_EQ(QApplication::activeModalWidget(), box);
            box->button(button)->click();
        });
        EXPECT_EQ(
            platform_.AskYesNo("old.obj already exists.\rDo you want to replace it?", "Save it."),
            yes);
        EXPECT_TRUE(seen);
    }
}

TEST_F(QtDesktop, SaveDialogShowsItsSettingsAndAsksBeforeReplacingTheObj) {
    std::filesystem::create_directories(PathOf("objs"));
    // The file must exist already, or accepting its name would raise no question.
    WriteFileBytes(PathOf("objs/old.obj"), {'x'});
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Save Wavefront .obj and .mtl file.";
    request.filters = {{"Wavefront .obj files (*.obj)", "*.obj"}, {"All files", "*.*"}};
    // Filter indexes count from 1, so 2 selects "All files" here and comes back as 2 in the
    // choice.
    request.filterIndex = 2;
    request.defaultExt = "obj";
    request.options = {.hideReadOnly = true, .overwritePrompt = true, .enableSizing = true};
    request.startingFolder = PathOf("objs");
    request.fileName = "model.obj";

    std::vector<std::string> seen;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        seen.push_back("dialog");
        EXPECT_EQ(dialog->windowTitle(), "Save Wavefront .obj and .mtl file.");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"Wavefront .obj files (*.obj)", "All files (*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "All files (*)");
        // The extension is added after the dialog, whichever dialog the desktop has.
        EXPECT_EQ(dialog->defaultSuffix(), "");
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), PathOf("objs"));
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        // Registered before accept, which does not return until the question has been answered.
        WhenShown<QMessageBox>([&](QMessageBox* question) {
            seen.push_back("question");
            question->button(QMessageBox::Yes)->click();
        });
        // Replaces the suggested model.obj with the name of the existing file.
        dialog->selectFile("old.obj");
        // accept is protected in QFileDialog but public in QDialog, so the virtual call goes
        // through the base class.
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<FileDialogChoice> choice = platform_.ChooseFile(request);
    EXPECT_THAT(seen, ElementsAre("dialog", "question"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, PathOf("objs/old.obj"));
    EXPECT_EQ(choice->filterIndex, 2);
}

TEST_F(QtDesktop, OpenDialogStartsInTheFolderOfTheLastModelAndMayBeCancelled) {
    std::filesystem::create_directories(PathOf("models"));
    FileDialogRequest request;
    request.title = "Choose Colobot model file (from colobot2.dat).";
    request.filters = {{"Colobot .mod files (*.mod)", "*.mod"}, {"All files", "*.*"}};
    request.options = {
        .hideReadOnly = true, .pathMustExist = true, .fileMustExist = true, .enableSizing = true};
    request.startingFolder = "/";
    // The folder in the file name wins over startingFolder: the dialog opens in models, not in
    // "/". Only the folder is created, so last.mod itself need not exist.
    request.fileName = PathOf("models/last.mod");

    bool seen = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // filterIndex was left at its default, which selects the first filter.
        EXPECT_EQ(dialog->selectedNameFilter(), "Colobot .mod files (*.mod)");
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), PathOf("models"));
        dialog->reject();
    });
    EXPECT_FALSE(platform_.ChooseFile(request));
    EXPECT_TRUE(seen);
}
