/*
 * Builds the main window on a scripted platform, sends it clicks, keys, drops and other events,
 * and checks what follows. A test queues the dialog answers in the order they will be asked for,
 * starts a command, then reads the log of dialogs and boxes, the recorded requests and the written
 * files. The log grows from command to command, so tests that compare all of it after several
 * commands reset the platform in between. A conversion lets events through while it runs; later
 * tests use this to click or close in the middle of one.
 */
#include <gmock/gmock.h>

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "errors.h"
#include "shell_fixture.h"
#include "text_model.h"
#include "window_texts.h"

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// The error box's caption: this test program's name.
const char* const kTitle = "shell_tests";

class MainWindow : public ShellTest {};

// The command has run to its end when this returns, boxes and nested commands included, so a test
// can check the log on its next line.
void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

QColor TextColor(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(role);
}

}  // namespace

TEST_F(MainWindow, HasTheDesignedLayout) {
    const auto window = MakeWindow();
    EXPECT_EQ(window->windowTitle(), "velmora - Colobot model file to Wavefront obj converter");
    // Equal minimum and maximum sizes keep the user from resizing the window, which the fixed
    // control positions below depend on.
    EXPECT_EQ(window->minimumSize(), QSize(409, 73));
    EXPECT_EQ(window->maximumSize(), QSize(409, 73));
    EXPECT_EQ(window->size(), QSize(409, 73));
    EXPECT_EQ(window->pos(), QPoint(213, 200));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlags(Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(TextColor(window.get(), QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_EQ(window->font().families().value(0), "MS Sans Serif");
    // This is an upper bound, not an exact size, because the font is made smaller where a label
    // would not fit at 11 pixels.
    EXPECT_LE(window->font().pixelSize(), 11);

    const struct {
        QWidget* widget;
        QRect rect;
        QString text;
    } controls[] = {
        {window->Label1, {0, 60, 409, 13}, "velmora by Quillex"},
        {window->Label2, {96, 32, 176, 13}, "Convert only triangles with range from"},
        {window->Label3, {336, 32, 9, 13}, "to"},
        {window->Button1, {8, 8, 75, 25}, "Convert."},
        {window->ProgressBar1, {96, 8, 305, 16}, ""},
        {window->Button2, {8, 40, 75, 25}, "Info."},
        {window->Range1Edt, {280, 32, 49, 21}, "0"},
        {window->Range2Edt, {352, 32, 49, 21}, "100"},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(c.widget->geometry(), c.rect) << c.text.toStdString();
        // The text must fit its control in the font really in use, which differs between machines
        // when the named family is not installed.
        EXPECT_LE(c.widget->fontMetrics().horizontalAdvance(c.text), c.rect.width())
            << c.text.toStdString();
        EXPECT_EQ(c.widget->font(), window->font()) << c.text.toStdString();
        // This stays empty for the progress bar, which is none of the three types tried and has ""
        // in its row.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
        if (auto* button = qobject_cast<QPushButton*>(c.widget)) text = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) text = edit->text();
        EXPECT_EQ(text, c.text);
    }

    EXPECT_EQ(window->Label1->alignment(), Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(TextColor(window->Label1, QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(TextColor(window->Label2, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(TextColor(window->Label3, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(TextColor(window->Button1, QPalette::ButtonText), QColor(Qt::black));

    EXPECT_EQ(window->ProgressBar1->minimum(), 0);
    EXPECT_EQ(window->ProgressBar1->maximum(), 100);
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_FALSE(window->ProgressBar1->isTextVisible());
}

TEST(FittingFont, MakesTheSansSerifFontsOfLinuxSmallerUntilEveryLabelFits) {
    // "Convert only triangles with range from" is 185 pixels wide in Liberation
    // Sans at 11 pixels and 213 in DejaVu Sans; its label is 176 wide.
    const struct {
        const char* family;
        int pixels;
        int fitting;
    } cases[] = {
        {"Liberation Sans", 11, 10}, {"DejaVu Sans", 11, 9},    {"DejaVu Sans", 9, 9},
        {"DejaVu Sans", 30, 9},      {"Liberation Sans", 7, 7},
    };
    for (const auto& c : cases) {
        // Qt quietly substitutes another family for one that is not installed, and the sizes in
        // the table would not hold for the substitute. QFontInfo names the family really used, so
        // such rows are skipped.
        if (QFontInfo(QFont(c.family)).family() != c.family) continue;
        QFont font(c.family);
        font.setPixelSize(c.pixels);
        EXPECT_EQ(FittingFont(font).pixelSize(), c.fitting) << c.family << " " << c.pixels;
    }
}

TEST_F(MainWindow, LooksTheSameUnderADarkTheme) {
    // The palette belongs to the whole application. It is put back before the checks, so that
    // neither later tests nor a failure here leave the dark one in force.
    const QPalette theme = QApplication::palette();
    const QImage light = MakeWindow()->grab().toImage();
    QPalette dark(QColor(220, 220, 220), QColor(50, 50, 50));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(200, 80, 0));
    QApplication::setPalette(dark);
    const QImage darkImage = MakeWindow()->grab().toImage();
    QApplication::setPalette(theme);

    // The images are compared pixel by pixel, so one control that takes a colour from the theme is
    // enough to fail. The two samples after it rule out windows that are alike but both dark.
    EXPECT_TRUE(light == darkImage);
    // The button face beside "Convert." is light grey, the box behind "0" white.
    EXPECT_GT(qGray(light.pixel(12, 20)), 200);
    // The point lies in the first range box, which covers x 280 to 328 and y 32 to 52, well to the
    // right of its text.
    EXPECT_EQ(light.pixel(320, 42), qRgb(255, 255, 255));
}

TEST_F(MainWindow, EnterPressesTheFocusedButton) {
    const auto window = MakeWindow();
    // Outside a dialog, a QPushButton by default answers the space bar but not Return or Enter, so
    // the window has to provide this itself. The keypad's Enter is a different key code and has
    // its own row.
    const struct {
        QPushButton* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string shown;
    } cases[] = {
        {window->Button1, Qt::Key_Return, Qt::NoModifier, kOpenTitle},
        {window->Button1, Qt::Key_Enter, Qt::KeypadModifier, kOpenTitle},
        {window->Button2, Qt::Key_Return, Qt::NoModifier, "box " + kInfo},
    };
    for (const auto& c : cases) {
        Platform().Reset();
        // Cancelling the open dialog ends a Convert command at once, which leaves a single log
        // entry to compare. The Info row asks for no file.
        Platform().answers = {Cancel()};
        c.button->setFocus();
        QTest::keyClick(c.button, c.key, c.modifiers);
        EXPECT_THAT(Platform().log, ElementsAre(c.shown))
            << c.button->text().toStdString() << " " << c.key;
    }
}

TEST_F(MainWindow, ScreenReadersHearAWindowAndTheNamesOfItsBoxesAndBar) {
    const auto window = MakeWindow();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.get())->role(), QAccessible::Window);
    // The boxes and the bar have no caption of their own to be read out, so they need explicit
    // names; the button is known by its text.
    const struct {
        QWidget* widget;
        const char* name;
    } cases[] = {
        {window->Range1Edt, "Lowest range value"},
        {window->Range2Edt, "Highest range value"},
        {window->ProgressBar1, "Conversion progress"},
        {window->Button1, "Convert."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.widget)->text(QAccessible::Name), c.name);
}

TEST_F(MainWindow, ADroppedModelIsConvertedAsIfChosenInTheOpenDialog) {
    std::filesystem::create_directories(PathOf("models"));
    const std::string model = WriteModel("models/dropped.mod", {0, 0});
    const auto window = MakeWindow();
    window->show();
    // Returns a new object that the caller must free, because the drag and drop events merely
    // point to it.
    const auto mime = [](const QList<QUrl>& urls, const QString& text = {}) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        if (!text.isEmpty()) data->setText(text);
        return data;
    };
    const QUrl modelUrl = QUrl::fromLocalFile(QString::fromStdString(model));
    // Entering the window is judged by whether the data holds local files. Two files or a folder
    // are accepted at this stage, and the count is dealt with after the drop; a web address and
    // plain text are refused at once.
    const struct {
        QMimeData* data;
        bool taken;
    } drags[] = {
        {mime({modelUrl}), true},
        {mime({modelUrl, modelUrl}), true},
        {mime({QUrl::fromLocalFile(QString::fromStdString(PathOf("models")))}), true},
        {mime({QUrl("https://quillex.example/model.mod")}), false},
        {mime({}, "model.mod"), false},
    };
    for (const auto& d : drags) {
        QDragEnterEvent enter({20, 50}, Qt::CopyAction, d.data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), d.taken)
            << d.data->urls().size() << " " << d.data->text().toStdString();
        delete d.data;
    }
    // Only a copy: after a move, the file manager would delete the model.
    const std::unique_ptr<QMimeData> moved(mime({modelUrl}));
    QDragEnterEvent moving({20, 50}, Qt::MoveAction, moved.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &moving);
    EXPECT_FALSE(moving.isAccepted());
    // A file dropped on a range box goes to the window instead of into the box.
    EXPECT_FALSE(window->Range1Edt->acceptDrops());
    EXPECT_FALSE(window->Range2Edt->acceptDrops());

    // The model's range values are both 0, so a lowest value of 1 leaves nothing to convert. The
    // warning in the log then proves that the dropped file went through the command with the
    // current range boxes.
    window->Range1Edt->setText("1");
    // One answer is enough: the dropped file stands in for the open dialog, and the save dialog is
    // the first to ask.
    Platform().answers = {Choose(PathOf("out.obj"))};
    const std::unique_ptr<QMimeData> data(mime({modelUrl}));
    // The point is over the first range box. The source offers both move and copy, and the window
    // has to settle on copy itself.
    QDropEvent drop({300, 40}, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // QTRY_COMPARE keeps the event loop running until the log has grown, so the command need not
    // have finished when the drop event returns.
    QTRY_COMPARE(Platform().log.size(), 2u);
    EXPECT_THAT(Platform().log, ElementsAre(kSaveTitle, kNothing));
    EXPECT_EQ(Platform().requests.at(0).fileName, "dropped.obj");
    EXPECT_EQ(window->FileOpen.fileName, model);
    // Two files are answered with the box that asks for one.
    const std::unique_ptr<QMimeData> two(mime({modelUrl, modelUrl}));
    QDropEvent twoDrop({300, 40}, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &twoDrop);
    QTRY_COMPARE(Platform().log.size(), 3u);
    EXPECT_EQ(Platform().log.back(), kDropOne);
    // Closing is what stores the folders. The dropped file's folder is kept with its closing
    // separator, just like one chosen in the dialog.
    window->close();
    EXPECT_EQ(QSettings("Quillex", "velmora").value("ModDir").toString().toStdString(),
              PathOf("models/"));
}

TEST_F(MainWindow, TabGoesFromConvertToInfoToTheRangeBoxes) {
    const auto window = MakeWindow();
    // The bar stands between the two buttons in the chain, but a progress bar takes no focus by
    // default, so the Tab key passes over it below.
    EXPECT_EQ(window->Button1->nextInFocusChain(), window->ProgressBar1);
    EXPECT_EQ(window->ProgressBar1->nextInFocusChain(), window->Button2);
    EXPECT_EQ(window->Button2->nextInFocusChain(), window->Range1Edt);
    EXPECT_EQ(window->Range1Edt->nextInFocusChain(), window->Range2Edt);

    window->show();
    window->activateWindow();
    // Without an active window focusWidget() is null and the key clicks below would have no
    // target, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), window->Button1);
    // The casts give the list one element type. The last entry is Button1 again, which checks that
    // Tab wraps round from the second range box.
    for (QWidget* next :
         {static_cast<QWidget*>(window->Button2), static_cast<QWidget*>(window->Range1Edt),
          static_cast<QWidget*>(window->Range2Edt), static_cast<QWidget*>(window->Button1)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(MainWindow, ConvertWritesTheFilesChosenInTheDialogs) {
    const auto window = MakeWindow();
    // The numbers are the range values of four triangles. With the boxes at 0 and 100, the
    // triangles at 0 and 100 are converted, as both bounds belong to the range, and those at -5
    // and 150 are left out.
    const std::string model = WriteModel("model.mod", {-5, 0, 100, 150});
    Platform().answers = {Choose(model), Choose(PathOf("out.obj"))};
    Click(window->Button1);

    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, kDone));
    ASSERT_EQ(Platform().requests.size(), 2u);
    const FileDialogRequest& open = Platform().requests[0];
    EXPECT_EQ(open.kind, FileDialogKind::Open);
    EXPECT_EQ(open.filters, (std::vector<FileFilter>{{"Colobot .mod files (*.mod)", "*.mod"},
                                                     {"Colobot text models (*.txt)", "*.txt"},
                                                     {"All files", "*.*"}}));
    EXPECT_EQ(open.filterIndex, 1);
    EXPECT_EQ(open.defaultExt, "");
    EXPECT_EQ(open.options, (DialogOptions{.hideReadOnly = true,
                                           .pathMustExist = true,
                                           .fileMustExist = true,
                                           .enableSizing = true}));
    EXPECT_EQ(open.fileName, "");
    const FileDialogRequest& save = Platform().requests[1];
    EXPECT_EQ(save.kind, FileDialogKind::Save);
    EXPECT_EQ(save.filters, (std::vector<FileFilter>{{"Wavefront .obj files (*.obj)", "*.obj"},
                                                     {"All files", "*.*"}}));
    EXPECT_EQ(save.filterIndex, 1);
    EXPECT_EQ(save.defaultExt, "obj");
    EXPECT_EQ(save.options,
              (DialogOptions{.hideReadOnly = true, .overwritePrompt = true, .enableSizing = true}));
    // The proposal is the model's name with its extension changed and its folder removed.
    EXPECT_EQ(save.fileName, "model.obj");

    EXPECT_EQ(Platform().boxes.back().caption, "velmora");
    EXPECT_EQ(Platform().boxes.back().icon, MessageIcon::Information);
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("out.obj"))), 2);
    // The material file lies beside the obj and is named without its folder, so the pair can be
    // moved together. Lines end in CR and LF on every host.
    EXPECT_NE(ReadFileText(PathOf("out.obj")).find("mtllib out.mtl\r\n"), std::string::npos);
    EXPECT_NE(ReadFileText(PathOf("out.mtl")).find("newmtl m1\r\n"), std::string::npos);
    // Two triangles and their two faces, of twice four.
    EXPECT_EQ(window->ProgressBar1->maximum(), 8);
    EXPECT_EQ(window->ProgressBar1->value(), 4);
}

TEST_F(MainWindow, RangeBoxesChooseTheTriangles) {
    const auto window = MakeWindow();
    const std::string model = WriteModel("model.mod", {-5, 0, 100, 150});
    // Text that is no number gives the same two faces as 0 and 100. "0x10" is such text: read as
    // 16 it would leave one face, the one at 100. Blanks around a number and either case of the
    // exponent letter are accepted. "-1e-50" is too small for a single and becomes zero, and zero
    // equals -0, so the triangle at 0 matches. Reversed bounds match nothing.
    const struct {
        const char* lower;
        const char* upper;
        int faces;  // 0: the warning, and no file
    } cases[] = {
        {"0", "100", 2}, {"abc", "", 2},    {"-10", "200", 4},   {" 1e2 ", "1E2", 1},
        {"100", "0", 0}, {"200", "300", 0}, {"-1e-50", "-0", 1}, {"0x10", "100", 2},
    };
    int run = 0;
    for (const auto& c : cases) {
        Platform().Reset();
        // A fresh name for each run keeps the check that no file exists from meeting the output of
        // an earlier row.
        const std::string obj = PathOf("out" + std::to_string(++run) + ".obj");
        Platform().answers = {Choose(model), Choose(obj)};
        window->Range1Edt->setText(c.lower);
        window->Range2Edt->setText(c.upper);
        Click(window->Button1);
        if (c.faces == 0) {
            // An empty result is found after both dialogs have been answered, and neither the obj
            // nor the mtl file is left behind.
            EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, kNothing))
                << c.lower << " " << c.upper;
            EXPECT_EQ(Platform().boxes.back().icon, MessageIcon::Warning);
            EXPECT_FALSE(std::filesystem::exists(obj));
            EXPECT_FALSE(std::filesystem::exists(ChangeFileExt(obj, ".mtl")));
        } else {
            EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, kDone))
                << c.lower << " " << c.upper;
            EXPECT_EQ(FaceCount(ReadFileText(obj)), c.faces) << c.lower << " " << c.upper;
        }
    }
}

