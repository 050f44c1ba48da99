#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "convert_model.h"

// Progress of a batch: counts what the conversions report and, when given a
// terminal and once the work has lasted a while, keeps a one-line bar on it:
// the share of the batch done (a model's triangles converted and faces
// written, of twice its header's count), models done of all, and the current
// model's triangles converted of its header's count.
class ProgressDisplay : public ConversionProgress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // terminal null: nothing is ever drawn.
    ProgressDisplay(std::ostream* terminal, std::size_t modelCount,
                    Clock clock = std::chrono::steady_clock::now);

    // index counts from 0.
    void StartModel(std::size_t index);
    void SetMaximum(std::int32_t maximum) override;
    void Step() override;
    void FaceStep() override;
    void ProcessMessages() override;
    void ProcessMessagesWhileSaving() override;
    // Takes the bar off the terminal so that a message can be printed.
    void Clear();
    // Ends the batch: a bar that was shown is drawn once more, at 100 %, and
    // left on the terminal, its line ended.
    void Finish();

private:
    void DrawWhenDue();
    void Draw(bool finished);

    std::ostream* terminal_;
    std::size_t modelCount_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    std::size_t modelIndex_ = 0;
    std::int64_t triangleCount_ = 0;
    std::int64_t triangles_ = 0, faces_ = 0;
    int stepsUntilCheck_ = 0;
    std::size_t drawnWidth_ = 0;  // of the bar on the terminal now
    bool shown_ = false;
};
