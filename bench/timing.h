#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Times of the benchmarks' runs, in seconds (POSIX). Inline, so that each
// benchmark program takes it without a library of its own.

// Processor time so far (user and system, every thread) of this process, or
// with who = RUSAGE_CHILDREN of the processes it waited for.
inline double ProcessorSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The times of a series of runs, in the order they ran.
struct Series {
    std::vector<double> wall, processor;

    // Runs work once and adds its wall time and the processor time of who.
    void Time(const std::function<void()>& work, int who = RUSAGE_SELF) {
        const double processorStart = ProcessorSeconds(who);
        const auto start = std::chrono::steady_clock::now();
        work();
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        processor.push_back(ProcessorSeconds(who) - processorStart);
    }
    // Time, once every dirty page is written back: a run starts with nothing
    // left to write from the one before.
    void TimeFromCleanCache(const std::function<void()>& work) {
        ::sync();
        Time(work);
    }
};

// The middle value; of an even count, the upper one.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The smallest value.
inline double Fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
