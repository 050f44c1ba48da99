/*
 * Counts the steps that a conversion reports and turns them into a one-line bar, redrawn in place
 * after a carriage return. The counting calls just change integers; StartModel and the two message
 * calls lead to DrawWhenDue, which applies the time limits before Draw. drawnWidth_ tells what is
 * on the terminal now and shown_ whether a bar was ever drawn, so Clear and Finish do nothing for
 * a batch that ended before its first draw.
 */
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
// A model shows at most this share done until its files are in place.
constexpr double kModelShareBeforeSaved = 0.99;

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream* terminal, std::size_t modelCount, Clock clock)
    : terminal_(terminal), modelCount_(modelCount), clock_(std::move(clock)), start_(clock_()) {}

void ProgressDisplay::StartModel(std::size_t index) {
    modelIndex_ = index;
    triangleCount_ = 0;
    triangles_ = faces_ = 0;
    if (terminal_) DrawWhenDue();
}

void ProgressDisplay::SetMaximum(std::int32_t maximum) {
    // The maximum is twice the header's triangle count.
    triangleCount_ = maximum / 2;
}

void ProgressDisplay::Step() { ++triangles_; }

void ProgressDisplay::FaceStep() { ++faces_; }

void ProgressDisplay::ProcessMessages() {
    // The counter starts at 0, so the first call looks at the clock at once and after that every
    // 4096th call does.
    if (!terminal_ || --stepsUntilCheck_ > 0) return;
    stepsUntilCheck_ = kStepsPerClockCheck;
    DrawWhenDue();
}

void ProgressDisplay::ProcessMessagesWhileSaving() {
    if (terminal_) DrawWhenDue();
}

void ProgressDisplay::Clear() {
    if (drawnWidth_ == 0) return;
    // One carriage return goes to the line's start, drawnWidth_ spaces cover the bar, and the last
    // one leaves the cursor at the start for the message.
    std::string blank(drawnWidth_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    *terminal_ << blank << std::flush;
    drawnWidth_ = 0;
}

void ProgressDisplay::Finish() {
    if (!shown_) return;
    Draw(true);
    *terminal_ << '\n' << std::flush;
    drawnWidth_ = 0;
}

void ProgressDisplay::DrawWhenDue() {
    const auto now = clock_();
    if (now - start_ < kFirstDrawDelay) return;
    // After Clear the width is 0, so the bar comes back at the next check without waiting for the
    // interval.
    if (drawnWidth_ > 0 && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw(false);
}

void ProgressDisplay::Draw(bool finished) {
    // With model index 1 of 4, 100 triangles converted of 100 and 50 faces written, modelPart is
    // 0.99 * 150 / 200 = 0.7425 and done is 1.7425 / 4, about 0.436: 10 of 24 marks and 43 %. A
    // count of 0 would divide by zero.
    const double modelPart =
        triangleCount_ > 0
            ? kModelShareBeforeSaved * double(triangles_ + faces_) / double(2 * triangleCount_)
            : 0.0;
    const double done = finished ? 1.0
                                 : (double(modelIndex_) + modelPart) /
                                       double(std::max<std::size_t>(modelCount_, 1));
    // done must not pass 1: kBarWidth - filled is unsigned and would wrap around.
    const auto filled = static_cast<std::size_t>(done * double(kBarWidth));

    std::string line;
    line.reserve(80);
    line.append("[").append(filled, '#').append(kBarWidth - filled, '.').append("] ");
    line.append(IntegerText(static_cast<std::int64_t>(done * 100))).append("%  model ");
    line.append(IntegerText(static_cast<std::int64_t>(modelIndex_ + 1))).append("/");
    line.append(IntegerText(static_cast<std::int64_t>(modelCount_))).append("  triangles ");
    line.append(IntegerText(triangles_)).append("/").append(IntegerText(triangleCount_));
    const std::size_t width = line.size();
    // Spaces cover the tail of a longer line drawn before; the width kept is that of the text
    // without them.
    if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');
    *terminal_ << '\r' << line << std::flush;
    drawnWidth_ = width;
    shown_ = true;
}
