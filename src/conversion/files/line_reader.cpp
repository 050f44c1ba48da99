#include "detail/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "errors.h"

namespace {

// Lines are taken from a buffer of this size, which grows only for a longer line.
constexpr std::size_t kPieceSize = std::size_t{1} << 18;

}  // namespace

LineReader::LineReader(InputFile& file, std::string_view start, std::size_t maxLineSize,
                       std::string fileName)
    : file_(file),
      maxLineSize_(maxLineSize),
      fileName_(std::move(fileName)),
      buffer_(std::max(kPieceSize, start.size())) {
    end_ = start.copy(buffer_.data(), start.size());
}

bool LineReader::Next(std::string_view& line) {
    for (;;) {
        if (const void* lineEnd = std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_)) {
            const auto at =
                static_cast<std::size_t>(static_cast<const char*>(lineEnd) - buffer_.data());
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            begin_ = scanned_ = at + 1;
            break;
        }
        scanned_ = end_;
        // Room for a CR before the LF still to come.
        if (end_ - begin_ > maxLineSize_ + 1) TooLong(number_ + 1);
        if (!Fill()) {
            // The last line may end without a line end.
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = scanned_ = end_;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    if (line.size() > maxLineSize_) TooLong(number_);
    return true;
}

void LineReader::Fail(std::uint64_t lineNumber, const std::string& what) const {
    if (fileName_.empty()) throw ETextModelError(lineNumber, what);
    throw ETextModelError(fileName_, lineNumber, what);
}

void LineReader::TooLong(std::uint64_t lineNumber) const {
    Fail(lineNumber, "line longer than " + std::to_string(maxLineSize_) + " bytes");
}

bool LineReader::Fill() {
    if (atEnd_) return false;
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
    // The longest line allowed and its CR LF fit; a longer one is refused first.
    if (end_ == buffer_.size()) buffer_.resize(std::min(2 * buffer_.size(), maxLineSize_ + 2));
    const std::size_t count = file_.ReadSome(
        reinterpret_cast<unsigned char*>(buffer_.data() + end_), buffer_.size() - end_);
    if (count == 0) atEnd_ = true;
    end_ += count;
    bytesRead_ += count;
    return count != 0;
}
