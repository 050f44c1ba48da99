#include "progress_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "full_match.h"

using namespace std::chrono_literals;

namespace {

class ProgressDisplayTest : public testing::Test {
protected:
    std::ostringstream terminal;
    std::chrono::steady_clock::time_point start{}, now = start;

    ProgressDisplay::Clock Clock() {
        return [this] { return now; };
    }
    void Convert(ProgressDisplay& progress, int steps, std::chrono::milliseconds perStep) {
        for (int i = 0; i < steps; ++i) {
            progress.Step();
            now += perStep;
            progress.ProcessMessages();
        }
    }
};

}  // namespace

TEST_F(ProgressDisplayTest, BarAppearsOnlyOnceTheWorkLasts) {
    ProgressDisplay progress(&terminal, 3, Clock());
    progress.StartModel(0);
    progress.SetMaximum(20000);
    Convert(progress, 20000, 0ms);
    now = start + 499ms;
    progress.StartModel(1);
    EXPECT_EQ(terminal.str(), "");

    now = start + 500ms;
    progress.StartModel(2);
    EXPECT_EQ(terminal.str(), "\r[################........] 66%  model 3/3  triangles 0/0");
    progress.Clear();
    // The 56 characters of the bar are blanked out.
    EXPECT_EQ(terminal.str(), "\r[################........] 66%  model 3/3  triangles 0/0\r" +
                                  std::string(56, ' ') + "\r");
}

TEST_F(ProgressDisplayTest, LargeModelMovesTheBarWhileItRuns) {
    ProgressDisplay progress(&terminal, 1, Clock());
    now = start + 1s;
    progress.StartModel(0);
    progress.SetMaximum(200000);
    Convert(progress, 50000, 1ms);
    const std::string text = terminal.str();
    EXPECT_GT(std::count(text.begin(), text.end(), '\r'), 10);
    // The clock is read at the first step and every 4096th after it; the
    // triangles fill half a model's share, its faces the other half, and a
    // model fills 99 % of its share before its files are in place.
    EXPECT_EQ(text.substr(text.rfind('\r') + 1),
              "[#####...................] 24%  model 1/1  triangles 49153/100000");
}

TEST_F(ProgressDisplayTest, FacesMoveTheBarAndTheEndShowsAll) {
    ProgressDisplay quick(&terminal, 1, Clock());
    quick.StartModel(0);
    quick.Finish();
    EXPECT_EQ(terminal.str(), "");

    ProgressDisplay progress(&terminal, 2, Clock());
    now = start + 1s;
    progress.StartModel(1);
    progress.SetMaximum(200);
    Convert(progress, 40, 0ms);  // 40 of 100 triangles in range
    for (int face = 0; face < 40; ++face) {
        progress.FaceStep();
        progress.ProcessMessages();
    }
    now += 100ms;
    progress.ProcessMessagesWhileSaving();  // a piece of output about to be written
    const std::string text = terminal.str();
    EXPECT_EQ(text.substr(text.rfind('\r')),
              "\r[################........] 69%  model 2/2  triangles 40/100");
    terminal.str("");
    progress.Finish();
    EXPECT_EQ(terminal.str(), "\r[########################] 100%  model 2/2  triangles 40/100\n");
}

TEST_F(ProgressDisplayTest, NothingIsDrawnWithoutATerminal) {
    ProgressDisplay progress(nullptr, 1, Clock());
    now = start + 1s;
    progress.StartModel(0);
    progress.SetMaximum(10);
    Convert(progress, 10, 1s);
    progress.Clear();
    EXPECT_EQ(terminal.str(), "");
}
