/*
 * Gathers text in one fixed buffer and passes the filled part to the sink in a single call, so
 * small appends need not each reach it.
 */
#include "detail/text_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

TextBuffer::TextBuffer(Sink sink)
    // Left uninitialised: every byte handed on is written first.
    : sink_(std::move(sink)), buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

void TextBuffer::Append(std::string_view text) {
    while (!text.empty()) {
        // Reserve takes at most kMaxReserve bytes, so longer text goes through in pieces.
        const std::size_t part = std::min(text.size(), kMaxReserve);
        char* out = Reserve(part);
        std::memcpy(out, text.data(), part);
        Commit(out + part);
        text.remove_prefix(part);
    }
}

void TextBuffer::AppendLine(std::string_view text) {
    Append(text);
    Commit(WriteLineEnd(Reserve(2)));
}

void TextBuffer::ThrowReserveTooLarge(std::size_t size) {
    throw std::length_error("A line of " + std::to_string(size) + " bytes is longer than " +
                            std::to_string(kMaxReserve) + " bytes");
}

void TextBuffer::Flush() {
    if (used_ == 0) return;
    // The view points into the reused buffer, so the sink must finish with it before returning; if
    // it throws, used_ keeps its count.
    sink_(std::string_view(buffer_.get(), used_));
    used_ = 0;
}
