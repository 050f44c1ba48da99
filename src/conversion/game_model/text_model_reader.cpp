#include "detail/text_model_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "detail/single_bits.h"
#include "errors.h"
#include "texture_naming.h"

namespace {

// Lines are taken from a buffer of this size, which grows only for a longer
// line.
constexpr std::size_t kPieceSize = std::size_t{1} << 18;
// The game's lines are a few hundred bytes; a longer one than this is not a
// model, and holding it would let a hostile file claim any amount of memory.
constexpr std::size_t kMaxLineSize = std::size_t{16} << 20;

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

constexpr std::string_view kVertexKeywords[3] = {"p1", "p2", "p3"};
constexpr std::string_view kDiffuse = "dif", kAmbient = "amb", kSpecular = "spc";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts one after the other. (GCC 12 warns wrongly of overlapping copies
// in "text" + std::string.)
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

// For text that from_chars found beyond a single's range: whether it lies
// above the range rather than below. The value is at least 10^(p - 1) and
// below 10^p for p the place of its first non-zero digit (1 for the units)
// plus its exponent; only the two ends, near 10^39 and 10^-45, are in question.
bool IsAboveSingleRange(std::string_view text) {
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(sign, e == std::string_view::npos ? e : e - sign);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // Out of range means not zero, so there is a non-zero digit.
    const std::size_t nonZero = mantissa.find_first_of("123456789");
    const long long place = nonZero < point ? static_cast<long long>(point - nonZero)
                                            : -static_cast<long long>(nonZero - point - 1);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negative = text[i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        // Beyond a million the exponent alone settles it.
        for (; i < text.size() && exponent < 1000000; ++i)
            exponent = 10 * exponent + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

// Decimal text of at most 15 digits, as the game writes its numbers, from
// text's start up to its end or a blank; length tells how far. Its digits
// make an integer m below 2^53 and its decimals and exponent a power of ten p;
// for |p| up to 22, m and 10^|p| are doubles exactly, and one multiplication
// or division rounds the value to the nearest double d. The nearest single to
// d is the nearest single to the value unless d lies exactly halfway between
// two singles, which rounding to the double may have made it. NaN for other
// text and in that case.
float ShortDecimal(std::string_view text, std::size_t& length) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr long kMaxPower = 22;
    constexpr std::size_t kMaxDigits = 15;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // Up to 19 digits fit; more are refused by their count.
    std::uint64_t mantissa = 0;
    const char* p = begin;
    for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 0x30u) < 10; ++p)
        mantissa = 10 * mantissa + digit;
    std::size_t digits = static_cast<std::size_t>(p - begin);
    long power = 0;
    if (p != end && *p == '.') {
        const char* const point = ++p;
        for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 0x30u) < 10; ++p)
            mantissa = 10 * mantissa + digit;
        digits += static_cast<std::size_t>(p - point);
        power = -static_cast<long>(p - point);
    }
    if (digits == 0 || digits > kMaxDigits) return kNotANumber;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        const char* const first = p;
        long exponent = 0;
        for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 0x30u) < 10 &&
                             exponent <= kMaxPower;
             ++p)
            exponent = 10 * exponent + static_cast<long>(digit);
        if (p == first) return kNotANumber;
        power += negative ? -exponent : exponent;
    }
    length = static_cast<std::size_t>(p - begin);
    if ((p != end && !IsBlank(*p)) || power < -kMaxPower || power > kMaxPower) return kNotANumber;
    const double value = power < 0 ? static_cast<double>(mantissa) / kPowersOfTen[-power]
                                   : static_cast<double>(mantissa) * kPowersOfTen[power];
    // The 29 bits a single does not keep: exactly halfway is 1 and 28 zeros.
    constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1,
                            kHalfway = std::uint64_t{1} << 28;
    if ((std::bit_cast<std::uint64_t>(value) & kDroppedBits) == kHalfway) return kNotANumber;
    return static_cast<float>(value);
}

