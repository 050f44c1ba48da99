#include "detail/text_model_reader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "detail/line_reader.h"
#include "errors.h"
#include "number_reading.h"
#include "texture_naming.h"

namespace {

// The game's lines are a few hundred bytes; a longer one than this is not a
// model, and holding it would let a hostile file claim any amount of memory.
constexpr std::size_t kMaxLineSize = std::size_t{16} << 20;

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

// A number of a line: its value, and whether it was written as a word
// ("inf"), which may stand for a value beyond a single's range.
struct TextNumber {
    float value;
    bool nonFiniteWord;
};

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
    : lines_(std::make_unique<LineReader>(file, start, kMaxLineSize)), announce_(announce) {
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
    triangle.TwoSided = false;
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
        triangle.TwoSided = line.YesOrNo("dbl_side");
        line.End();
    }
    --trianglesLeftInMesh_;
    SkipEmptyMeshes();
    return true;
}