TEST_F(MainWindow, RangeBoxesTakeTheRegionalDecimalSymbolAndFollowItsChanges) {
    // The locale is set before the window is made, so the window starts with the comma as its
    // decimal symbol.
    Platform().locale = QLocale(QLocale::German, QLocale::Germany);
    const auto window = MakeWindow();
    const std::string model = WriteModel("model.mod", {1, 1.5f, 2});
    int run = 0;
    const auto facesFrom = [&](const char* lower) {
        const std::string obj = PathOf("out" + std::to_string(++run) + ".obj");
        Platform().answers = {Choose(model), Choose(obj)};
        window->Range1Edt->setText(lower);
        Click(window->Button1);
        return FaceCount(ReadFileText(obj));
    };
    // Of the values 1, 1.5 and 2, a lowest value of 1.5 keeps two. The text with the wrong symbol
    // does not count as 1.5, and the box falls back to a bound that lets all three through.
    EXPECT_EQ(facesFrom("1,5"), 2);
    EXPECT_EQ(facesFrom("1.5"), 3);

    Platform().locale = QLocale::c();
    // Qt reports a change of region with this event. Once it is delivered the same two texts swap
    // their results, without a new window.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(facesFrom("1,5"), 3);
    EXPECT_EQ(facesFrom("1.5"), 2);
}

