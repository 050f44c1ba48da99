/*
 * Checks how the application object treats its command line, exceptions that leave event handlers,
 * and the ways a program can end. Tests of the ending queue their steps on zero-delay timers and
 * then enter RunMainLoop, so that the steps run inside the real event loop; logs and files are
 * checked once it returns. The same application object serves all the tests, so its main loop is
 * entered more than once in a process.
 */
#include <gmock/gmock.h>

#include <QEventLoop>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <new>

#include "errors.h"
#include "shell_application.h"
#include "shell_fixture.h"

using testing::ElementsAre;

namespace {

class ShellApplicationTest : public ShellTest {
protected:
    static ShellApplication& Application() {
        // The cast holds because main creates the one application object as a ShellApplication.
        return *static_cast<ShellApplication*>(QCoreApplication::instance());
    }

    // Runs the main loop until the program ends; a program that does not end
    // within the time fails the test instead of hanging it.
    static int RunMainLoop() {
        // Being local, the timer dies when the loop returns and cannot fire in a later test.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the program did not end";
            // The exit code also fails the callers' check for 0.
            QCoreApplication::exit(99);
        });
        watchdog.start(20000);
        return QCoreApplication::exec();
    }
};

// Throws what it is told to when it receives an event.
class Thrower : public QObject {
public:
    std::function<void()> toThrow;
    bool event(QEvent*) override {
        toThrow();
        return true;
    }
};

}  // namespace

TEST_F(ShellApplicationTest, QtSeesNoneOfItsOptionsOnTheCommandLine) {
    // The test program was started with "-reverse -style windows" for Qt.
    EXPECT_EQ(QCoreApplication::arguments().size(), 1);
    // Following -reverse would have made this RightToLeft.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_NE(QApplication::style()->name(), "windows");
}

TEST_F(ShellApplicationTest, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    Thrower thrower;
    QEvent event(QEvent::User);
    thrower.toThrow = [] { throw EWriteError(); };
    // Sent twice to show that the first exception does not stop later ones from being caught.
    // sendEvent delivers at once through the application object, so the log is complete when it
    // returns.
    QCoreApplication::sendEvent(&thrower, &event);
    QCoreApplication::sendEvent(&thrower, &event);
    thrower.toThrow = [] { throw std::bad_alloc(); };
    QCoreApplication::sendEvent(&thrower, &event);
    // An int carries no message, so the general text is shown.
    thrower.toThrow = [] { throw 42; };
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_THAT(Platform().log,
                ElementsAre("error Stream write error.", "error Stream write error.",
                            "error Out of memory.", "error Unexpected error."));
    EXPECT_EQ(Platform().boxes.at(0).caption, "shell_tests");
}

TEST_F(ShellApplicationTest, TerminateEndsTheProgramOnlyBackInTheMainLoop) {
    std::vector<std::string> steps;
    // The inner loop plays an open message box. Terminate is called inside it at once, yet the
    // loop must run on until its own quit after 30 ms and the handler must finish; otherwise "box
    // closed" would be missing from the steps.
    QTimer::singleShot(0, [&] {
        QEventLoop box;
        QTimer::singleShot(0, [&] {
            Application().Terminate();
            steps.push_back("terminated");
        });
        QTimer::singleShot(30, [&] {
            steps.push_back("box closed");
            box.quit();
        });
        box.exec();
        steps.push_back("handler ended");
    });
    EXPECT_EQ(RunMainLoop(), 0);
    EXPECT_THAT(steps, ElementsAre("terminated", "box closed", "handler ended"));
}

TEST_F(ShellApplicationTest, ClosingDuringARunEndsTheProgramAfterItsOutcome) {
    const auto window = MakeWindow();
    window->show();
    // The scripted platform only records a termination, so this hook passes it on to the real
    // application.
    Platform().onTerminate = [] { Application().Terminate(); };
    Platform().answers = {Choose(WriteModel("model.mod", {0, 0, 0})), Choose(PathOf("out.obj"))};
    QTimer::singleShot(0, window.get(), [&] {
        // Queued before the click, which runs the whole conversion in one call. The window handles
        // events at its progress points, so the close arrives in the middle of the run.
        QTimer::singleShot(0, window.get(), [&] { window->close(); });
        QTest::mouseClick(window->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(RunMainLoop(), 0);
    // "terminate" comes before the final box: the close is accepted during the run, but the
    // conversion still completes and reports.
    EXPECT_THAT(Platform().log, ElementsAre("dialog Choose Colobot model file (from colobot2.dat).",
                                            "dialog Save Wavefront .obj and .mtl file.",
                                            "terminate", "box Converting done."));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("out.obj"))), 3);
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

TEST_F(ShellApplicationTest, SessionEndEndsTheProgramAtOnceWithoutWritingTheFolders) {
    const auto window = MakeWindow();
    window->show();
    Platform().answers = {Choose(WriteModel("model.mod", {0, 0, 0})), Choose(PathOf("out.obj"))};
    QTimer::singleShot(0, window.get(), [&] {
        // The quit event reaches the application during the conversion, in the same way as the
        // close in the test above.
        QTimer::singleShot(0, [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
        QTest::mouseClick(window->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(RunMainLoop(), 0);
    // A close that the system may still send runs no close handler.
    window->close();
    // Just the two file dialogs: neither a termination nor a final box was logged.
    EXPECT_EQ(Platform().log.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.obj")));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST(ApplicationIcon, ComesInEverySizeItIsDrawnIn) {
    const QList<QSize> sizes = ApplicationIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}