// Whether text is word in any letter case.
bool IsWordInAnyCase(std::string_view text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The value of "nan", "-nan", "inf" or "-inf" in any letter case, as a C++
// stream writes a value that is no number or infinite; "-nan" keeps its sign
// bit. nullopt for other text.
std::optional<float> NonFiniteWord(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::uint32_t sign = negative ? kSignBit : 0;
    if (IsWordInAnyCase(text, "nan")) return std::bit_cast<float>(sign | kQuietNanBits);
    if (IsWordInAnyCase(text, "inf")) return std::bit_cast<float>(sign | kInfinityBits);
    return std::nullopt;
}

// A number of a line: its value, and whether it was written as a word
// ("inf"), which may stand for a value beyond a single's range.
struct TextNumber {
    float value;
    bool nonFiniteWord;
};

}  // namespace

float NearestSingle(std::string_view text) {
    // from_chars also takes "inf", "nan" and "infinity", which are not decimal
    // text.
    const std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
    if (first >= text.size() || !(IsDigit(text[first]) || text[first] == '.')) return kNotANumber;
    std::size_t length = 0;
    if (const float quick = ShortDecimal(text.substr(first), length);
        !std::isnan(quick) && first + length == text.size())
        return first == 1 ? -quick : quick;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return kNotANumber;
    if (error == std::errc::result_out_of_range) {
        const float magnitude =
            IsAboveSingleRange(text) ? std::numeric_limits<float>::infinity() : 0.0f;
        return first == 1 ? -magnitude : magnitude;
    }
    if (error != std::errc()) return kNotANumber;
    return value;
}

namespace {

// The words of a line, taken from the left.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}

    // The next word; empty at the end of the line.
    std::string_view Next() {
        std::size_t begin = 0;
        while (begin < rest_.size() && IsBlank(rest_[begin])) ++begin;
        std::size_t end = begin;
        while (end < rest_.size() && !IsBlank(rest_[end])) ++end;
        const std::string_view word = rest_.substr(begin, end - begin);
        rest_.remove_prefix(end);
        return word;
    }

    // The next word as a number, read in place when it is short; nullopt
    // for a word that is none.
    std::optional<TextNumber> NextNumber() {
        std::size_t begin = 0;
        while (begin < rest_.size() && IsBlank(rest_[begin])) ++begin;
        const std::string_view word = rest_.substr(begin);
        const std::size_t sign = !word.empty() && word.front() == '-' ? 1 : 0;
        std::size_t length = 0;
        if (const float quick = ShortDecimal(word.substr(sign), length); !std::isnan(quick)) {
            rest_ = word.substr(sign + length);
            return TextNumber{sign == 1 ? -quick : quick, false};
        }
        const std::string_view next = Next();
        if (const std::optional<float> value = NonFiniteWord(next)) return TextNumber{*value, true};
        const float value = NearestSingle(next);
        if (std::isnan(value)) return std::nullopt;
        return TextNumber{value, false};
    }

    // Everything after the blank that follows the word taken last, as it is.
    std::string_view Rest() {
        if (!rest_.empty()) rest_.remove_prefix(1);
        return std::exchange(rest_, std::string_view());
    }

private:
    std::string_view rest_;
};

// True when line is "### " followed by section's words, blanks aside.
bool IsSection(std::string_view line, std::string_view section) {
    Words lineWords(line), sectionWords(section);
    if (lineWords.Next() != "###") return false;
    for (;;) {
        const std::string_view word = lineWords.Next();
        if (word != sectionWords.Next()) return false;
        if (word.empty()) return true;
    }
}

// The number NN of a second texture named "dirtyNN.png" (two digits, NN >= 2),
// as a binary model keeps it; 0 for any other name.
std::uint32_t DirtNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "dirty", kSuffix = ".png";
    if (name.size() != kPrefix.size() + 2 + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix) || !IsDigit(name[5]) || !IsDigit(name[6]))
        return 0;
    const auto number = static_cast<std::uint32_t>(10 * (name[5] - '0') + (name[6] - '0'));
    return number >= 2 ? number : 0;
}

}  // namespace

