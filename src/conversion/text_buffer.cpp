/*
 * Grows a text in heap blocks that stay where they are, so earlier text is not copied. Reserve
 * finds room in the last block, the caller writes there, and Commit moves used_ to the end.
 */
#include "text_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "file_system.h"

char* TextBuffer::Reserve(std::size_t size) {
    assert(size <= kMaxReserve);
    if (capacity_ - used_ < size) {
        // The old block may keep an unused tail; Pieces needs its fill, and takes used_ for the
        // last block.
        if (!blocks_.empty()) blockSizes_.push_back(used_);
        // 64 KiB, 128 KiB and so on up to 4 MiB, each above kMaxReserve, so the request fits.
        capacity_ = capacity_ == 0 ? kFirstBlockSize : std::min(2 * capacity_, kMaxBlockSize);
        const std::align_val_t alignment{std::min(capacity_, kBlockAlignment)};
        // Left uninitialised: every byte that counts is written before it is read.
        blocks_.emplace_back(static_cast<char*>(::operator new(capacity_, alignment)), BlockDeleter{alignment});
        if (capacity_ >= kBlockAlignment) AdviseLargePages(blocks_.back().get(), capacity_);
        used_ = 0;
    }
    return blocks_.back().get() + used_;
}

void TextBuffer::Append(std::string_view text) {
    while (!text.empty()) {
        // 10000 chars go as 4096, 4096 and 1808.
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

std::vector<std::string_view> TextBuffer::Pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(blocks_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const std::size_t size = i < blockSizes_.size() ? blockSizes_[i] : used_;
        pieces.emplace_back(blocks_[i].get(), size);
    }
    return pieces;
}
