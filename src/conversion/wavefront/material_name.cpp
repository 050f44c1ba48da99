/*
 * Turns a material's values into a name and reads such a name back. MaterialName writes fields
 * only for values whose bits differ from the usual ones, and ends with "m" and the index.
 * ReadMaterialName splits at the underscores, starts from the same usual values and overwrites
 * those the fields give, so a field left out means the usual value. Both must therefore agree on
 * the words, the order of numbers in a field and UsualMaterialValues.
 */
#include "material_name.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "detail/line_writing.h"
#include "number_reading.h"
#include "shortest_text.h"

namespace {

constexpr char kSeparator = '_';

// Compares bits rather than numbers: 0 and -0 differ, while a NaN equals another with the same
// bits.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool SameColor(const TModColor& a, const TModColor& b) {
    return SameBits(a.R, b.R) && SameBits(a.G, b.G) && SameBits(a.B, b.B) && SameBits(a.A, b.A);
}

void AppendNumber(std::string& text, float value) {
    char digits[kShortestTextRoom];
    text.append(digits, WriteShortest(digits, value));
}

// The separator closes the field rather than opening the next, so the final "m" part can follow
// directly.
void AppendField(std::string& name, std::string_view word, std::initializer_list<float> values) {
    name += word;
    bool first = true;
    for (float value : values) {
        if (!first) name += ',';
        first = false;
        AppendNumber(name, value);
    }
    name += kSeparator;
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A number's value; nullopt for text that is none. beyond is set for a
// number outside a single's range.
std::optional<float> ReadNumber(std::string_view text, bool& beyond) {
    // The named values are matched before NearestSingle, whose NaN means no number and whose
    // infinity means out of range, so a written NAN or INF is neither rejected nor flagged.
    if (text == "NAN") return std::nanf("");
    if (text == "INF") return INFINITY;
    if (text == "-INF") return -INFINITY;
    const float value = NearestSingle(text);
    if (std::isnan(value)) return std::nullopt;
    if (std::isinf(value)) beyond = true;
    return value;
}

// count numbers separated by commas, nothing more.
bool ReadNumbers(std::string_view text, float* values, std::size_t count, bool& beyond) {
    for (std::size_t i = 0; i < count; ++i) {
        // The last number takes all the text left. For "1,2" and count 2, the comma is at 1, "1"
        // is read and two characters go; then "2" is read up to its size.
        const std::size_t comma = i + 1 < count ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return false;
        const std::optional<float> value = ReadNumber(text.substr(0, comma), beyond);
        if (!value) return false;
        values[i] = *value;
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return true;
}

std::optional<std::uint32_t> ReadWhole(std::string_view text) {
    // Ten digits are at most 9999999999, which stoull holds without overflow; the check below then
    // cuts at 4294967295. Longer text is refused even when it only has leading zeros.
    if (!IsDigits(text) || text.size() > 10) return std::nullopt;
    const std::uint64_t value = std::stoull(std::string(text));
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

MaterialValues UsualMaterialValues() {
    return {kUsualDiffuse,      kUsualAmbient, kUsualSpecular, 0, kUsualRangeMin, kUsualRangeMax, 0,
            kUsualSecondTexture};
}

MaterialValues ValuesOf(const TModTriangle& t) {
    return {t.Diffuse,    t.Ambient,  t.Specular, t.Power,
            t.RangeValue, t.RangeMax, t.State,    t.SecondTexture};
}

std::string MaterialName(const TModTriangle& triangle, std::uint32_t index) {
    const MaterialValues usual = UsualMaterialValues();
    std::string name;
    for (auto [word, color, usualColor] : {std::tuple{"dif", &triangle.Diffuse, &usual.Diffuse},
                                           std::tuple{"amb", &triangle.Ambient, &usual.Ambient},
                                           std::tuple{"spc", &triangle.Specular, &usual.Specular}})
        if (!SameColor(*color, *usualColor))
            AppendField(name, word, {color->R, color->G, color->B, color->A});
    if (!SameBits(triangle.Power, usual.Power)) AppendField(name, "pow", {triangle.Power});
    if (!SameBits(triangle.RangeValue, usual.RangeMin) ||
        !SameBits(triangle.RangeMax, usual.RangeMax))
        AppendField(name, "rng", {triangle.RangeValue, triangle.RangeMax});
    // (Appended part by part: GCC 12 warns wrongly of overlapping copies in
    // "text" + std::string.)
    if (triangle.State != usual.State)
        name.append("st").append(std::to_string(triangle.State)).append(1, kSeparator);
    if (triangle.SecondTexture != usual.SecondTexture)
        name.append("dirt").append(std::to_string(triangle.SecondTexture)).append(1, kSeparator);
    // Written even when all values are usual, so the name is never empty. Distinct indices keep
    // apart materials that differ only in texture name, which is not in the name. State 2 with all
    // else usual and index 5 gives "st2_m5".
    name.append("m").append(std::to_string(index));
    return name;
}

std::optional<MaterialNameValues> ReadMaterialName(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find(kSeparator, start);
        parts.push_back(name.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The last part is the number, perhaps with an editor's ".NNN".
    std::string_view number = parts.back();
    // "m12.001" has its dot at 3 and size 7, so the last 4 characters go and "m12" is left.
    if (const std::size_t dot = number.find('.'); dot != std::string_view::npos &&
                                                  number.size() - dot == 4 &&
                                                  IsDigits(number.substr(dot + 1)))
        number = number.substr(0, dot);
    if (number.size() < 2 || number.front() != 'm' || !IsDigits(number.substr(1)))
        return std::nullopt;
    parts.pop_back();

    static constexpr std::string_view kWords[] = {"dif", "amb", "spc", "pow", "rng", "st", "dirt"};
    MaterialNameValues result{UsualMaterialValues(), {}, {}};
    MaterialValues& values = result.values;
    for (const std::string_view part : parts) {
        // Only lower-case letters make the word, so "powINF" splits into "pow" and "INF". A bare
        // "st" leaves rest empty and ends up unreadable.
        const std::size_t wordEnd =
            std::min(part.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), part.size());
        const std::string_view word = part.substr(0, wordEnd), rest = part.substr(wordEnd);
        // One unknown word rejects the whole name, as does the empty part between two separators
        // in a row; a known word with bad numbers is only listed in unreadable.
        if (std::find(std::begin(kWords), std::end(kWords), word) == std::end(kWords))
            return std::nullopt;
        bool read = false, beyond = false;
        if (word == "dif" || word == "amb" || word == "spc") {
            // Read into a local array because ReadNumbers may store some numbers before it fails,
            // and the usual colour must then stay whole.
            float numbers[4];
            read = ReadNumbers(rest, numbers, 4, beyond);
            if (read)
                (word == "dif" ? values.Diffuse
                 : word == "amb"
                     ? values.Ambient
                     : values.Specular) = {numbers[0], numbers[1], numbers[2], numbers[3]};
        } else if (word == "pow") {
            read = ReadNumbers(rest, &values.Power, 1, beyond);
        } else if (word == "rng") {
            float numbers[2];
            read = ReadNumbers(rest, numbers, 2, beyond);
            if (read) values.RangeMin = numbers[0], values.RangeMax = numbers[1];
        } else {
            const std::optional<std::uint32_t> whole = ReadWhole(rest);
            read = whole.has_value();
            if (read) (word == "st" ? values.State : values.SecondTexture) = *whole;
            if (read && word == "dirt" && *whole > kMaxSecondTexture && result.refusal.empty())
                result.refusal = std::string("second texture ")
                                     .append(std::to_string(*whole))
                                     .append(" is none a model holds (at most ")
                                     .append(std::to_string(kMaxSecondTexture))
                                     .append(")");
        }
        // A number beyond the range still counts as read and is stored as an infinity; the refusal
        // is what reports it. Only the first refusal is kept.
        if (beyond && result.refusal.empty())
            result.refusal =
                std::string("number in \"").append(part).append("\" too large for a single");
        if (!read) result.unreadable.emplace_back(part);
    }
    return result;
}