// The lines of the file, each without its LF or CR LF.
class TextModelReader::Lines {
public:
    Lines(InputFile& file, std::string_view start)
        : file_(file), buffer_(std::max(kPieceSize, start.size())) {
        end_ = start.copy(buffer_.data(), start.size());
    }

    // The next line, valid until the next call; false at the end of the file.
    bool Next(std::string_view& line) {
        for (;;) {
            if (const void* lineEnd =
                    std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_)) {
                const std::size_t at =
                    static_cast<std::size_t>(static_cast<const char*>(lineEnd) - buffer_.data());
                line = std::string_view(buffer_.data() + begin_, at - begin_);
                begin_ = scanned_ = at + 1;
                break;
            }
            scanned_ = end_;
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
        return true;
    }

    // The number of the line given last, counted from 1.
    std::uint64_t Number() const { return number_; }

private:
    // Reads the next piece behind the unfinished line, which moves to the
    // buffer's start; false at the end of the file.
    bool Fill() {
        if (atEnd_) return false;
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
        if (end_ == buffer_.size()) {
            if (buffer_.size() >= kMaxLineSize)
                throw ETextModelError(
                    number_ + 1, "line longer than " + std::to_string(kMaxLineSize) + " bytes");
            buffer_.resize(2 * buffer_.size());
        }
        const std::size_t count = file_.ReadSome(
            reinterpret_cast<unsigned char*>(buffer_.data() + end_), buffer_.size() - end_);
        if (count == 0) atEnd_ = true;
        end_ += count;
        return count != 0;
    }

    InputFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0, scanned_ = 0;
    bool atEnd_ = false;
    std::uint64_t number_ = 0;
};

// One line's words, read in order; every failure names the line.
class TextModelReader::Line {
public:
    Line(std::string_view text, std::uint64_t number)
        : text_(text), words_(text), number_(number) {}

    [[noreturn]] void Fail(const std::string& what) const { throw ETextModelError(number_, what); }

    bool IsSection(std::string_view section) const { return ::IsSection(text_, section); }
    void ExpectSection(std::string_view section) const {
        if (!IsSection(section)) Fail(Joined({"\"### ", section, "\" expected"}));
    }

    void Keyword(std::string_view keyword) {
        if (words_.Next() != keyword) Fail(Joined({"\"", keyword, "\" expected"}));
    }

    // The value after keyword (or after the values that follow it).
    float Number(std::string_view keyword) {
        const std::optional<TextNumber> number = words_.NextNumber();
        if (!number) Fail(Joined({"number expected after \"", keyword, "\""}));
        if (std::isinf(number->value) && !number->nonFiniteWord)
            Fail(Joined({"number after \"", keyword, "\" too large for a single"}));
        return number->value;
    }

    // keyword, then its count values.
    void Numbers(std::string_view keyword, float* values, int count) {
        Keyword(keyword);
        for (int i = 0; i < count; ++i) values[i] = Number(keyword);
    }

    // Digits of an unsigned 32-bit value.
    std::uint32_t Count(std::string_view keyword) {
        const std::string_view word = words_.Next();
        if (word.empty()) Fail(Joined({"whole number expected after \"", keyword, "\""}));
        std::uint64_t value = 0;
        for (const char c : word) {
            if (!IsDigit(c)) Fail(Joined({"whole number expected after \"", keyword, "\""}));
            value = 10 * value + static_cast<std::uint64_t>(c - '0');
            if (value > kMaxCount) Fail(Joined({"number after \"", keyword, "\" too large"}));
        }
        return static_cast<std::uint32_t>(value);
    }

    // Digits with an optional "-", a 32-bit value as the binary model holds
    // it (a negative one in two's complement).
    std::uint32_t State(std::string_view keyword) {
        std::string_view word = words_.Next();
        const bool negative = !word.empty() && word.front() == '-';
        if (negative) word.remove_prefix(1);
        if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
            Fail(Joined({"whole number expected after \"", keyword, "\""}));
        std::uint64_t value = 0;
        for (const char c : word) {
            value = 10 * value + static_cast<std::uint64_t>(c - '0');
            if (value > (negative ? std::uint64_t{1} << 31 : kMaxCount))
                Fail(Joined({"number after \"", keyword, "\" too large"}));
        }
        return static_cast<std::uint32_t>(negative ? 0 - value : value);
    }

