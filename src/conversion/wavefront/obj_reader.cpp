#include "detail/obj_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "decimal_text.h"
#include "detail/line_reader.h"
#include "errors.h"
#include "file_names.h"
#include "file_system.h"
#include "material_name.h"
#include "number_reading.h"

namespace {

// Blender writes colours with six decimals.
constexpr float kColorTolerance = 1e-6f;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The parts one after the other. (GCC 12 warns wrongly of overlapping copies
// in "text" + std::string.)
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

std::string_view TrimmedLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    text = TrimmedLeft(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The next blank-separated word of text, taken off its front; empty at the end.
std::string_view NextWord(std::string_view& text) {
    text = TrimmedLeft(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The words of NonFiniteWord, also with "+" and as "infinity", as editors write them.
std::optional<float> SpecialNumber(std::string_view word) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (const std::optional<float> value = NonFiniteWord(word)) return value;
    const bool negative = word.starts_with('-');
    if (!IsWordInAnyCase(word.substr(negative ? 1 : 0), "infinity")) return std::nullopt;
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
}

// True for an object name "NAME.uv2", perhaps with an editor's ".NNN" after it.
bool IsSecondUvObject(std::string_view name) {
    name = Trimmed(name);
    if (name.size() > 4 && name[name.size() - 4] == '.' &&
        name.substr(name.size() - 3).find_first_not_of("0123456789") == std::string_view::npos)
        name.remove_suffix(4);
    return name.ends_with(kSecondUvSuffix);
}

// The logical lines of a file: "\\" before a line's end joins the next one;
// LF or CR LF end lines.
class ObjLines {
public:
    ObjLines(const std::string& path, std::string fileName)
        : file_(path), lines_(file_, {}, ObjReader::kMaxLineSize, std::move(fileName)) {}

    // The next line, valid until the next call; false at the end of the file.
    bool Next(std::string_view& line) {
        joined_.clear();
        bool continued = false;
        for (;;) {
            std::string_view piece;
            if (!lines_.Next(piece)) {
                if (!continued) return false;
                break;
            }
            if (!continued) first_ = lines_.Number();
            const bool continues = !piece.empty() && piece.back() == '\\';
            if (!continues && !continued) {
                line = piece;
                return true;
            }
            if (continues) piece.remove_suffix(1);
            if (joined_.size() + piece.size() > ObjReader::kMaxLineSize)
                Fail(Joined(
                    {"line longer than ", std::to_string(ObjReader::kMaxLineSize), " bytes"}));
            joined_ += piece;
            if (!continues) break;
            joined_ += ' ';
            continued = true;
        }
        line = joined_;
        return true;
    }

    // The number of the line given last (of its first part), from 1.
    std::uint64_t Number() const { return first_; }

    [[noreturn]] void Fail(const std::string& what) const { lines_.Fail(first_, what); }

private:
    InputFile file_;
    LineReader lines_;
    std::uint64_t first_ = 0;
    std::string joined_;
};

// A statement's keyword and the rest of its line; an empty keyword for blank
// and comment lines.
std::pair<std::string_view, std::string_view> Statement(std::string_view line) {
    line = TrimmedLeft(line);
    if (line.empty() || line.front() == '#') return {};
    const std::string_view keyword = NextWord(line);
    return {keyword, line};
}

// A number word; fails the line for anything else.
float Number(const ObjLines& lines, std::string_view word, std::string_view keyword) {
    if (const std::optional<float> special = SpecialNumber(word)) return *special;
    const float value = NearestSingle(word);
    if (std::isnan(value) || word.empty())
        lines.Fail(Joined({"number expected after \"", keyword, "\""}));
    return value;
}

// V from the text of 1 - V, exactly (decimal_text.h).
float VFromText(const ObjLines& lines, std::string_view word) {
    if (const std::optional<float> special = SpecialNumber(word)) return -*special;
    char text[kMaxOneMinusSize];
    const char* end = OneMinusDecimal(word, text);
    if (end == nullptr) {
        // Text too long to subtract exactly.
        const float value = NearestSingle(word);
        if (std::isnan(value)) lines.Fail("number expected after \"vt\"");
        return static_cast<float>(1.0 - static_cast<double>(value));
    }
    return NearestSingle(std::string_view(text, static_cast<std::size_t>(end - text)));
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The three numbers after keyword; fails the line for fewer or other words.
Vec3 Numbers(const ObjLines& lines, std::string_view rest, std::string_view keyword) {
    float values[3];
    for (float& value : values) {
        const std::string_view word = NextWord(rest);
        if (word.empty()) lines.Fail(Joined({"number expected after \"", keyword, "\""}));
        value = Number(lines, word, keyword);
    }
    return {values[0], values[1], values[2]};
}

struct MtlMaterial {
    std::optional<Vec3> kd, ka, ks;
    std::string texture;  // the file-name part of map_Kd
};

// The material a triangle gets.
struct Material {
    MaterialValues values;
    std::string texName;
};

bool Near(float a, float b) {
    return std::fabs(a - b) <= kColorTolerance * std::max(1.f, std::fabs(a));
}

TModColor WithRgb(const TModColor& color, const std::optional<Vec3>& rgb) {
    if (!rgb) return color;
    return {rgb->x, rgb->y, rgb->z, color.A};
}

// The file-name part of a map_Kd line's file, after its options.
std::string_view TextureFile(std::string_view rest) {
    rest = Trimmed(rest);
    if (!rest.empty() && rest.front() == '-') {
        // Options come first; the name is the last word.
        const std::size_t blank = rest.find_last_of(" \t");
        rest = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
    }
    const std::size_t separator = rest.find_last_of("/\\");
    return separator == std::string_view::npos ? rest : rest.substr(separator + 1);
}

// A corner's indices, from 0; -1 where the corner has none.
struct Corner {
    std::int64_t v = -1, vt = -1, vn = -1;
};

}  // namespace

struct ObjReader::State {
    std::string objPath, folder, textureExtension;
    std::unordered_map<std::string, MtlMaterial> mtl;
    std::unordered_map<std::string, Material> materials;  // by usemtl name, as resolved
    std::vector<Vec3> positions, normals;
    std::vector<std::array<float, 2>> textureCoordinates;  // U, V
    std::uint64_t triangles = 0;
    bool unusualRange = false;
    bool hasSecondUv = false;
    std::vector<std::string> warnings;

    // A cursor through the OBJ file with its own counts of v, vt, vn lines,
    // which give negative indices their meaning. The cursor furthest ahead
    // fills the shared tables.
    struct Cursor {
        std::unique_ptr<ObjLines> lines;
        std::uint64_t v = 0, vt = 0, vn = 0;
        bool inSecondUv = false;
        const Material* material = nullptr;
        std::vector<Corner> corners;
    };
    Cursor main, secondUv;
    bool secondUvAtEnd = false;
    std::deque<TModTriangle> ready;

    const Material& Resolve(std::string_view name) {
        const std::string key(name);
        if (const auto found = materials.find(key); found != materials.end()) return found->second;
        Material material;
        const std::optional<MaterialValues> fromName = ReadMaterialName(name);
        material.values = fromName.value_or(UsualMaterialValues());
        if (const auto found = mtl.find(key); found != mtl.end()) {
            const MtlMaterial& m = found->second;
            MaterialValues& values = material.values;
            if (!fromName) {
                values.Diffuse = WithRgb(values.Diffuse, m.kd);
                values.Ambient = WithRgb(values.Ambient, m.ka);
                values.Specular = WithRgb(values.Specular, m.ks);
            } else if (m.kd &&
                       !(Near(m.kd->x, values.Diffuse.R) && Near(m.kd->y, values.Diffuse.G) &&
                         Near(m.kd->z, values.Diffuse.B))) {
                // Changed in an editor: the editor's colour.
                values.Diffuse = WithRgb(values.Diffuse, m.kd);
            }
            if (!m.texture.empty())
                material.texName =
                    textureExtension.empty()
                        ? m.texture
                        : ChangeFileExt(m.texture, "." + textureExtension, PathStyle::Posix);
        }
        return materials.emplace(key, std::move(material)).first->second;
    }

    void ReadMtl(std::string_view name) {
        const std::string path = folder + std::string(name);
        std::unique_ptr<ObjLines> lines;
        try {
            lines = std::make_unique<ObjLines>(path, std::string(name));
        } catch (const EInOutError&) {
            return;  // a missing library leaves its materials to their names
        }
        MtlMaterial* current = nullptr;
        std::string_view line;
        while (lines->Next(line)) {
            auto [keyword, rest] = Statement(line);
            if (keyword == "newmtl") {
                current = &mtl[std::string(Trimmed(rest))];
                *current = {};
                continue;
            }
            if (current == nullptr) continue;
            if (keyword == "Kd" || keyword == "Ka" || keyword == "Ks") {
                std::optional<Vec3>& target = keyword == "Kd"   ? current->kd
                                              : keyword == "Ka" ? current->ka
                                                                : current->ks;
                target = Numbers(*lines, rest, keyword);
            } else if (keyword == "map_Kd") {
                current->texture = std::string(TextureFile(rest));
            }
        }
    }

    void ReadLibraries(std::string_view rest) {
        // Names with blanks are one name when a file has it.
        const std::string whole(Trimmed(rest));
        if (whole.empty()) return;
        try {
            InputFile probe(folder + whole);
        } catch (const EInOutError&) {
            for (std::string_view word; !(word = NextWord(rest)).empty();) ReadMtl(word);
            return;
        }
        ReadMtl(whole);
    }

    // The first pass: libraries, the triangle count, the ranges.
    void Count() {
        ObjLines lines(objPath, "");
        bool inSecondUv = false;
        const Material* material = nullptr;
        std::string_view line;
        while (lines.Next(line)) {
            auto [keyword, rest] = Statement(line);
            if (keyword == "mtllib") {
                ReadLibraries(rest);
            } else if (keyword == "o") {
                inSecondUv = IsSecondUvObject(rest);
                hasSecondUv = hasSecondUv || inSecondUv;
            } else if (keyword == "usemtl") {
                material = &Resolve(Trimmed(rest));
            } else if (keyword == "f" && !inSecondUv) {
                std::uint64_t corners = 0;
                while (!NextWord(rest).empty()) ++corners;
                if (corners < 3) lines.Fail("face with fewer than three corners");
                triangles += corners - 2;
                if (triangles > std::numeric_limits<std::uint32_t>::max())
                    lines.Fail(Joined({"more than ",
                                       std::to_string(std::numeric_limits<std::uint32_t>::max()),
                                       " triangles"}));
                if (material == nullptr) material = &Resolve("");
                const MaterialValues& values = material->values;
                if (std::bit_cast<std::uint32_t>(values.RangeMin) !=
                        std::bit_cast<std::uint32_t>(kUsualRangeMin) ||
                    std::bit_cast<std::uint32_t>(values.RangeMax) !=
                        std::bit_cast<std::uint32_t>(kUsualRangeMax))
                    unusualRange = true;
            }
        }
    }

    // Index word of a corner, resolved against the cursor's count; -1 for empty.
    static std::int64_t Index(const ObjLines& lines, std::string_view word, std::uint64_t count,
                              std::string_view what, std::string_view plural) {
        if (word.empty()) return -1;
        const bool negative = word.front() == '-';
        const std::string_view digits = negative ? word.substr(1) : word;
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            lines.Fail(Joined({"\"", word, "\" is not a ", what, " index"}));
        std::uint64_t value = 0;
        for (const char c : digits) {
            value = 10 * value + static_cast<std::uint64_t>(c - '0');
            if (value > (std::uint64_t{1} << 40)) break;
        }
        const std::int64_t index =
            negative ? static_cast<std::int64_t>(count) - static_cast<std::int64_t>(value)
                     : static_cast<std::int64_t>(value) - 1;
        if (value == 0 || index < 0 || index >= static_cast<std::int64_t>(count))
            lines.Fail(Joined({what, " index ", word, " out of range (", std::to_string(count), " ",
                               plural, ")"}));
        return index;
    }

    // Reads cursor's lines up to its next face in a model object (or, for
    // secondUvFace, in a "NAME.uv2" object) into cursor.corners; false at
    // the end of the file.
    bool NextFace(Cursor& cursor, bool secondUvFace) {
        ObjLines& lines = *cursor.lines;
        std::string_view line;
        while (lines.Next(line)) {
            auto [keyword, rest] = Statement(line);
            if (keyword.empty()) continue;
            if (keyword == "v") {
                if (cursor.v++ == positions.size()) positions.push_back(Numbers(lines, rest, "v"));
            } else if (keyword == "vt") {
                if (cursor.vt++ == textureCoordinates.size()) {
                    const std::string_view u = NextWord(rest), v = NextWord(rest);
                    if (u.empty()) lines.Fail("number expected after \"vt\"");
                    textureCoordinates.push_back(
                        {Number(lines, u, "vt"), v.empty() ? 1.0f : VFromText(lines, v)});
                }
            } else if (keyword == "vn") {
                if (cursor.vn++ == normals.size()) normals.push_back(Numbers(lines, rest, "vn"));
            } else if (keyword == "o") {
                cursor.inSecondUv = IsSecondUvObject(rest);
            } else if (keyword == "usemtl") {
                if (!secondUvFace) cursor.material = &Resolve(Trimmed(rest));
            } else if (keyword == "f" && cursor.inSecondUv == secondUvFace) {
                ReadCorners(cursor, rest);
                return true;
            }
        }
        return false;
    }

    void ReadCorners(Cursor& cursor, std::string_view rest) {
        const ObjLines& lines = *cursor.lines;
        cursor.corners.clear();
        for (std::string_view word; !(word = NextWord(rest)).empty();) {
            const std::size_t slash1 = word.find('/');
            const std::size_t slash2 =
                slash1 == std::string_view::npos ? slash1 : word.find('/', slash1 + 1);
            Corner corner;
            corner.v = Index(lines, word.substr(0, slash1), cursor.v, "vertex", "vertices");
            if (corner.v < 0) lines.Fail(Joined({"\"", word, "\" has no vertex index"}));
            if (slash1 != std::string_view::npos) {
                corner.vt = Index(lines, word.substr(slash1 + 1, slash2 - slash1 - 1), cursor.vt,
                                  "texture coordinate", "texture coordinates");
                if (slash2 != std::string_view::npos)
                    corner.vn =
                        Index(lines, word.substr(slash2 + 1), cursor.vn, "normal", "normals");
            }
            cursor.corners.push_back(corner);
        }
        if (cursor.corners.size() < 3) lines.Fail("face with fewer than three corners");
        if (cursor.corners.size() > ObjReader::kMaxCorners)
            lines.Fail(Joined(
                {"face with more than ", std::to_string(ObjReader::kMaxCorners), " corners"}));
    }

    // The next face of the "NAME.uv2" objects, in step with the model's
    // faces; its corners' coordinates when it has as many corners.
    std::vector<std::array<float, 2>> SecondUv(std::size_t cornerCount) {
        std::vector<std::array<float, 2>> uv;
        if (!hasSecondUv || secondUvAtEnd) return uv;
        if (!NextFace(secondUv, true)) {
            secondUvAtEnd = true;
            return uv;
        }
        if (secondUv.corners.size() != cornerCount) return uv;
        for (const Corner& corner : secondUv.corners)
            uv.push_back(corner.vt < 0 ? std::array<float, 2>{0, 0}
                                       : textureCoordinates[static_cast<std::size_t>(corner.vt)]);
        return uv;
    }

    void AddFaceTriangles();
};

namespace {

// Newell's normal of a polygon: its area's direction, for any polygon.
Vec3 PolygonNormal(const std::vector<Vec3>& points) {
    double n[3] = {0, 0, 0};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % points.size()];
        n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
        n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
        n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 1};
    return {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
}

// The polygon's triangles as corner numbers, by clipping ears of its
// projection on the plane that its normal is most across; every triangle
// turns the polygon's way, so none folds over.
std::vector<std::array<std::size_t, 3>> Triangulate(const std::vector<Vec3>& points,
                                                    const Vec3& normal) {
    const std::size_t n = points.size();
    std::vector<std::array<std::size_t, 3>> triangles;
    if (n == 3) return {{0, 1, 2}};
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Coordinates of the projection, turned so that the polygon runs anticlockwise.
    std::vector<std::array<double, 2>> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& q = points[i];
        if (az >= ax && az >= ay)
            p[i] = {q.x, normal.z >= 0 ? q.y : -double(q.y)};
        else if (ax >= ay)
            p[i] = {q.y, normal.x >= 0 ? q.z : -double(q.z)};
        else
            p[i] = {q.z, normal.y >= 0 ? q.x : -double(q.x)};
    }
    const auto cross = [&](std::size_t a, std::size_t b, std::size_t c) {
        return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) -
               (p[b][1] - p[a][1]) * (p[c][0] - p[a][0]);
    };
    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i) left[i] = i;
    while (left.size() > 3) {
        const std::size_t m = left.size();
        std::size_t ear = m;
        for (std::size_t k = 0; k < m && ear == m; ++k) {
            const std::size_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
            if (cross(a, b, c) <= 0) continue;
            bool empty = true;
            for (const std::size_t other : left) {
                if (other == a || other == b || other == c) continue;
                if (p[other] == p[a] || p[other] == p[b] || p[other] == p[c]) continue;
                if (cross(a, b, other) >= 0 && cross(b, c, other) >= 0 && cross(c, a, other) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (empty) ear = k;
        }
        // A polygon without an ear is degenerate (all its corners in a line,
        // or crossing itself): any corner will do.
        if (ear == m) ear = 0;
        triangles.push_back({left[(ear + m - 1) % m], left[ear], left[(ear + 1) % m]});
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    triangles.push_back({left[0], left[1], left[2]});
    return triangles;
}

}  // namespace

void ObjReader::State::AddFaceTriangles() {
    const std::vector<Corner>& corners = main.corners;
    std::vector<Vec3> points;
    points.reserve(corners.size());
    for (const Corner& corner : corners)
        points.push_back(positions[static_cast<std::size_t>(corner.v)]);
    const Vec3 normal = PolygonNormal(points);
    const std::vector<std::array<float, 2>> uv2 = SecondUv(corners.size());
    if (main.material == nullptr) main.material = &Resolve("");
    const Material& material = *main.material;
    for (const auto& triangle : Triangulate(points, normal)) {
        TModTriangle& t = ready.emplace_back();
        for (int i = 0; i < 3; ++i) {
            const std::size_t k = triangle[static_cast<std::size_t>(i)];
            const Corner& corner = corners[k];
            TModVertex& v = t.Vertices[i];
            v.X = points[k].x, v.Y = points[k].y, v.Z = points[k].z;
            const Vec3 n = corner.vn < 0 ? normal : normals[static_cast<std::size_t>(corner.vn)];
            v.NX = n.x, v.NY = n.y, v.NZ = n.z;
            if (corner.vt >= 0) {
                const auto& uv = textureCoordinates[static_cast<std::size_t>(corner.vt)];
                v.U = uv[0], v.V = uv[1];
            } else {
                v.U = 0, v.V = 0;
            }
            if (!uv2.empty())
                v.U2 = uv2[k][0], v.V2 = uv2[k][1];
            else
                v.U2 = 0, v.V2 = 0;
        }
        const MaterialValues& values = material.values;
        t.Diffuse = values.Diffuse;
        t.Ambient = values.Ambient;
        t.Specular = values.Specular;
        t.Power = values.Power;
        t.TexName = material.texName;
        t.RangeValue = values.RangeMin;
        t.RangeMax = values.RangeMax;
        t.State = values.State;
        t.SecondTexture = values.SecondTexture;
    }
}

ObjReader::ObjReader(const std::string& objPath, const std::string& textureExtension)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.objPath = objPath;
    s.folder = ExtractFilePath(objPath);
    s.textureExtension = textureExtension;
    s.Count();
    s.main.lines = std::make_unique<ObjLines>(objPath, "");
    if (s.hasSecondUv) s.secondUv.lines = std::make_unique<ObjLines>(objPath, "");
}

ObjReader::~ObjReader() = default;

std::uint32_t ObjReader::TriangleCount() const {
    return static_cast<std::uint32_t>(state_->triangles);
}

bool ObjReader::HasUnusualRange() const { return state_->unusualRange; }

const std::vector<std::string>& ObjReader::Warnings() const { return state_->warnings; }

bool ObjReader::ReadTriangle(TModTriangle& triangle) {
    State& s = *state_;
    while (s.ready.empty()) {
        if (!s.NextFace(s.main, false)) return false;
        s.AddFaceTriangles();
    }
    triangle = std::move(s.ready.front());
    s.ready.pop_front();
    return true;
}
