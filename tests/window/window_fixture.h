#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "error_box.h"
#include "model_image.h"
#include "scripted_desktop.h"
#include "window_logic.h"

// The window's logic with its controls played by the test: the range boxes'
// texts, the bar as last shown, and what the user does the next time the
// window handles its events.
class ScriptedWindow : public WindowLogic {
public:
    explicit ScriptedWindow(ScriptedDesktop& desktop) : WindowLogic(desktop) {
        // Events at every progress point, so that a test can act in the
        // middle of a small conversion.
        SetEventInterval(std::chrono::microseconds(0));
        Created();
    }

    std::string lowerText = "0", upperText = "100";
    std::int32_t barMaximum = 100, barPosition = 0;
    std::function<void()> nextEvents;  // runs once, at the next handling of events

    // A click on a button: its handler, with failures in the error box.
    void Click(void (WindowLogic::*handler)()) {
        CallHandler(platform_, [&] { (this->*handler)(); });
    }

protected:
    std::string RangeText(RangeBox box) override {
        return box == RangeBox::Lower ? lowerText : upperText;
    }
    void ShowProgress(std::int32_t maximum, std::int32_t position) override {
        barMaximum = maximum;
        barPosition = position;
    }
    void HandleEvents() override {
        if (auto events = std::exchange(nextEvents, nullptr)) events();
    }
};

// Each test gets an empty folder for its files and a fresh script.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = FreshTempFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Path of name in the test's folder, in the host's form.
    std::string PathOf(const std::string& name) const {
        return (folder_ / std::filesystem::path(name).make_preferred()).string();
    }

    // A model whose triangles have these range values, written under name.
    std::string WriteModel(const std::string& name, const std::vector<float>& rangeValues) const {
        std::vector<TriangleSpec> records(rangeValues.size());
        for (std::size_t i = 0; i < rangeValues.size(); ++i) records[i].rangeValue = rangeValues[i];
        WriteFileBytes(PathOf(name), ModelImage(records));
        return PathOf(name);
    }

    ScriptedDesktop desktop;

private:
    std::filesystem::path folder_;
};