TEST_F(MainWindow, RangeBeyondASingleIsAnOverflowBeforeAnyDialog) {
    const auto window = MakeWindow();
    // The largest single is about 3.4e38, so 1e39 still fits in a double but not in a single,
    // while -1e500 is beyond a double too. The rows also cover both boxes and both signs.
    for (const auto& [lower, upper] : {std::pair{"1e39", "100"}, std::pair{"0", "-1e500"}}) {
        Platform().Reset();
        window->Range1Edt->setText(lower);
        window->Range2Edt->setText(upper);
        Click(window->Button1);
        // The error is the sole entry in the log, which shows that the boxes are read before the
        // open dialog appears.
        EXPECT_THAT(Platform().log, ElementsAre("error Floating point overflow."))
            << lower << " " << upper;
        EXPECT_EQ(Platform().boxes.back().caption, kTitle);
    }

    // The program goes on.
    Platform().Reset();
    // The last row left "0" in the first box, so the second alone needs a usable value again.
    window->Range2Edt->setText("100");
    Platform().answers = {Choose(WriteModel("model.mod", {0})), Choose(PathOf("out.obj"))};
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, kDone));
}

TEST_F(MainWindow, ReadsTextModelsAndNamesTheLineOfABrokenOne) {
    const auto window = MakeWindow();
    // The range value a triangle has by default lies within 0 to 100; the third is moved out of
    // the range.
    std::vector<TriangleSpec> triangles(3);
    triangles[2].rangeValue = 150;
    WriteFileText(PathOf("ant.txt"), TextModel(1, triangles, "\r\n"));
    Platform().answers = {Choose(PathOf("ant.txt")), Choose(PathOf("out.obj"))};
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, kDone));
    // Two triangles in range, of three announced.
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("out.obj"))), 2);
    EXPECT_EQ(window->ProgressBar1->maximum(), 6);

    const std::string broken = TextModel(3, triangles);
    WriteFileText(PathOf("broken.txt"), broken.substr(0, broken.find("tex1")));
    Platform().Reset();
    Platform().answers = {Choose(PathOf("broken.txt")), Choose(PathOf("broken.obj"))};
    Click(window->Button1);
    EXPECT_THAT(Platform().log,
                ElementsAre(kOpenTitle, kSaveTitle,
                            "error Line 23: \"tex1\" expected, but the file ends."));
    // The broken model has a good start, yet no partial obj remains.
    EXPECT_FALSE(std::filesystem::exists(PathOf("broken.obj")));
}

