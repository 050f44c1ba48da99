#pragma once

#include <array>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// Hands batches from a sender to a receiver on another thread, in order: the
// sender fills Filling() and sends it, the receiver takes one batch at a time.
// One of the two sides is a thread of the hand-off's own (Start). At most
// kAhead batches are ahead of the receiver, the one being filled included:
// the sender waits for the receiver to catch up, so memory stays bounded. The
// same kAhead + 1 batches go round, each back to the sender as the receiver
// left it, so that their storage is reused.
template <class Batch, std::size_t kAhead>
class BatchHandOff {
public:
    BatchHandOff() = default;
    // Stops the thread where it stands and waits for it: the sender's Send
    // returns false, the receiver's Receive null, batches still waiting are
    // dropped. Declare the hand-off after everything its thread uses.
    ~BatchHandOff() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    BatchHandOff(const BatchHandOff&) = delete;
    BatchHandOff& operator=(const BatchHandOff&) = delete;

    // Runs work on the thread; its end closes the hand-off with what work
    // threw, if anything. False when no thread can be had (a process limit or
    // a lack of memory refuses one): the caller then does the work itself.
    template <class Work>
    bool Start(Work work) {
        assert(!thread_.joinable());
        try {
            thread_ = std::thread([this, work = std::move(work)]() mutable {
                std::exception_ptr error;
                try {
                    work();
                } catch (...) {
                    error = std::current_exception();
                }
                Close(std::move(error));
            });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    bool Started() const { return thread_.joinable(); }

    // The sender's batch to fill, as the receiver left it: empty the first
    // time round.
    Batch& Filling() { return slots_[sent_ % kBatches].batch; }

    // Passes Filling() on and returns once the next can be filled. False once
    // stopped or closed; rethrows the error the receiver closed with.
    bool Send() {
        {
            std::lock_guard lock(mutex_);
            ++sent_;
        }
        // Outside the lock, which the woken receiver would only wait for.
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return sent_ - received_ < kAhead || closed_ || stopped_; });
        if (error_) std::rethrow_exception(error_);
        return !closed_ && !stopped_;
    }

    // The next batch, which the receiver may use until it calls Receive
    // again. Null once stopped, or once closed and every batch sent is taken;
    // then rethrows the error the sender closed with, each time.
    Batch* Receive() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return received_ < sent_ || closed_ || stopped_; });
        if (stopped_) return nullptr;
        if (received_ == sent_) {
            if (error_) std::rethrow_exception(error_);
            return nullptr;
        }
        Batch* batch = &slots_[received_ % kBatches].batch;
        ++received_;
        lock.unlock();
        changed_.notify_all();
        return batch;
    }

    // No more batches from the sender, or none taken by the receiver; the
    // other side gets error. The first error counts, also after the sender's
    // close: a receiver may still fail on the batches it takes after that.
    void Close(std::exception_ptr error = nullptr) {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            if (!error_) error_ = std::move(error);
        }
        changed_.notify_all();
    }

    // The sender's end when the thread receives: closes the hand-off and
    // waits until the thread has taken every batch; rethrows what it threw.
    void Finish() {
        assert(thread_.joinable());
        Close();
        thread_.join();
        if (error_) std::rethrow_exception(error_);
    }

private:
    // The ones ahead of the receiver and the one it uses.
    static constexpr std::size_t kBatches = kAhead + 1;
    static_assert(kAhead >= 1);
    // A cache line each, so that one side's writes to the batch it holds (a
    // count, a vector's end) never slow the other side's reads of its own.
    struct alignas(64) Slot {
        Batch batch;
    };

    std::array<Slot, kBatches> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Counted from the start; written under mutex_, each by its own side alone.
    std::size_t sent_ = 0, received_ = 0;
    bool closed_ = false, stopped_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
