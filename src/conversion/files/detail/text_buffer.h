#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

// Text on its way into a file, held in a buffer of about a megabyte: when a
// line no longer fits, what is held goes to the sink as one piece. Memory
// stays the same however long the text.
class TextBuffer {
public:
    // A line never needs more than this; Reserve may not ask for more.
    static constexpr std::size_t kMaxReserve = 4096;
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;

    using Sink = std::function<void(std::string_view piece)>;
    explicit TextBuffer(Sink sink);

    // Room for at least size chars at the returned pointer, handing what is
    // held to the sink first when needed; Commit the end of what was written
    // there before the next Reserve. Throws std::length_error for a size above
    // kMaxReserve (text of any length goes through Append).
    char* Reserve(std::size_t size) {
        // Checked in every build: more would be written past the buffer.
        if (size > kMaxReserve) ThrowReserveTooLarge(size);
        if (kCapacity - used_ < size) Flush();
        return buffer_.get() + used_;
    }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    void Append(std::string_view text);
    // The text followed by CR LF.
    void AppendLine(std::string_view text);

    // Hands what is held, if anything, to the sink.
    void Flush();

private:
    [[noreturn]] static void ThrowReserveTooLarge(std::size_t size);

    Sink sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// Writes CR LF at out; returns the end.
inline char* WriteLineEnd(char* out) {
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}