TEST_F(MainWindow, ConversionFailuresEndInTheErrorBox) {
    const auto window = MakeWindow();
    // The image announces 0x40000000 triangles but holds none. The bar needs twice that number,
    // 2^31, which is one more than the largest 32-bit int.
    WriteFileBytes(PathOf("huge.mod"), ModelImage(0x40000000u, {}));
    const struct {
        std::string model;
        const char* error;
    } cases[] = {
        {PathOf("missing.mod"), "error File not found."},
        {PathOf("huge.mod"), "error TProgressBar property out of range."},
    };
    for (const auto& c : cases) {
        Platform().Reset();
        Platform().answers = {Choose(c.model), Choose(PathOf("out.obj"))};
        Click(window->Button1);
        EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, c.error));
        // Errors carry the program's file name as their caption, unlike the box of a finished
        // conversion, whose caption is fixed.
        EXPECT_EQ(Platform().boxes.back().caption, kTitle);
        EXPECT_FALSE(std::filesystem::exists(PathOf("out.obj")));
    }
}

TEST_F(MainWindow, CancellingADialogEndsTheCommandQuietly) {
    const auto window = MakeWindow();
    const std::string model = WriteModel("model.mod", {0});
    // A finished conversion leaves the bar full; Convert empties it first.
    Platform().answers = {Choose(model), Choose(PathOf("first.obj"))};
    Click(window->Button1);
    // One triangle takes two steps, one for the triangle and one for its face. This must hold, or
    // the check for 0 below would prove nothing.
    ASSERT_EQ(window->ProgressBar1->value(), 2);

    Platform().Reset();
    Platform().answers = {Cancel()};
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle));
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    // Cancelling does not forget the model chosen by the command before.
    EXPECT_EQ(window->FileOpen.fileName, model);

    Platform().Reset();
    Platform().answers = {Choose(model), Cancel()};
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle));
    // The proposed name is put into the save dialog before it opens and stays there after the
    // cancel, still without a folder.
    EXPECT_EQ(window->FileSave.fileName, "model.obj");
    EXPECT_FALSE(std::filesystem::exists(PathOf("model.obj")));
}

