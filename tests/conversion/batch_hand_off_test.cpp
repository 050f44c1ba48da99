// The hand-off of batches between two threads: order, the bound on batches
// ahead, failures reaching the other side, and stopping a thread that waits.

#include "detail/batch_hand_off.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

constexpr std::size_t kAhead = 3;
using Numbers = std::vector<int>;

}  // namespace

TEST(BatchHandOff, BatchesArriveInOrderWithAtMostTheBoundAhead) {
    // Batches of 0 to 6 numbers, so that emptied and reused ones both show.
    constexpr int kBatchCount = 100;
    BatchHandOff<Numbers, kAhead> handOff;
    std::atomic<int> started = 0;  // batches the sender began to fill
    ASSERT_TRUE(handOff.Start([&] {
        for (int b = 0; b < kBatchCount; ++b) {
            ++started;
            Numbers& batch = handOff.Filling();
            batch.clear();
            for (int i = 0; i < b % 7; ++i) batch.push_back(b * 10 + i);
            if (!handOff.Send()) return;
        }
    }));
    std::set<const Numbers*> batchesSeen;
    int received = 0;
    while (const Numbers* batch = handOff.Receive()) {
        // Begun beyond the one in hand.
        EXPECT_LE(started - received - 1, static_cast<int>(kAhead));
        Numbers expected;
        for (int i = 0; i < received % 7; ++i) expected.push_back(received * 10 + i);
        EXPECT_EQ(*batch, expected) << received;
        batchesSeen.insert(batch);
        ++received;
    }
    EXPECT_EQ(received, kBatchCount);
    EXPECT_EQ(batchesSeen.size(), kAhead + 1);
}

TEST(BatchHandOff, TheSendersFailureComesAfterItsBatchesEachTime) {
    BatchHandOff<Numbers, kAhead> handOff;
    ASSERT_TRUE(handOff.Start([&] {
        for (int b = 0; b < 5; ++b) {
            handOff.Filling() = {b};
            handOff.Send();
        }
        throw std::runtime_error("broken after 5");
    }));
    for (int b = 0; b < 5; ++b) {
        const Numbers* batch = handOff.Receive();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(*batch, Numbers{b});
    }
    for (int again = 0; again < 2; ++again)
        EXPECT_THAT([&] { handOff.Receive(); },
                    ThrowsMessage<std::runtime_error>(StrEq("broken after 5")));
}

TEST(BatchHandOff, TheReceiversFailureComesBackToTheSender) {
    // At the first batch the sender waits on, and at the last, which only
    // Finish waits for.
    for (const int failingBatch : {1, 9}) {
        BatchHandOff<Numbers, kAhead> handOff;
        ASSERT_TRUE(handOff.Start([&] {
            while (const Numbers* batch = handOff.Receive())
                if (batch->front() == failingBatch)
                    throw std::runtime_error("failed at " + std::to_string(failingBatch));
        }));
        EXPECT_THAT(
            [&] {
                for (int b = 0; b < 10; ++b) {
                    handOff.Filling() = {b};
                    handOff.Send();
                }
                handOff.Finish();
            },
            ThrowsMessage<std::runtime_error>(StrEq("failed at " + std::to_string(failingBatch))));
    }
}

TEST(BatchHandOff, DestructionStopsAThreadThatWaits) {
    // A sender that nobody takes from waits for room; a receiver that nobody
    // sends to waits for a batch.
    bool senderEnded = false, receiverEnded = false;
    {
        BatchHandOff<Numbers, kAhead> sending, receiving;
        ASSERT_TRUE(sending.Start([&] {
            while (sending.Send()) {
            }
            senderEnded = true;
        }));
        ASSERT_TRUE(receiving.Start([&] {
            while (receiving.Receive()) {
            }
            receiverEnded = true;
        }));
    }
    EXPECT_TRUE(senderEnded);
    EXPECT_TRUE(receiverEnded);
}
