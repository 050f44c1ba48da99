// Runs the real velmora-cli.exe and ends it while it saves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "cli_program_windows.h"
#include "model_generator.h"
#include "model_image.h"

namespace fs = std::filesystem;
using testing::IsEmpty;

namespace {

// True when folder holds a temporary file of at least minimumSize bytes.
bool HasTemporaryFile(const fs::path& folder, std::uintmax_t minimumSize = 0) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.path().filename().string().starts_with(".velmora-")) continue;
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(entry.path(), sizeError);
        if (!sizeError && size >= minimumSize) return true;
    }
    return false;
}

// Starts the program in folder, ends it once its output has reached a
// temporary file in out, and waits for its end; false when it ended first.
bool KillWhileSaving(const fs::path& folder, const fs::path& out) {
    const fs::path program = CliProgram();
    std::wstring commandLine = L"\"" + program.wstring() + L"\" -q -d out big.mod";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process))
        return false;
    bool caught = false;
    while (!caught && ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        caught = HasTemporaryFile(out, 1);
        if (caught) ::TerminateProcess(process.hProcess, 1);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return caught;
}

}  // namespace

TEST(CliSavingWindowsTest, AKilledRunLeavesNothing) {
    const fs::path folder = FreshTempFolder("cli-saving"), out = folder / "out";
    // Large enough that saving takes a while.
    WriteSyntheticModel((folder / "big.mod").string(), 200000, 1);

    // A few tries, for the rare start that Wine loses; each in an empty folder.
    bool caught = false;
    for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
        fs::remove_all(out);
        fs::create_directory(out);
        caught = KillWhileSaving(folder, out);
    }
    EXPECT_TRUE(caught);
    // The system removes the file as it closes the ended process's handles,
    // which may come a moment after the end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (HasTemporaryFile(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_THAT(FolderNames(out), IsEmpty());
    fs::remove_all(folder);
}