TEST_F(MainWindow, ANameThatTheExtensionMakesAnExistingObjIsConfirmedBeforeItIsReplaced) {
    const auto window = MakeWindow();
    const std::string model = WriteModel("model.mod", {0});
    WriteFileBytes(PathOf("old.obj"), {'x'});
    const std::string question = "question old.obj already exists.\rDo you want to replace it?";
    // No goes back to the dialog, which offers the name as typed.
    Platform().answers = {Choose(model), Choose(PathOf("old")), Cancel()};
    Platform().replies = {false};
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, question, kSaveTitle));
    EXPECT_EQ(Platform().requests.at(2).fileName, PathOf("old"));
    // The file still holds its first content, so nothing was written before the question was
    // answered.
    EXPECT_EQ(ReadFileText(PathOf("old.obj")), "x");

    Platform().Reset();
    Platform().answers = {Choose(model), Choose(PathOf("old"))};
    Platform().replies = {true};
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, question, kDone));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("old.obj"))), 1);
}

TEST_F(MainWindow, NamesWithoutExtensionGetTheirObjAndMtlExtensions) {
    const auto window = MakeWindow();
    const std::string model = WriteModel("model", {0});
    Platform().answers = {Choose(model), Choose(PathOf("out"))};
    Click(window->Button1);
    // A model without an extension gains ".obj" in the proposal, since there is nothing to
    // replace.
    EXPECT_EQ(Platform().requests.at(1).fileName, "model.obj");
    EXPECT_EQ(window->FileSave.fileName, PathOf("out.obj"));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("out.obj"))), 1);
    // The mtl name follows from the completed obj name, not from the text as typed.
    EXPECT_TRUE(std::filesystem::exists(PathOf("out.mtl")));
}

