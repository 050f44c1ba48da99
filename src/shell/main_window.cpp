#include "main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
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
#include <utility>

#include "file_names.h"
#include "range_box.h"
#include "settings_key.h"
#include "shell_application.h"

TForm1* Form1 = nullptr;

namespace {

const char* const kCaption = "velmora - Colobot model file to Wavefront obj converter";
const char* const kBoxCaption = "velmora";
const char* const kMakerLine = "velmora by Quillex";
const char* const kCredit = "Made by Quillex\rHome page: https://quillex.example/velmora";
const std::string kInfoText =
    "velmora  --  Colobot 3D model file (.mod) to Wavefront .obj file converter\r\r\r"
    "You can watch and render .obj files using 3D editors like Blender\r\r"
    "If you want to have textured models, please unpack colobot1.dat\r"
    "to \"textures\" directory in .obj save folder.\r\r\r" +
    std::string(kCredit);
const char* const kNothingConverted =
    "No triangles match range conditions. File will not be saved.";
const char* const kConvertingDone = "Converting done.";

const char* const kModDir = "ModDir";
const char* const kObjDir = "ObjDir";

// Client size at 96 dpi; Qt scales it with the screen.
constexpr int kClientWidth = 409;
constexpr int kClientHeight = 73;
constexpr int kLeft = 213;
constexpr int kTop = 200;
// "MS Sans Serif" at a height of 11 pixels (8 points), or the closest sans-serif
// font where it is missing; a wider font is made smaller until every text fits
// its designed width.
constexpr int kFontPixels = 11;
constexpr int kSmallestFontPixels = 7;

constexpr float kLowerDefault = 0;
constexpr float kUpperDefault = 100;

// Between two readings of the clock while a conversion runs; each progress
// point takes well under a microsecond.
constexpr unsigned kCallsPerClockRead = 16;

const QColor kGray(128, 128, 128);

struct LabelDesign {
    const char* text;
    QRect rect;
};
const LabelDesign kMakerLabel{kMakerLine, {0, 60, 409, 13}};
const LabelDesign kRangeFromLabel{"Convert only triangles with range from", {96, 32, 176, 13}};
const LabelDesign kRangeToLabel{"to", {336, 32, 9, 13}};

QFont WindowFont() {
    QFont font;
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial",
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

QLabel* MakeLabel(QWidget* parent, const LabelDesign& design, const QColor& color) {
    auto* label = new QLabel(design.text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(design.rect);
    SetColor(label, QPalette::WindowText, color);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, QRect rect) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(rect);
    button->setPalette(ControlPalette());
    return button;
}

// A range box takes no drops: a dropped file goes to the window.
QLineEdit* MakeEdit(QWidget* parent, const char* text, QRect rect, const char* accessibleName) {
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(rect);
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

// The one local file that a drag carries, or "" for anything else.
QString DraggedFile(const QMimeData* data) {
    if (data->urls().size() != 1 || !data->urls().constFirst().isLocalFile()) return {};
    const QString path = data->urls().constFirst().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

// The file is only read: a drag is taken as a copy, never as a move after
// which the program it came from would delete the file. Accepts the drag and
// returns its file when it carries one and may be a copy; "" otherwise.
QString AcceptFileAsCopy(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData());
    if (!(event->possibleActions() & Qt::CopyAction) || path.isEmpty()) return {};
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return path;
}

// Runs its action when the scope is left, also by an exception.
template <typename Action>
class AtScopeExit {
public:
    explicit AtScopeExit(Action action) : action_(std::move(action)) {}
    ~AtScopeExit() { action_(); }
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

private:
    Action action_;
};

}  // namespace

QFont FittingFont(QFont font) {
    for (int pixels = font.pixelSize(); pixels > kSmallestFontPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const auto fits = [&](const LabelDesign& label) {
            return metrics.horizontalAdvance(label.text) <= label.rect.width();
        };
        if (fits(kMakerLabel) && fits(kRangeFromLabel) && fits(kRangeToLabel)) return font;
    }
    font.setPixelSize(kSmallestFontPixels);
    return font;
}

TForm1::TForm1(DesktopPlatform& platform)
    : FileOpen(platform, this), FileSave(platform, this), platform_(platform) {
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    move(kLeft, kTop);
    SetColor(this, QPalette::Window, Qt::black);
    setAutoFillBackground(true);
    setFont(WindowFont());

    Label1 = MakeLabel(this, kMakerLabel, kGray);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label2 = MakeLabel(this, kRangeFromLabel, Qt::white);
    Label3 = MakeLabel(this, kRangeToLabel, Qt::white);
    Button1 = MakeButton(this, "Convert.", {8, 8, 75, 25});
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(96, 8, 305, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setPalette(ControlPalette());
    ProgressBar1->setAccessibleName("Conversion progress");
    ShowProgress();
    Button2 = MakeButton(this, "Info.", {8, 40, 75, 25});
    Range1Edt = MakeEdit(this, "0", {280, 32, 49, 21}, "Lowest range value");
    Range2Edt = MakeEdit(this, "100", {352, 32, 49, 21}, "Highest range value");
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

    FileOpen.title = "Choose Colobot model file (from colobot2.dat).";
    FileOpen.filters = {{"Colobot .mod files (*.mod)", "*.mod"},
                        {"Colobot text models (*.txt)", "*.txt"},
                        {"All files", "*.*"}};
    FileOpen.options = {
        .hideReadOnly = true, .pathMustExist = true, .fileMustExist = true, .enableSizing = true};
    FileSave.title = "Save Wavefront .obj and .mtl file.";
    FileSave.filters = {{"Wavefront .obj files (*.obj)", "*.obj"}, {"All files", "*.*"}};
    FileSave.defaultExt = "obj";
    FileSave.options = {.hideReadOnly = true, .overwritePrompt = true, .enableSizing = true};

    // Failures are caught here, before they reach Qt's own code, which is
    // built without exception support and would not clean up after them.
    connect(Button1, &QPushButton::clicked, this,
            [this] { CallHandler(platform_, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { CallHandler(platform_, [this] { Button2Click(); }); });
    // The system's request to end the program arrives at the application object.
    QCoreApplication::instance()->installEventFilter(this);

    ReadDecimalSymbol();
    CallHandler(platform_, [this] { FormCreate(); });
}

void TForm1::FormCreate() {
    SettingsKey key;
    if (!key.Exists()) return;
    FileOpen.initialDir = key.ReadString(kModDir);
    SavedObjDir = key.ReadString(kObjDir);
}

void TForm1::FormClose() {
    SettingsKey key;
    key.WriteString(kModDir, ExtractFilePath(FileOpen.fileName));
    key.WriteString(kObjDir, ExtractFilePath(FileSave.fileName));
}

void TForm1::Button1Click() { Convert(nullptr); }

void TForm1::ConvertDropped(const std::string& modelPath) { Convert(&modelPath); }

void TForm1::Convert(const std::string* droppedModel) {
    const float lowerBound = ReadRangeBox(Range1Edt, kLowerDefault);
    const float upperBound = ReadRangeBox(Range2Edt, kUpperDefault);
    progressPosition_ = 0;
    ShowProgress();

    if (droppedModel != nullptr)
        FileOpen.fileName = *droppedModel;
    else if (!FileOpen.Execute())
        return;
    FileSave.initialDir = SavedObjDir;
    FileSave.fileName = ChangeFileExt(ExtractFileName(FileOpen.fileName), ".obj");
    if (!FileSave.Execute()) return;
    const std::string objPath = FileSave.fileName;
    const std::string mtlPath = ChangeFileExt(objPath, ".mtl");

    // From here until its outcome box is closed, the command counts as running.
    ++runningConversions_;
    const AtScopeExit ended([this] {
        --runningConversions_;
        ShowProgress();
    });
    const std::uint32_t converted =
        ConvertModel(FileOpen.fileName, objPath, mtlPath, lowerBound, upperBound, *this);
    ShowProgress();
    if (converted == 0)
        platform_.ShowMessage(kNothingConverted, kBoxCaption, MessageIcon::Warning);
    else
        platform_.ShowMessage(kConvertingDone, kBoxCaption, MessageIcon::Information);
}

void TForm1::Button2Click() {
    platform_.ShowMessage(kInfoText, kBoxCaption, MessageIcon::Information);
}

void TForm1::SetMaximum(std::int32_t maximum) {
    progressMaximum_ = maximum;
    progressPosition_ = std::min(progressPosition_, maximum);
    ShowProgress();
}

void TForm1::Step() {
    // Past its maximum the bar starts again from its minimum, as a stepped
    // progress control does.
    progressPosition_ = progressPosition_ < progressMaximum_ ? progressPosition_ + 1 : 0;
}

void TForm1::ProcessMessages() {
    if (eventInterval_.count() > 0 && ++callsSinceClock_ < kCallsPerClockRead) return;
    callsSinceClock_ = 0;
    HandleEventsWhenDue();
}

void TForm1::ProcessMessagesWhileSaving() { HandleEventsWhenDue(); }

void TForm1::closeEvent(QCloseEvent* event) {
    if (sessionEnded_) {
        event->accept();
        return;
    }
    // Our choice where the folders cannot be written: say so, and close all the same.
    CallHandler(platform_, [this] { FormClose(); });
    platform_.Terminate();
    // A running conversion still saves its files and shows its outcome;
    // the window stays until then.
    if (runningConversions_ > 0)
        event->ignore();
    else
        event->accept();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ReadDecimalSymbol();
    QWidget::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        sessionEnded_ = true;
    if ((watched == Button1 || watched == Button2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptFileAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = AcceptFileAsCopy(event);
    if (path.isEmpty()) return;
    // The command runs once the drop is over, so that the program the file
    // came from is not kept waiting through the dialog and the conversion.
    const std::string modelPath = QDir::toNativeSeparators(path).toStdString();
    QTimer::singleShot(
        0, this, [this, modelPath] { CallHandler(platform_, [&] { ConvertDropped(modelPath); }); });
}

void TForm1::ReadDecimalSymbol() {
    decimalSymbol_ = RangeDecimalSymbol(platform_.SystemLocale().decimalPoint());
}

float TForm1::ReadRangeBox(const QLineEdit* box, float defaultValue) const {
    return RangeBoxValue(box->text().toStdString(), decimalSymbol_, defaultValue);
}

void TForm1::HandleEventsWhenDue() {
    if (eventInterval_.count() > 0 &&
        std::chrono::steady_clock::now() - lastEvents_ < eventInterval_)
        return;
    ShowProgress();
    QCoreApplication::processEvents();
    lastEvents_ = std::chrono::steady_clock::now();
    if (sessionEnded_) throw SessionEnded();
}

void TForm1::ShowProgress() {
    // A range of 0 to 0 would show Qt's busy indicator; a maximum of 0 is an empty bar.
    ProgressBar1->setRange(0, std::max(progressMaximum_, 1));
    ProgressBar1->setValue(progressPosition_);
}
