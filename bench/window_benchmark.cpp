// Converts a synthetic model of a million triangles through the window, with
// the dialogs answered by a script on Qt's offscreen platform, and compares
// the time with the core's own conversion of the same model. Also reports the
// longest time the window went without handling its events during a run,
// seen as the gaps between the ticks of a 1 ms timer.
//
// On a machine shared with other work, wall-clock times vary from run to run;
// the fastest run of each kind is the one least disturbed, and processor time
// (all threads) is what each kind of run costs whatever else runs.
//
// Usage: window_benchmark [triangles] [folder]

#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "convert_model.h"
#include "main_window.h"
#include "model_generator.h"
#include "qt_settings_key.h"
#include "shell_application.h"
#include "timing.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRepetitions = 9;

// Answers the open dialog with the model and the save dialog with the OBJ;
// every box is closed at once.
class ScriptedUser : public DesktopPlatform {
public:
    ScriptedUser(std::string model, std::string obj)
        : model_(std::move(model)), obj_(std::move(obj)) {}

    std::optional<FileDialogChoice> ChooseFile(const FileDialogRequest& request) override {
        return FileDialogChoice{request.kind == FileDialogKind::Open ? model_ : obj_, 1};
    }
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
        lastBox = text;
    }
    void ShowError(const std::string& text, const std::string&) override { lastBox = text; }
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    std::string RegionalDecimalSymbol() override { return "."; }
    std::unique_ptr<SettingsKey> OpenSettings() override {
        return std::make_unique<QtSettingsKey>();
    }
    bool FileExists(const std::string& path) override { return fs::exists(path); }
    std::string ProgramPath() override { return "window_benchmark"; }
    std::string LowerCase(std::string_view text) override { return std::string(text); }
    void Terminate() override {}

    std::string lastBox;

private:
    std::string model_, obj_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto triangles =
        static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000);
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-window-bench";
    fs::create_directories(folder);
    const fs::path model = folder / "big.mod", obj = folder / "big.obj", mtl = folder / "big.mtl";
    WriteSyntheticModel(model.string(), triangles, 1);

    ScriptedUser user(model.string(), obj.string());
    ShellApplication application(argc, argv, user);
    // The window never reads or writes the user's settings here: FormClose is
    // not run, and FormCreate finds nothing in an empty settings folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((folder / "config").string()));
    TForm1 window(user);
    window.show();

    // Every tick of the timer is one moment at which the window handled its events.
    std::vector<Clock::time_point> ticks;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
    ticker.start(1);

    // The two kinds of run take turns, so that both see the same load on the machine.
    SilentProgress progress;
    Series core, throughWindow;
    double longestGap = 0;
    int gaps = 0, gapsOver50 = 0;
    const auto runCore = [&] {
        core.Time([&] { ConvertModel(model, obj, mtl, 0, 100, progress); });
    };
    const auto runWindow = [&] {
        ticks.assign(1, Clock::now());
        throughWindow.Time([&] { window.Button1Click(); });
        ticks.push_back(Clock::now());
        for (std::size_t t = 1; t < ticks.size(); ++t) {
            const double gap = std::chrono::duration<double>(ticks[t] - ticks[t - 1]).count();
            longestGap = std::max(longestGap, gap);
            gapsOver50 += gap > 0.050;
            ++gaps;
        }
    };
    for (int i = 0; i < kRepetitions; ++i) {
        // Which kind goes first changes every time; both write fresh files,
        // since replacing a file by rename makes some file systems write it
        // out at once, which is not the run's own work.
        for (int turn = 0; turn < 2; ++turn) {
            fs::remove(obj);
            fs::remove(mtl);
            (turn == i % 2) ? runCore() : runWindow();
        }
    }
    ticker.stop();

    std::printf("triangles            %u\n", triangles);
    std::printf("outcome              %s\n", user.lastBox.c_str());
    std::printf("                     fastest   median    (of %d runs each)\n", kRepetitions);
    std::printf("core, wall           %.3f s   %.3f s\n", Fastest(core.wall), Median(core.wall));
    std::printf("window, wall         %.3f s   %.3f s\n", Fastest(throughWindow.wall),
                Median(throughWindow.wall));
    std::printf("core, processor      %.3f s   %.3f s\n", Fastest(core.processor),
                Median(core.processor));
    std::printf("window, processor    %.3f s   %.3f s\n", Fastest(throughWindow.processor),
                Median(throughWindow.processor));
    std::printf("ratio, wall          %.3f     %.3f     (target at most 1.15)\n",
                Fastest(throughWindow.wall) / Fastest(core.wall),
                Median(throughWindow.wall) / Median(core.wall));
    std::printf("ratio, processor     %.3f     %.3f\n",
                Fastest(throughWindow.processor) / Fastest(core.processor),
                Median(throughWindow.processor) / Median(core.processor));
    std::printf("longest event gap    %.1f ms over all runs (target at most 50 ms)\n",
                longestGap * 1000);
    std::printf("gaps over 50 ms      %d of %d\n", gapsOver50, gaps);
    fs::remove_all(folder);
    return 0;
}
