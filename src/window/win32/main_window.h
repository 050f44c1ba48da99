#pragma once

#include <cstdint>
#include <string>

#include "win32_desktop_platform.h"
#include "window_logic.h"
#include "windows_api.h"
// The program's one window with the Windows API's own controls, laid out as
// designed and scaled with the DPI of the monitor it is on.
class TForm1 : public WindowLogic {
public:
    // Creates the window (not yet shown) and runs FormCreate; a failure there
    // is shown in the error box and the window is created all the same.
    TForm1(Win32DesktopPlatform& platform, HINSTANCE instance);
    ~TForm1() override;

    HWND Handle() const { return window_; }

    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    HWND Button1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND Button2 = nullptr;
    HWND Range1Edt = nullptr;
    HWND Range2Edt = nullptr;

protected:
    std::string RangeText(RangeBox box) override;
    void ShowProgress(std::int32_t maximum, std::int32_t position) override;
    void HandleEvents() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls(HINSTANCE instance);
    // Places the controls and sets the font for dpi dots per inch.
    void Scale(UINT dpi);
    void DropFiles(HDROP drop);
    // Keeps the control that has the focus, when it is one of the window's.
    void RememberFocus();
    // Gives the kept control the focus, with its focus frame.
    void RestoreFocus();

    Win32DesktopPlatform& desktop_;
    HWND window_ = nullptr;
    HWND focused_ = nullptr;     // the control to have the focus when the window is active
    HFONT font_ = nullptr;       // of every control but the credit
    HFONT makerFont_ = nullptr;  // of the credit
    HBRUSH background_ = nullptr;
};

// Handles a message of the program's message loop: the dialog keys (Tab,
// Enter) of window, then the message's own handling.
void DispatchWindowMessage(HWND window, MSG& message);
