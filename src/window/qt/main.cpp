/*
 * Starts the Qt program: the platform is built first, so it outlives the application and window
 * that are given it, and Form1 is cleared before the window goes.
 */
#include "main_window.h"
#include "qt_desktop_platform.h"
#include "shell_application.h"

int main(int argc, char** argv) {
    QtDesktopPlatform platform;
    ShellApplication application(argc, argv, platform);
    application.setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName("com.quillex.velmora");

    TForm1 window(platform);
    Form1 = &window;
    platform.SetOwner(&window);
    window.show();
    const int exitCode = application.exec();
    Form1 = nullptr;
    return exitCode;
}
