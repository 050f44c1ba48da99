#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Hands items to write(std::span<const Item>) on a thread of its own, in the
// order they are added, a batch at a time, while the caller goes on. For less
// than a batch of work, on a single-core machine, and when no thread can be
// had, write runs on the caller's thread instead, still a batch at a time. At
// most a few batches wait, so memory stays the same however many items come.
template <class Item, class Write>
class BatchWorker {
public:
    // write, and what it writes into, belong to the worker until Finish returns.
    explicit BatchWorker(Write write)
        : write_(std::move(write)), useThread_(std::thread::hardware_concurrency() >= 2) {}
    // Stops the thread without waiting for the rest of the work.
    ~BatchWorker() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;

    // Rethrows what write threw on the worker's thread.
    void Add(const Item& item) {
        filling_.push_back(item);
        if (filling_.size() < kBatchItems) return;
        // Small jobs never need the thread.
        if (!useThread_ || (!thread_.joinable() && !StartThread())) {
            useThread_ = false;
            return WriteHere(filling_);
        }
        HandOver();
    }

    // Returns once every item added is written; rethrows what write threw.
    void Finish() {
        if (!thread_.joinable()) return WriteHere(filling_);
        if (!filling_.empty()) HandOver();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
        if (error_) std::rethrow_exception(error_);
    }

private:
    using Batch = std::vector<Item>;
    static constexpr std::size_t kBatchItems = 2048;
    // Bounds the memory held in batches: the worker keeps up or the caller waits.
    static constexpr std::size_t kMaxQueuedBatches = 8;

    bool StartThread() {
        // A process limit or a lack of memory can refuse a thread; the
        // caller's thread then does the work, as a single core's does.
        try {
            thread_ = std::thread([this] { Run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void WriteHere(Batch& batch) {
        write_(std::span<const Item>(batch));
        batch.clear();
    }

    void HandOver() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kMaxQueuedBatches || error_; });
        if (error_) std::rethrow_exception(error_);
        queue_.push_back(std::move(filling_));
        if (spare_.empty()) {
            filling_ = Batch();
            filling_.reserve(kBatchItems);
        } else {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        changed_.notify_all();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            Batch batch = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                WriteHere(batch);
            } catch (...) {
                lock.lock();
                error_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            lock.lock();
            spare_.push_back(std::move(batch));
            changed_.notify_all();
        }
    }

    Write write_;
    bool useThread_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;  // full batches, oldest first
    std::vector<Batch> spare_;
    bool closing_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
