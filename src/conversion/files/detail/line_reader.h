#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

// The lines of a text file, each without its LF or CR LF, read a piece at a
// time: memory follows the longest line, never the file, and a line longer
// than the reader allows is refused before it is held.
class LineReader {
public:
    // start: the bytes already read from the file's beginning. fileName names
    // the file in messages; empty for the file being converted.
    LineReader(InputFile& file, std::string_view start, std::size_t maxLineSize,
               std::string fileName = {});

    // The next line, valid until the next call; false at the end of the file.
    // Throws EInOutError, and ETextModelError "line longer than N bytes" for a
    // line of more than maxLineSize bytes.
    bool Next(std::string_view& line);

    // The bytes read from the file so far, past start.
    std::uint64_t BytesRead() const { return bytesRead_; }

    // The number of the line given last, counted from 1.
    std::uint64_t Number() const { return number_; }

    // ETextModelError for the line given last, or for the line numbered so.
    [[noreturn]] void Fail(const std::string& what) const { Fail(number_, what); }
    [[noreturn]] void Fail(std::uint64_t lineNumber, const std::string& what) const;

private:
    // Reads the next piece behind the unfinished line, which moves to the
    // buffer's start; false at the end of the file.
    bool Fill();
    [[noreturn]] void TooLong(std::uint64_t lineNumber) const;

    InputFile& file_;
    const std::size_t maxLineSize_;
    const std::string fileName_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0, scanned_ = 0;
    bool atEnd_ = false;
    std::uint64_t number_ = 0, bytesRead_ = 0;
};