    bool YesOrNo(std::string_view keyword) {
        const std::string_view word = words_.Next();
        if (word != "Y" && word != "N")
            Fail(Joined({"\"Y\" or \"N\" expected after \"", keyword, "\""}));
        return word == "Y";
    }

    void Word(std::string_view keyword) {
        if (words_.Next().empty()) Fail(Joined({"word expected after \"", keyword, "\""}));
    }

    // The rest of the line after the blank that follows the keyword.
    std::string_view Name() { return words_.Rest(); }

    void End() {
        if (const std::string_view word = words_.Next(); !word.empty())
            Fail(Joined({"\"", word, "\" not expected"}));
    }

    std::string_view FirstWord() const { return Words(text_).Next(); }

private:
    std::string_view text_;
    Words words_;
    std::uint64_t number_;
};

TextModelReader::TextModelReader(InputFile& file, std::string_view start,
                                 const TriangleAnnouncement& announce)
    : lines_(std::make_unique<Lines>(file, start)), announce_(announce) {
    ReadHead();
}

TextModelReader::~TextModelReader() = default;

TextModelReader::Line TextModelReader::NextLine(std::string_view what) {
    std::string_view text;
    while (lines_->Next(text)) {
        std::size_t first = 0;
        while (first < text.size() && IsBlank(text[first])) ++first;
        const bool blank = first == text.size();
        const bool comment = !blank && text[first] == '#' && text.substr(first, 3) != "###";
        if (!blank && !comment) return Line(text, lines_->Number());
    }
    throw ETextModelError(lines_->Number() + 1,
                          Joined({"\"", what, "\" expected, but the file ends"}));
}

void TextModelReader::Announce(std::uint64_t triangles, const Line& line) {
    if (triangles > kMaxCount)
        line.Fail(Joined({"more than ", std::to_string(kMaxCount), " triangles"}));
    // An empty mesh leaves the total as it was: saying it again would change
    // nothing, and a file of empty meshes would queue such news without end
    // while it is read ahead.
    if (anyAnnounced_ && triangles == announced_) return;
    anyAnnounced_ = true;
    announced_ = triangles;
    announce_(static_cast<std::uint32_t>(triangles));
}

void TextModelReader::ReadHead() {
    // The first line, the kind's mark, is a comment.
    NextLine("### HEAD").ExpectSection("HEAD");
    {
        Line line = NextLine("version");
        line.Keyword("version");
        const std::uint32_t version = line.Count("version");
        if (version < 1 || version > 3) line.Fail("version 1, 2 or 3 expected");
        line.End();
        version_ = static_cast<int>(version);
    }
    if (version_ < 3) {
        Line count = NextLine("total_triangles");
        count.Keyword("total_triangles");
        trianglesLeftInMesh_ = count.Count("total_triangles");
        count.End();
        NextLine("### TRIANGLES").ExpectSection("TRIANGLES");
        Announce(trianglesLeftInMesh_, count);
        return;
    }

    // Version 3: the head's other lines, whatever they are, end at the first
    // mesh.
    std::optional<std::uint32_t> meshes;
    while (meshes != 0u) {
        Line line = NextLine(meshes ? "### MESH" : "total_meshes");
        if (line.IsSection("MESH")) {
            if (!meshes) line.Fail("\"total_meshes\" expected");
            meshesLeft_ = *meshes;
            ReadMeshHead();
            SkipEmptyMeshes();
            return;
        }
        if (line.FirstWord() == "total_meshes") {
            line.Keyword("total_meshes");
            meshes = line.Count("total_meshes");
            line.End();
        }
    }
    announce_(0);
}

