#pragma once

#include <QApplication>
#include <QIcon>

#include "desktop_platform.h"
#include "error_box.h"

// The program's icon, in every size it is drawn in.
QIcon ApplicationIcon();

// The command line Qt is shown: the program's name only, so that none of
// Qt's own options (-reverse, -style...) changes the window.
struct ProgramNameOnly {
    ProgramNameOnly(int argc, char** argv)
        : qtArgc(argc > 0 ? 1 : 0), qtArgv{argc > 0 ? argv[0] : nullptr, nullptr} {}
    int qtArgc;
    char* qtArgv[2];
};

// The application object; it takes nothing from the command line. Every
// event is handled through CallHandler, so no exception ends the program;
// handlers catch their own failures first, as an
// exception that crosses Qt's code leaks what that code had in hand.
// The program ends in one of two ways. The user closes the main window: it
// stores the folders and calls Terminate, and the program ends once back in
// the main loop, after a running conversion has finished. The desktop session
// ends: the system's Quit request ends the program at once, without closing
// its windows or storing anything.
class ShellApplication : private ProgramNameOnly, public QApplication {
public:
    // argv[0] names the program; the rest of the command line is not looked at.
    ShellApplication(int argc, char** argv, DesktopPlatform& platform);

    // Ends the program once control is back in the main event loop.
    void Terminate();

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    DesktopPlatform& platform_;
    int eventDepth_ = 0;  // events being handled, one inside another
    bool terminated_ = false;
};
