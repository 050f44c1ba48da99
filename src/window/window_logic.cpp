/*
 * Turns button clicks, dropped files and the close into conversions, and keeps the window alive
 * while one runs. The Convert button and an accepted drop both end in Convert, which reads the
 * range boxes, settles the two paths through the shared dialogs and hands itself to ConvertModel
 * as the receiver of progress. The converter's calls return through SetMaximum, Step and the
 * ProcessMessages pair, where window events are handled, so a second Convert can start inside the
 * first and share its dialogs and bar. Until Created has run, the range boxes are read with "." as
 * the decimal symbol.
 */
#include "window_logic.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "convert_model.h"
#include "error_box.h"
#include "file_names.h"
#include "range_box.h"

namespace {

const char* const kBoxCaption = "velmora";
const std::string kInfoText =
    "velmora  --  Colobot 3D model file (.mod) to Wavefront .obj file converter\r\r\r"
    "You can watch and render .obj files using 3D editors like Blender\r\r"
    "If you want to have textured models, please unpack colobot1.dat\r"
    "to \"textures\" directory in .obj save folder.\r\r\r"
    "Made by Quillex\rHome page: https://quillex.example/velmora";
const char* const kNothingConverted =
    "No triangles match range conditions. File will not be saved.";
const char* const kConvertingDone = "Converting done.";
const char* const kDropOneModel =
    "Drop one model file on the window to convert it.\rSeveral files or a folder are not taken.";

const char* const kModDir = "ModDir";
const char* const kObjDir = "ObjDir";

constexpr float kLowerDefault = 0;
constexpr float kUpperDefault = 100;

// Between two readings of the clock while a conversion runs; each progress
// point takes well under a microsecond.
constexpr unsigned kCallsPerClockRead = 16;

// Runs its action when the scope is left, also by an exception.
template <typename Action>
class AtScopeExit {
public:
    explicit AtScopeExit(Action action) : action_(std::move(action)) {}
    ~AtScopeExit() { action_(); }
    // A copy would run the action a second time; in Convert that would lower the count of running
    // conversions twice.
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

private:
    Action action_;
};

}  // namespace

WindowLogic::WindowLogic(DesktopPlatform& platform)
    : FileOpen(platform), FileSave(platform), platform_(platform) {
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
}

void WindowLogic::Created() {
    RegionalSettingsChanged();
    CallHandler(platform_, [this] { FormCreate(); });
}

void WindowLogic::FormCreate() {
    const std::unique_ptr<SettingsKey> key = platform_.OpenSettings();
    if (!key->Exists()) return;
    FileOpen.initialDir = key->ReadString(kModDir);
    SavedObjDir = key->ReadString(kObjDir);
}

void WindowLogic::FormClose() {
    const std::unique_ptr<SettingsKey> key = platform_.OpenSettings();
    key->WriteString(kModDir, ExtractFilePath(FileOpen.fileName));
    key->WriteString(kObjDir, ExtractFilePath(FileSave.fileName));
}

void WindowLogic::Button1Click() { Convert(nullptr); }

void WindowLogic::FilesDropped(const std::vector<std::string>& paths) {
    // Several conversions from one drop would be a row of save dialogs that
    // only cancelling each one ends; a folder may hold anything.
    if (paths.size() == 1 && !platform_.IsFolder(paths.front()))
        Convert(&paths.front());
    else
        platform_.ShowMessage(kDropOneModel, kBoxCaption, MessageIcon::Warning);
}

void WindowLogic::Convert(const std::string* droppedModel) {
    // Both bounds are fixed before the dialogs open, so text typed into the boxes later counts
    // only for the next Convert.
    const float lowerBound = ReadRangeBox(RangeBox::Lower, kLowerDefault);
    const float upperBound = ReadRangeBox(RangeBox::Upper, kUpperDefault);
    progressPosition_ = 0;
    ShowProgressNow();

    if (droppedModel != nullptr)
        FileOpen.fileName = *droppedModel;
    else if (!FileOpen.Execute())
        return;
    FileSave.initialDir = SavedObjDir;
    FileSave.fileName = ChangeFileExt(ExtractFileName(FileOpen.fileName), ".obj");
    if (!FileSave.Execute()) return;
    // Copied, since a Convert started from an event during this one sets FileSave.fileName anew.
    const std::string objPath = FileSave.fileName;
    const std::string mtlPath = ChangeFileExt(objPath, ".mtl");

    // From here until its outcome box is closed, the command counts as running.
    ++runningConversions_;
    // Lowers the count on a normal return and when an exception such as SessionEnded passes
    // through. A count left above zero would make CloseRequested answer false from then on.
    const AtScopeExit ended([this] {
        --runningConversions_;
        ShowProgressNow();
    });
    const std::uint32_t converted =
        ConvertModel(FileOpen.fileName, objPath, mtlPath, lowerBound, upperBound, *this);
    // Steps taken since events were last handled are not yet on the bar.
    ShowProgressNow();
    if (converted == 0)
        platform_.ShowMessage(kNothingConverted, kBoxCaption, MessageIcon::Warning);
    else
        platform_.ShowMessage(kConvertingDone, kBoxCaption, MessageIcon::Information);
}

void WindowLogic::Button2Click() {
    platform_.ShowMessage(kInfoText, kBoxCaption, MessageIcon::Information);
}

bool WindowLogic::CloseRequested() {
    // Our choice where the folders cannot be written: say so, and close all the same.
    CallHandler(platform_, [this] { FormClose(); });
    platform_.Terminate();
    // During a conversion the answer is false although Terminate has been called: the Windows
    // platform only sets a flag there, for the main loop to see once the conversion has returned.
    return runningConversions_ == 0;
}

void WindowLogic::EndSession() { sessionEnded_ = true; }

void WindowLogic::RegionalSettingsChanged() {
    decimalSymbol_ = RangeDecimalSymbol(platform_.RegionalDecimalSymbol());
}

void WindowLogic::SetMaximum(std::int32_t maximum) {
    progressMaximum_ = maximum;
    // A lowered maximum takes the position with it: at 40 with a new maximum of 10, the bar stands
    // at 10.
    progressPosition_ = std::min(progressPosition_, maximum);
    ShowProgressNow();
}

void WindowLogic::Step() {
    // Past its maximum the bar starts again from its minimum, as a stepped
    // progress control does.
    progressPosition_ = progressPosition_ < progressMaximum_ ? progressPosition_ + 1 : 0;
}

void WindowLogic::ProcessMessages() {
    // With an interval set, 15 calls return at once and the 16th looks at the clock. An interval
    // of 0 skips the count, so each call handles events.
    if (eventInterval_.count() > 0 && ++callsSinceClock_ < kCallsPerClockRead) return;
    callsSinceClock_ = 0;
    HandleEventsWhenDue();
}

void WindowLogic::ProcessMessagesWhileSaving() { HandleEventsWhenDue(); }

float WindowLogic::ReadRangeBox(RangeBox box, float defaultValue) {
    return RangeBoxValue(RangeText(box), decimalSymbol_, defaultValue);
}

void WindowLogic::HandleEventsWhenDue() {
    if (eventInterval_.count() > 0 &&
        std::chrono::steady_clock::now() - lastEvents_ < eventInterval_)
        return;
    ShowProgressNow();
    HandleEvents();
    // Read again after the events, so time spent in them, say in a nested conversion, does not
    // count towards the interval.
    lastEvents_ = std::chrono::steady_clock::now();
    // Checked after the events because EndSession, which may be called from one of them, only sets
    // the flag.
    if (sessionEnded_) throw SessionEnded();
}
