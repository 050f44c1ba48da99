#include "progress_display.h"

#include <algorithm>
#include <ostream>

#include "number_text.h"

namespace {

// Work that ends sooner shows no bar at all.
constexpr std::chrono::milliseconds kFirstDrawDelay{500};
constexpr std::chrono::milliseconds kRedrawInterval{100};
// Reading the clock at every step would cost more than the step.
constexpr int kStepsPerClockCheck = 4096;
constexpr std::size_t kBarWidth = 24;

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream* terminal, std::size_t modelCount, Clock clock)
    : terminal_(terminal), modelCount_(modelCount), clock_(std::move(clock)), start_(clock_()) {}

void ProgressDisplay::StartModel(std::size_t index) {
    modelIndex_ = index;
    maximum_ = 0;
    steps_ = 0;
    if (terminal_) DrawWhenDue();
}

void ProgressDisplay::SetMaximum(std::int32_t maximum) { maximum_ = maximum; }

void ProgressDisplay::Step() { ++steps_; }

void ProgressDisplay::ProcessMessages() {
    if (!terminal_ || --stepsUntilCheck_ > 0) return;
    stepsUntilCheck_ = kStepsPerClockCheck;
    DrawWhenDue();
}

void ProgressDisplay::Clear() {
    if (drawnWidth_ == 0) return;
    std::string blank(drawnWidth_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    *terminal_ << blank << std::flush;
    drawnWidth_ = 0;
}

void ProgressDisplay::DrawWhenDue() {
    const auto now = clock_();
    if (now - start_ < kFirstDrawDelay) return;
    if (drawnWidth_ > 0 && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw();
}

void ProgressDisplay::Draw() {
    // Every converted triangle is two steps: its vertices, then its face.
    const double modelPart = maximum_ > 0 ? std::min(1.0, double(steps_) / double(maximum_)) : 0.0;
    const double done = (double(modelIndex_) + modelPart) / double(std::max<std::size_t>(modelCount_, 1));
    const auto filled = static_cast<std::size_t>(done * double(kBarWidth));

    std::string line;
    line.reserve(80);
    line.append("[").append(filled, '#').append(kBarWidth - filled, '.').append("] ");
    line.append(IntegerText(static_cast<std::int64_t>(done * 100))).append("%  model ");
    line.append(IntegerText(static_cast<std::int64_t>(modelIndex_ + 1))).append("/");
    line.append(IntegerText(static_cast<std::int64_t>(modelCount_))).append("  triangles ");
    line.append(IntegerText(steps_ / 2)).append("/").append(IntegerText(maximum_ / 2));
    const std::size_t width = line.size();
    if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');
    *terminal_ << '\r' << line << std::flush;
    drawnWidth_ = width;
}
