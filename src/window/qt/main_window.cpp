#include "main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "error_box.h"
#include "window_design.h"

TForm1* Form1 = nullptr;

namespace {

const QColor kGray(128, 128, 128);

QRect Rect(const DesignRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

// The designed font, or the closest sans-serif font where it is missing.
QFont WindowFont() {
    QFont font;
    font.setFamilies({kFontFamily, "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial",
                      "Helvetica", "Nimbus Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixels);
    return FittingFont(font);
}

// The controls' colours, whatever the desktop's theme: light grey button faces
// and white boxes with black text, as on Windows.
QPalette ControlPalette() {
    const QColor face(240, 240, 240), shadow(160, 160, 160), disabledText(120, 120, 120);
    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const auto set = [&](QPalette::ColorRole role, const QColor& color) {
            palette.setColor(group, role, color);
        };
        set(QPalette::Window, face);
        set(QPalette::WindowText, disabled ? disabledText : Qt::black);
        set(QPalette::Button, face);
        set(QPalette::ButtonText, disabled ? disabledText : Qt::black);
        set(QPalette::Base, disabled ? face : Qt::white);
        set(QPalette::AlternateBase, QColor(245, 245, 245));
        set(QPalette::Text, disabled ? disabledText : Qt::black);
        set(QPalette::PlaceholderText, disabledText);
        set(QPalette::BrightText, Qt::white);
        set(QPalette::Light, Qt::white);
        set(QPalette::Midlight, QColor(227, 227, 227));
        set(QPalette::Mid, shadow);
        set(QPalette::Dark, shadow);
        set(QPalette::Shadow, QColor(105, 105, 105));
        // Selected text in the boxes, the focus frame and the bar's filled part.
        set(QPalette::Highlight, disabled ? shadow : QColor(0, 120, 215));
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::Link, QColor(0, 102, 204));
        set(QPalette::LinkVisited, QColor(0, 102, 204));
        set(QPalette::ToolTipBase, QColor(255, 255, 225));
        set(QPalette::ToolTipText, Qt::black);
    }
    return palette;
}

void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const ControlDesign& design, const QColor& color) {
    auto* label = new QLabel(design.text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Rect(design.rect));
    SetColor(label, QPalette::WindowText, color);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const ControlDesign& design) {
    auto* button = new QPushButton(design.text, parent);
    button->setGeometry(Rect(design.rect));
    button->setPalette(ControlPalette());
    return button;
}

// A range box takes no drops: a dropped file goes to the window.
QLineEdit* MakeEdit(QWidget* parent, const ControlDesign& design, const char* accessibleName) {
    auto* edit = new QLineEdit(design.text, parent);
    edit->setGeometry(Rect(design.rect));
    edit->setPalette(ControlPalette());
    edit->setAccessibleName(accessibleName);
    edit->setAcceptDrops(false);
    return edit;
}

// A screen reader calls the window a window: without a class of its own in
// Qt's list, a plain widget would be announced as a part of one.
QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
    if (auto* form = dynamic_cast<TForm1*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

// The local files and folders that a drag carries, native paths; none when
// it carries anything else (text, a link to the web).
std::vector<std::string> DraggedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
    return paths;
}

// The files are only read: a drag is taken as a copy, never as a move after
// which the program it came from would delete them. Accepts the drag and
// returns its paths when it carries local ones and may be a copy; none otherwise.
std::vector<std::string> AcceptPathsAsCopy(QDropEvent* event) {
    std::vector<std::string> paths = DraggedPaths(event->mimeData());
    if (!(event->possibleActions() & Qt::CopyAction) || paths.empty()) return {};
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return paths;
}

}  // namespace

QFont FittingFont(QFont font) {
    for (int pixels = font.pixelSize(); pixels > kSmallestFontPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const auto fits = [&](const ControlDesign& label) {
            return metrics.horizontalAdvance(label.text) <= label.rect.width;
        };
        if (fits(kMakerLabel) && fits(kRangeFromLabel) && fits(kRangeToLabel)) return font;
    }
    font.setPixelSize(kSmallestFontPixels);
    return font;
}

TForm1::TForm1(DesktopPlatform& platform) : WindowLogic(platform) {
    setWindowTitle(kWindowCaption);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Qt scales the window with the screen.
    setFixedSize(kClientWidth, kClientHeight);
    move(kWindowLeft, kWindowTop);
    SetColor(this, QPalette::Window, Qt::black);
    setAutoFillBackground(true);
    setFont(WindowFont());

    Label1 = MakeLabel(this, kMakerLabel, kGray);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label2 = MakeLabel(this, kRangeFromLabel, Qt::white);
    Label3 = MakeLabel(this, kRangeToLabel, Qt::white);
    Button1 = MakeButton(this, kConvertButton);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(Rect(kProgressBar.rect));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setPalette(ControlPalette());
    ProgressBar1->setAccessibleName(kProgressBar.text);
    ShowProgress(100, 0);
    Button2 = MakeButton(this, kInfoButton);
    Range1Edt = MakeEdit(this, kLowerRangeBox, kLowerRangeName);
    Range2Edt = MakeEdit(this, kUpperRangeBox, kUpperRangeName);
    // Enter presses the focused button, as Space does.
    Button1->installEventFilter(this);
    Button2->installEventFilter(this);
    setAcceptDrops(true);
    QAccessible::installFactory(FormAccessible);  // Qt keeps one of each factory
    setTabOrder(Button1, ProgressBar1);
    setTabOrder(ProgressBar1, Button2);
    setTabOrder(Button2, Range1Edt);
    setTabOrder(Range1Edt, Range2Edt);
    Button1->setFocus();

    // Failures are caught here, before they reach Qt's own code, which is
    // built without exception support and would not clean up after them.
    connect(Button1, &QPushButton::clicked, this,
            [this] { CallHandler(platform_, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { CallHandler(platform_, [this] { Button2Click(); }); });
    // The system's request to end the program arrives at the application object.
    QCoreApplication::instance()->installEventFilter(this);

    Created();
}

std::string TForm1::RangeText(RangeBox box) {
    return (box == RangeBox::Lower ? Range1Edt : Range2Edt)->text().toStdString();
}

void TForm1::ShowProgress(std::int32_t maximum, std::int32_t position) {
    // A range of 0 to 0 would show Qt's busy indicator; a maximum of 0 is an empty bar.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    ProgressBar1->setValue(position);
}

void TForm1::HandleEvents() { QCoreApplication::processEvents(); }

void TForm1::closeEvent(QCloseEvent* event) {
    event->setAccepted(SessionHasEnded() || CloseRequested());
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) RegionalSettingsChanged();
    QWidget::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) EndSession();
    if ((watched == Button1 || watched == Button2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptPathsAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = AcceptPathsAsCopy(event);
    if (paths.empty()) return;
    // The command runs once the drop is over, so that the program the files
    // came from is not kept waiting through the dialog and the conversion.
    QTimer::singleShot(0, this, [this, paths = std::move(paths)] {
        CallHandler(platform_, [&] { FilesDropped(paths); });
    });
}