TEST_F(MainWindow, OpenDialogKeepsTheLastModelAndTypeBetweenCommands) {
    const auto window = MakeWindow();
    const std::string model = WriteModel("model.MOD", {0});
    // Four answers serve two commands: open and save for the first, then open and a cancelled save
    // for the second. The requests are numbered the same way, 0 to 3.
    Platform().answers = {Choose(model, 2), Choose(PathOf("out.obj"), 2), Choose(model), Cancel()};
    Click(window->Button1);
    Click(window->Button1);
    const FileDialogRequest& secondOpen = Platform().requests.at(2);
    EXPECT_EQ(secondOpen.fileName, model);
    EXPECT_EQ(secondOpen.filterIndex, 2);
    const FileDialogRequest& secondSave = Platform().requests.at(3);
    // The proposal is made anew from the model, so the "out.obj" of the first command does not
    // come back, while the chosen filter does. The extension is replaced in capitals as well.
    EXPECT_EQ(secondSave.fileName, "model.obj");
    EXPECT_EQ(secondSave.filterIndex, 2);
    // The folder used by the first save is not handed on as a starting folder within the same
    // session.
    EXPECT_EQ(secondSave.startingFolder, "");
}

TEST_F(MainWindow, InfoShowsTheDescriptionAndCredit) {
    const auto window = MakeWindow();
    Click(window->Button2);
    ASSERT_EQ(Platform().boxes.size(), 1u);
    EXPECT_EQ(Platform().boxes[0].text, kInfo);
    EXPECT_EQ(Platform().boxes[0].caption, "velmora");
    EXPECT_EQ(Platform().boxes[0].icon, MessageIcon::Information);
}

