#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "conversion_progress.h"

// Progress that records what the conversion reported, and runs the given
// actions at its chances to handle messages.
struct RecordingProgress : ConversionProgress {
    std::int32_t maximum = -1;           // the last one set; -1 until set
    std::vector<std::int32_t> maximums;  // every one set, in order
    int steps = 0;
    int messageChances = 0;
    std::function<void()> onMessages;
    std::function<void()> onSaving;

    void SetMaximum(std::int32_t value) override {
        maximum = value;
        maximums.push_back(value);
    }
    void Step() override { ++steps; }
    void ProcessMessages() override {
        ++messageChances;
        if (onMessages) onMessages();
    }
    void ProcessMessagesWhileSaving() override {
        if (onSaving) onSaving();
    }
};
