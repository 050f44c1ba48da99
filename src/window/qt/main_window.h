#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <string>

#include "window_logic.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The program's one window in Qt: Convert and Info buttons, the progress bar
// and the two range boxes, laid out as designed, over the window's logic.
class TForm1 : public QWidget, public WindowLogic {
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

protected:
    std::string RangeText(RangeBox box) override;
    void ShowProgress(std::int32_t maximum, std::int32_t position) override;
    void HandleEvents() override;

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The program's window.
extern TForm1* Form1;

// font, made smaller a pixel at a time (down to 7 pixels) until each label's
// text fits the width the window's design gives it.
QFont FittingFont(QFont font);
