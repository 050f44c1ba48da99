#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_progress.h"
#include "desktop_platform.h"
#include "file_dialogs.h"

// The two range boxes of the middle row.
enum class RangeBox { Lower, Upper };

// What the program's one window does, whatever toolkit draws it: the Convert
// and Info commands, the file dialogs whose folders are remembered from one
// run of the program to the next, the progress of a conversion, and the
// close. A front end lays out the controls, calls these handlers from them,
// and gives the logic its range boxes, its progress bar and its event pump.
// Everything runs on the window's thread; a conversion handles the window's
// events at its progress points, so both buttons and closing stay live while
// it runs.
class WindowLogic : public ConversionProgress {
public:
    explicit WindowLogic(DesktopPlatform& platform);
    virtual ~WindowLogic() = default;
    WindowLogic(const WindowLogic&) = delete;
    WindowLogic& operator=(const WindowLogic&) = delete;

    OpenDialog FileOpen;
    SaveDialog FileSave;

    // The OBJ folder remembered from the last run; every Convert starts there.
    std::string SavedObjDir;

    // Reads the remembered folders when the user's settings exist.
    void FormCreate();
    // Writes the folders of the last model file and the last OBJ file.
    void FormClose();
    // Convert: range boxes, the two file dialogs, the conversion, the outcome box.
    void Button1Click();
    // Files or folders (host form) dropped on the window: one file is
    // converted as if chosen in FileOpen; anything else is refused with a box
    // that asks for one model file.
    void FilesDropped(const std::vector<std::string>& paths);
    // Info: the program's description and credit.
    void Button2Click();

    // The window is laid out: reads the decimal symbol and runs FormCreate; a
    // failure there is shown in the error box and the window goes on.
    void Created();
    // The user closes the window: runs FormClose (a failure is shown, and the
    // close goes on) and ends the program once the running commands are over.
    // True when the window may go at once; false while a conversion runs,
    // which still saves its files and shows its outcome.
    bool CloseRequested();
    // The desktop session ends: the program ends at once without writing
    // anything; a running conversion is unwound at its next progress point.
    void EndSession();
    bool SessionHasEnded() const { return sessionEnded_; }
    // The user's regional settings changed.
    void RegionalSettingsChanged();

    // The progress operations of a conversion on the progress bar.
    void SetMaximum(std::int32_t maximum) override;
    void Step() override;
    void ProcessMessages() override;
    void ProcessMessagesWhileSaving() override;

    // How long a conversion may go without handling the window's events; 0
    // handles them at every progress point.
    void SetEventInterval(std::chrono::microseconds interval) { eventInterval_ = interval; }

protected:
    // The text of a range box, UTF-8.
    virtual std::string RangeText(RangeBox box) = 0;
    // Shows the bar at position of 0 to maximum; a maximum of 0 is an empty bar.
    virtual void ShowProgress(std::int32_t maximum, std::int32_t position) = 0;
    // Handles the window's pending events once and returns without waiting.
    virtual void HandleEvents() = 0;

    DesktopPlatform& platform_;

private:
    // Convert with the open dialog, or with droppedModel in its place.
    void Convert(const std::string* droppedModel);
    float ReadRangeBox(RangeBox box, float defaultValue);
    void ShowProgressNow() { ShowProgress(progressMaximum_, progressPosition_); }
    void HandleEventsWhenDue();

    std::string decimalSymbol_ = ".";

    // The bar's range and position; the control is brought up to date whenever
    // events are handled, which is when it can be seen to change.
    std::int32_t progressMaximum_ = 100;
    std::int32_t progressPosition_ = 0;

    std::chrono::microseconds eventInterval_{5000};
    std::chrono::steady_clock::time_point lastEvents_{};
    unsigned callsSinceClock_ = 0;

    int runningConversions_ = 0;  // Convert commands past their dialogs, nested ones included
    bool sessionEnded_ = false;
};
