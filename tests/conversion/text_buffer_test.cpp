/*
 * Checks that TextBuffer refuses a reservation beyond its bound and passes text of any length on
 * to its sink in order, in pieces no larger than its capacity.
 */
#include "detail/text_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using testing::StrEq;
using testing::ThrowsMessage;

TEST(TextBuffer, ReserveBeyondItsBoundIsRefusedInEveryBuild) {
    TextBuffer text([](std::string_view) {});
    EXPECT_NE(text.Reserve(TextBuffer::kMaxReserve), nullptr);
    // The capacity is 1048576 bytes, yet the message names the limit of 4096, so the bound on one
    // reservation is far below the size of the buffer.
    EXPECT_THAT([&] { text.Reserve(TextBuffer::kCapacity + 1); },
                ThrowsMessage<std::length_error>(
                    StrEq("A line of 1048577 bytes is longer than 4096 bytes")));
}

TEST(TextBuffer, AppendedTextLongerThanTheBufferArrivesWholeInPieces) {
    std::string received;
    std::vector<std::size_t> pieces;
    TextBuffer text([&](std::string_view piece) {
        received += piece;
        pieces.push_back(piece.size());
    });
    std::string line(3 * TextBuffer::kCapacity + 5, 'x');
    // Scattered letters make a lost, repeated or swapped piece visible, which a run of equal
    // characters would hide.
    for (std::size_t i = 0; i < line.size(); i += 4093) line[i] = static_cast<char>('a' + i % 26);
    text.AppendLine("head");
    text.AppendLine(line);
    text.Flush();
    EXPECT_EQ(received, "head\r\n" + line + "\r\n");
    for (const std::size_t size : pieces) EXPECT_LE(size, TextBuffer::kCapacity);
}
