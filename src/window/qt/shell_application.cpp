/*
 * Supplies the program's icon and runs the Qt application so that a requested end waits for
 * running handlers. notify counts the events nested inside it, and shares that count and a flag
 * with Terminate. A Quit event does not wait.
 */
#include "shell_application.h"

#include <QString>

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/velmora-%1.png").arg(size));
    return icon;
}

// ProgramNameOnly is the first base because QApplication keeps using the argc and argv it is
// given.
ShellApplication::ShellApplication(int argc, char** argv, DesktopPlatform& platform)
    : ProgramNameOnly(argc, argv), QApplication(qtArgc, qtArgv), platform_(platform) {
    // The main window decides when the program ends.
    setQuitOnLastWindowClosed(false);
}

void ShellApplication::Terminate() {
    // Inside a handler, exit would also stop nested event loops, so only the flag is set.
    if (eventDepth_ == 0)
        exit(0);
    else
        terminated_ = true;
}

bool ShellApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = true;
    ++eventDepth_;
    CallHandler(platform_, [&] { handled = QApplication::notify(receiver, event); });
    --eventDepth_;
    // Back in the main loop: every handler, box and nested run has ended.
    if (eventDepth_ == 0 && terminated_) {
        terminated_ = false;
        exit(0);
    }
    return handled;
}

bool ShellApplication::event(QEvent* event) {
    if (event->type() == QEvent::Quit) {
        exit(0);
        return true;
    }
    return QApplication::event(event);
}
