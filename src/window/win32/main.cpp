#include "main_window.h"
#include "win32_desktop_platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const INITCOMMONCONTROLSEX controls{sizeof(controls),
                                        ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    Win32DesktopPlatform platform;
    TForm1 window(platform, instance);
    ::ShowWindow(window.Handle(), show);
    ::UpdateWindow(window.Handle());

    // The program ends back here, after every handler, box and nested run has
    // ended, once the window was closed.
    MSG message;
    while (!platform.Terminated() && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchWindowMessage(window.Handle(), message);
    return 0;
}