// A negative maximum never reaches the bar: the conversion refuses it (the
// huge model of the error box's test).
TEST_F(MainWindow, ProgressBarWrapsPastItsEnd) {
    const auto window = MakeWindow();
    // With a maximum of 2, two steps fill the bar and the third starts again at 0 instead of
    // stopping at the end.
    window->SetMaximum(2);
    window->Step();
    window->Step();
    window->ProcessMessages();
    EXPECT_EQ(window->ProgressBar1->value(), 2);
    window->Step();
    window->ProcessMessages();
    EXPECT_EQ(window->ProgressBar1->value(), 0);

    // A maximum of 0 is an empty bar, not a busy one.
    window->SetMaximum(0);
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    // QProgressBar shows its busy animation when minimum and maximum are both 0, so the maximum
    // has to stay above the minimum.
    EXPECT_GT(window->ProgressBar1->maximum(), window->ProgressBar1->minimum());
}

TEST_F(MainWindow, ConvertDuringARunIsACompleteCommandOfItsOwn) {
    const auto window = MakeWindow();
    const std::string model = WriteModel("model.mod", {10, 20, 30, 40, 50, 60});
    // The answers are used in the order of the dialogs: the outer command has finished with both
    // of its own before the inner one starts.
    Platform().answers = {Choose(model), Choose(PathOf("outer.obj")), Choose(model),
                          Choose(PathOf("inner.obj"))};
    std::vector<std::pair<bool, bool>> filesAtBoxes;  // inner, outer
    Platform().whileBoxOpen = [&] {
        filesAtBoxes.emplace_back(std::filesystem::exists(PathOf("inner.obj")),
                                  std::filesystem::exists(PathOf("outer.obj")));
    };
    // The timer fires when events are next let through, which the log places after the outer
    // dialogs and before the outer result.
    QTimer::singleShot(0, window.get(), [&] {
        // The outer run has already read its range, so it keeps all 6 triangles, while the inner
        // one takes just those at 50 and 60.
        window->Range1Edt->setText("45");
        Click(window->Button1);
    });
    Click(window->Button1);

    EXPECT_THAT(Platform().log,
                ElementsAre(kOpenTitle, kSaveTitle, kOpenTitle, kSaveTitle, kDone, kDone));
    // The inner command finishes first, and at its box the outer file does not exist yet: an obj
    // appears when its conversion ends, not while it runs.
    EXPECT_THAT(filesAtBoxes, ElementsAre(std::pair{true, false}, std::pair{true, true}));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("inner.obj"))), 2);
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("outer.obj"))), 6);
}

