#pragma once

#include <QFont>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <string>

#include "convert_model.h"
#include "desktop_platform.h"
#include "file_dialogs.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The program's one window: Convert and Info buttons, the progress bar, the
// two range boxes, and the file dialogs whose folders are remembered from one
// run of the program to the next. Its handlers run on the window's thread;
// a conversion handles the window's events at its progress points, so both
// buttons and closing stay live while it runs.
class TForm1 : public QWidget, public ConversionProgress {
public:
    // Lays out the window and runs FormCreate; a failure there is shown in the
    // error box and the window is created all the same.
    explicit TForm1(DesktopPlatform& platform);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Button1;
    QProgressBar* ProgressBar1;
    QPushButton* Button2;
    QLineEdit* Range1Edt;
    QLineEdit* Range2Edt;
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
    // Convert with modelPath (host form) as if chosen in FileOpen: a model
    // file dropped on the window.
    void ConvertDropped(const std::string& modelPath);
    // Info: the program's description and credit.
    void Button2Click();

    // The progress operations of a conversion on ProgressBar1.
    void SetMaximum(std::int32_t maximum) override;
    void Step() override;
    void ProcessMessages() override;
    void ProcessMessagesWhileSaving() override;

    // How long a conversion may go without handling the window's events; 0
    // handles them at every progress point.
    void SetEventInterval(std::chrono::microseconds interval) { eventInterval_ = interval; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Convert with the open dialog, or with droppedModel in its place.
    void Convert(const std::string* droppedModel);
    void ReadDecimalSymbol();
    float ReadRangeBox(const QLineEdit* box, float defaultValue) const;
    void ShowProgress();
    void HandleEventsWhenDue();

    DesktopPlatform& platform_;
    std::string decimalSymbol_;

    // The bar's range and position; the widget is brought up to date whenever
    // events are handled, which is when it can be seen to change.
    std::int32_t progressMaximum_ = 100;
    std::int32_t progressPosition_ = 0;

    std::chrono::microseconds eventInterval_{5000};
    std::chrono::steady_clock::time_point lastEvents_{};
    unsigned callsSinceClock_ = 0;

    int runningConversions_ = 0;  // Convert commands past their dialogs, nested ones included
    bool sessionEnded_ = false;
};

// The program's window.
extern TForm1* Form1;

// font, made smaller a pixel at a time (down to 7 pixels) until each label's
// text fits the width the window's design gives it.
QFont FittingFont(QFont font);
