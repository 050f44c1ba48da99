#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "expected_text.h"
#include "main_window.h"
#include "model_image.h"
#include "scripted_platform.h"

// Each test gets an empty folder for its files and its own settings store,
// and a fresh script.
class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = FreshTempFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString config = QString::fromStdString((folder_ / "config").string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        Platform().Reset();
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A window that handles events at every progress point, so that a test
    // can act in the middle of a small conversion.
    std::unique_ptr<TForm1> MakeWindow() {
        auto window = std::make_unique<TForm1>(Platform());
        window->SetEventInterval(std::chrono::microseconds(0));
        return window;
    }

    // Path of name in the test's folder, as text.
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    std::string Folder() const { return folder_.string() + "/"; }

    std::filesystem::path SettingsFile() const {
        return folder_ / "config" / "Quillex" / "velmora.conf";
    }

    void WriteSettings(const std::string& text) const {
        std::filesystem::create_directories(SettingsFile().parent_path());
        WriteFileBytes(SettingsFile(), std::vector<unsigned char>(text.begin(), text.end()));
    }

    // A model whose triangles have these range values, written under name.
    std::string WriteModel(const std::string& name, const std::vector<float>& rangeValues) const {
        std::vector<TriangleSpec> records(rangeValues.size());
        for (std::size_t i = 0; i < rangeValues.size(); ++i) records[i].rangeValue = rangeValues[i];
        WriteFileBytes(folder_ / name, ModelImage(records));
        return PathOf(name);
    }

private:
    std::filesystem::path folder_;
};