void TextModelReader::ReadMeshHead() {
    // The mesh's name, place and parent are not used: its triangles are taken as
    // they are.
    NextLine("mesh").Keyword("mesh");
    for (const std::string_view keyword : {"position", "rotation", "scale"}) {
        Line line = NextLine(keyword);
        float values[3];
        line.Numbers(keyword, values, 3);
        line.End();
    }
    NextLine("parent").Keyword("parent");
    Line count = NextLine("total_triangles");
    count.Keyword("total_triangles");
    trianglesLeftInMesh_ = count.Count("total_triangles");
    count.End();
    NextLine("### MESH TRIANGLES").ExpectSection("MESH TRIANGLES");
    --meshesLeft_;
    Announce(announced_ + trianglesLeftInMesh_, count);
}

void TextModelReader::SkipEmptyMeshes() {
    while (trianglesLeftInMesh_ == 0 && meshesLeft_ > 0) {
        NextLine("### MESH").ExpectSection("MESH");
        ReadMeshHead();
    }
}

bool TextModelReader::ReadTriangle(TModTriangle& triangle) {
    if (trianglesLeftInMesh_ == 0) return false;
    for (int v = 0; v < 3; ++v) {
        // p1 c X Y Z n NX NY NZ t1 U V t2 U2 V2
        TModVertex& vertex = triangle.Vertices[v];
        Line line = NextLine(kVertexKeywords[v]);
        line.Keyword(kVertexKeywords[v]);
        float values[3];
        line.Numbers("c", values, 3);
        vertex.X = values[0], vertex.Y = values[1], vertex.Z = values[2];
        line.Numbers("n", values, 3);
        vertex.NX = values[0], vertex.NY = values[1], vertex.NZ = values[2];
        line.Numbers("t1", values, 2);
        vertex.U = values[0], vertex.V = values[1];
        line.Numbers("t2", values, 2);
        vertex.U2 = values[0], vertex.V2 = values[1];
        line.End();
    }
    {
        // mat dif R G B A amb R G B A spc R G B A
        Line line = NextLine("mat");
        line.Keyword("mat");
        float values[4];
        for (auto [keyword, color] :
             {std::pair{kDiffuse, &triangle.Diffuse}, std::pair{kAmbient, &triangle.Ambient},
              std::pair{kSpecular, &triangle.Specular}}) {
            line.Numbers(keyword, values, 4);
            *color = {values[0], values[1], values[2], values[3]};
        }
        line.End();
    }
    {
        Line line = NextLine("tex1");
        line.Keyword("tex1");
        const std::string_view name = line.Name();
        if (name.size() > kMaxTextureNameSize)
            line.Fail(Joined(
                {"texture name longer than ", std::to_string(kMaxTextureNameSize), " bytes"}));
        triangle.TexName.assign(name);
    }
    std::uint32_t dirt = 0;
    {
        Line line = NextLine("tex2");
        line.Keyword("tex2");
        dirt = DirtNumber(line.Name());
    }
    {
        Line line = NextLine("var_tex2");
        line.Keyword("var_tex2");
        const bool variable = line.YesOrNo("var_tex2");
        line.End();
        triangle.SecondTexture = dirt != 0 ? dirt : variable ? 1 : 0;
    }
    triangle.RangeValue = 0;
    triangle.RangeMax = kUsualRangeMax;
    triangle.Power = 0;
    triangle.State = 0;
    if (version_ < 3) {
        Line line = NextLine("state");
        // Version 1 has the range's "min" and "max" lines here, or neither.
        if (version_ == 1 && line.FirstWord() == "min") {
            line.Numbers("min", &triangle.RangeValue, 1);
            line.End();
            Line max = NextLine("max");
            max.Numbers("max", &triangle.RangeMax, 1);
            max.End();
            line = NextLine("state");
        } else if (version_ == 1 && line.FirstWord() == "max") {
            line.Fail("\"min\" expected");
        }
        line.Keyword("state");
        triangle.State = line.State("state");
        line.End();
    } else {
        for (const std::string_view keyword : {"trans_mode", "mark"}) {
            Line line = NextLine(keyword);
            line.Keyword(keyword);
            line.Word(keyword);
            line.End();
        }
        Line line = NextLine("dbl_side");
        line.Keyword("dbl_side");
        line.YesOrNo("dbl_side");
        line.End();
    }
    --trianglesLeftInMesh_;
    SkipEmptyMeshes();
    return true;
}
