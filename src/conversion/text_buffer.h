#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

// Text built line by line in memory and saved in one go. It grows in blocks
// instead of one doubling array, so its memory stays close to its size.
class TextBuffer {
public:
    // A line never needs more than this; Reserve may not ask for more.
    static constexpr std::size_t kMaxReserve = 4096;

    // Room for at least size chars at the returned pointer; Commit the end
    // of what was written there before the next Reserve.
    char* Reserve(std::size_t size);
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - blocks_.back().get()); }

    void Append(std::string_view text);
    // The text followed by CR LF.
    void AppendLine(std::string_view text);

    // The text in order, as views into the buffer.
    std::vector<std::string_view> Pieces() const;

private:
    // Blocks start small for small models and double up to kMaxBlockSize;
    // each is aligned to its size, up to that of a large page, so that big
    // ones can use large pages.
    static constexpr std::size_t kFirstBlockSize = std::size_t{64} << 10;
    static constexpr std::size_t kMaxBlockSize = std::size_t{4} << 20;
    static constexpr std::size_t kBlockAlignment = std::size_t{2} << 20;

    struct BlockDeleter {
        std::align_val_t alignment;
        void operator()(char* block) const noexcept { ::operator delete(block, alignment); }
    };
    using Block = std::unique_ptr<char, BlockDeleter>;

    std::vector<Block> blocks_;
    std::vector<std::size_t> blockSizes_;  // used chars of each full block
    std::size_t used_ = 0;                 // of the last block
    std::size_t capacity_ = 0;             // of the last block
};

// Writes CR LF at out; returns the end.
inline char* WriteLineEnd(char* out) {
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}
