#pragma once

#include <cstddef>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "detail/batch_hand_off.h"

// Hands items to write(std::span<const Item>) on a thread of its own, in the
// order they are added, a batch at a time, while the caller goes on. For less
// than a batch of work, on a single-core machine, and when no thread can be
// had, write runs on the caller's thread instead, still a batch at a time. At
// most a few batches wait, so memory stays the same however many items come.
// Destroyed before Finish, it stops the thread without waiting for the rest.
template <class Item, class Write>
class BatchWorker {
public:
    // write, and what it writes into, belong to the worker until Finish returns.
    explicit BatchWorker(Write write)
        : write_(std::move(write)), useThread_(std::thread::hardware_concurrency() >= 2) {}

    // Rethrows what write threw on the worker's thread.
    void Add(const Item& item) {
        Batch& filling = handOff_.Filling();
        filling.push_back(item);
        if (filling.size() < kBatchItems) return;
        // Small jobs never need the thread.
        if (!useThread_ || (!handOff_.Started() && !handOff_.Start([this] { Run(); }))) {
            useThread_ = false;
            return WriteHere(filling);
        }
        handOff_.Send();
        handOff_.Filling().reserve(kBatchItems);
    }

    // Returns once every item added is written; rethrows what write threw.
    void Finish() {
        if (!handOff_.Started()) return WriteHere(handOff_.Filling());
        if (!handOff_.Filling().empty()) handOff_.Send();
        handOff_.Finish();
    }

private:
    using Batch = std::vector<Item>;
    static constexpr std::size_t kBatchItems = 2048;
    // Eight batches waiting while a ninth is filled: the worker keeps up or
    // the caller waits.
    static constexpr std::size_t kBatchesAhead = 9;

    void WriteHere(Batch& batch) {
        write_(std::span<const Item>(batch));
        batch.clear();
    }

    void Run() {
        while (Batch* batch = handOff_.Receive()) WriteHere(*batch);
    }

    Write write_;
    bool useThread_;
    BatchHandOff<Batch, kBatchesAhead> handOff_;  // last: its thread writes through the above
};
