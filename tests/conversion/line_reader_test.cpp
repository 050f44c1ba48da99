/*
 * Writes short and oversized texts to a temporary file and reads them back through LineReader in
 * one loop. ReadAll turns each run into one string, either number:size pairs or the failure's
 * message, so one table of cases can hold both outcomes.
 */
#include "detail/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"
#include "model_image.h"
#include "text_model.h"

namespace fs = std::filesystem;

namespace {

// Above the first piece the reader takes, so that its buffer must grow.
constexpr std::size_t kMax = 300000;

// The lines of text read with kMax, or the failure's message.
std::string ReadAll(const fs::path& file, const std::string& text, std::string_view start = {}) {
    WriteFileText(file, text);
    InputFile input(file.string());
    std::string skipped(start.size(), '\0');
    input.ReadUpTo(reinterpret_cast<unsigned char*>(skipped.data()), skipped.size());
    LineReader lines(input, start, kMax, "a.mtl");
    std::string read;
    try {
        for (std::string_view line; lines.Next(line);)
            read += std::to_string(lines.Number()) + ":" + std::to_string(line.size()) + " ";
    } catch (const ETextModelError& e) {
        // The pairs gathered so far are dropped, so a failing case expects the message alone.
        return e.what();
    }
    return read;
}

}  // namespace

TEST(LineReader, TakesLinesUpToTheLimitWithEitherLineEnd) {
    const fs::path folder = FreshTempFolder("line-reader");
    // The limit counts text without its line end: 300000 bytes pass even before a CR LF, 300001
    // fail.
    const std::string longest(kMax, 'x'), tooLong(kMax + 1, 'x');
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a\n" + longest + "\nb", "1:1 2:300000 3:1 "},
        {"a\r\n" + longest + "\r\nb\r\n", "1:1 2:300000 3:1 "},
        {longest, "1:300000 "},
        {longest + "\r", "1:300000 "},
        {"", ""},
        {"\n\r\n", "1:0 2:0 "},
        {"a\n" + tooLong + "\n", "a.mtl: Line 2: line longer than 300000 bytes"},
        {"a\n" + tooLong + "\r\n", "a.mtl: Line 2: line longer than 300000 bytes"},
        {"a\n" + tooLong, "a.mtl: Line 2: line longer than 300000 bytes"},
        // A line without end, many times the limit.
        {"a\n" + std::string(8 * kMax, 'x'), "a.mtl: Line 2: line longer than 300000 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(folder / "a.mtl", c.text), c.expected) << c.text.size();
    // Bytes already read come first.
    EXPECT_EQ(ReadAll(folder / "a.mtl", "ab\ncd\n", "ab"), "1:2 2:2 ");
    fs::remove_all(folder);
}
