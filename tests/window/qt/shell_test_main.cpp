#include <gmock/gmock.h>

#include <QtGlobal>
#include <filesystem>

#include "model_image.h"
#include "scripted_platform.h"
#include "shell_application.h"

namespace {
ScriptedPlatform* platform = nullptr;
}

ScriptedPlatform& Platform() { return *platform; }

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    // No display, and no look at the real user's home or settings.
    const std::filesystem::path home = FreshTempFolder("home");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.string().c_str());
    qputenv("XDG_CONFIG_HOME", (home / "config").string().c_str());
    qputenv("XDG_RUNTIME_DIR", (home / "runtime").string().c_str());
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

    ScriptedPlatform scripted;
    platform = &scripted;
    // Qt's own options on the command line, which the program must not follow.
    char reverse[] = "-reverse", style[] = "-style", windows[] = "windows";
    char* withQtOptions[] = {argv[0], reverse, style, windows, nullptr};
    ShellApplication application(4, withQtOptions, scripted);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home);
    return result;
}