TEST_F(MainWindow, InfoOpensDuringARun) {
    const auto window = MakeWindow();
    Platform().answers = {Choose(WriteModel("model.mod", {0, 0, 0})), Choose(PathOf("out.obj"))};
    // The click arrives in the middle of the conversion. The info box opens and closes before the
    // result is shown, and the conversion still writes all three faces.
    QTimer::singleShot(0, window.get(), [&] { Click(window->Button2); });
    Click(window->Button1);
    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, "box " + kInfo, kDone));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("out.obj"))), 3);
}

TEST_F(MainWindow, ClosingDuringARunWritesTheFoldersAndEndsAfterTheOutcome) {
    std::filesystem::create_directories(PathOf("models"));
    std::filesystem::create_directories(PathOf("objs"));
    const auto window = MakeWindow();
    window->show();
    Platform().answers = {Choose(WriteModel("models/model.mod", {0, 0, 0})),
                          Choose(PathOf("objs/out.obj"))};
    bool visibleAtOutcome = false;
    QString modDirAtOutcome, objDirAtOutcome;
    // These values are taken while the result box is open, because that is the moment in question:
    // the window must still be there and the folders already stored.
    Platform().whileBoxOpen = [&] {
        visibleAtOutcome = window->isVisible();
        const QSettings settings("Quillex", "velmora");
        modDirAtOutcome = settings.value("ModDir").toString();
        objDirAtOutcome = settings.value("ObjDir").toString();
    };
    // A close request during the run is noted and does not break it off. The log shows "terminate"
    // ahead of the result, yet the file comes out complete with its three faces.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    Click(window->Button1);

    EXPECT_THAT(Platform().log, ElementsAre(kOpenTitle, kSaveTitle, "terminate", kDone));
    EXPECT_TRUE(visibleAtOutcome);
    EXPECT_EQ(modDirAtOutcome.toStdString(), PathOf("models/"));
    EXPECT_EQ(objDirAtOutcome.toStdString(), PathOf("objs/"));
    EXPECT_EQ(FaceCount(ReadFileText(PathOf("objs/out.obj"))), 3);
}

TEST_F(MainWindow, ClosingWhenIdleClosesTheWindowAndEndsTheProgram) {
    const auto window = MakeWindow();
    window->show();
    // With no conversion to wait for, the window disappears at once, and closing it also ends the
    // program.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_THAT(Platform().log, ElementsAre("terminate"));
}
