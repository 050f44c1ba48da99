/*
 * Hands out a binary model's header and records from one buffer, refilled from the file as it runs
 * short. The probe bytes already taken from the file go in first, so ReadHeader must be called
 * once before any ReadTriangle.
 */
#include "detail/model_reader.h"

#include <cstring>

#include "errors.h"
#include "model_kind.h"

namespace {

constexpr std::size_t kBufferSize = 256 * kTriangleSize;

}  // namespace

ModelReader::ModelReader(InputFile& file, std::string_view start)
    : file_(file), buffer_(kBufferSize) {
    static_assert(kBufferSize >= kModelKindProbeSize);
    end_ = start.copy(reinterpret_cast<char*>(buffer_.data()), start.size());
}

TModHeader ModelReader::ReadHeader() { return DecodeHeader(Take(kHeaderSize)); }

void ModelReader::ReadTriangle(TModTriangle& triangle) {
    DecodeTriangle(Take(kTriangleSize), triangle);
}

const unsigned char* ModelReader::Take(std::size_t size) {
    if (end_ - begin_ < size) {
        // The unread tail may overlap its new place, hence memmove.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < size) {
            const std::size_t count = file_.ReadSome(buffer_.data() + end_, buffer_.size() - end_);
            if (count == 0) throw EInOutError(kReadBeyondEndOfFile);
            end_ += count;
        }
    }
    // Valid only until the next Take, which may move the buffer's contents.
    const unsigned char* record = buffer_.data() + begin_;
    begin_ += size;
    return record;
}
