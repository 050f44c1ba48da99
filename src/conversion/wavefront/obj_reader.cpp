#include "detail/obj_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "decimal_text.h"
#include "detail/line_reader.h"
#include "detail/map_options.h"
#include "detail/obj_face.h"
#include "detail/polygon_cut.h"
#include "detail/second_uv_faces.h"
#include "detail/words.h"
#include "errors.h"
#include "failure_text.h"
#include "file_names.h"
#include "file_system.h"
#include "material_name.h"
#include "number_reading.h"
#include "texture_naming.h"

namespace {

// Blender writes colours with six decimals.
constexpr float kColorTolerance = 1e-6f;

// The parts one after the other. (GCC 12 warns wrongly of overlapping copies
// in "text" + std::string.)
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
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

// True for an object or group name "NAME.uv2", perhaps with an editor's
// ".NNN" after it.
bool IsSecondUvObject(std::string_view name) {
    name = Trimmed(name);
    if (name.size() > 4 && name[name.size() - 4] == '.' &&
        name.substr(name.size() - 3).find_first_not_of("0123456789") == std::string_view::npos)
        name.remove_suffix(4);
    return name.ends_with(kSecondUvSuffix);
}

// Whether the faces that follow belong to the "NAME.uv2" object. Groups lie
// inside objects, so an object "o NAME.uv2" keeps its faces whatever groups
// follow; a group "g NAME.uv2" counts as the object too, and so does
// "g NAME.uv2_MATERIAL", as Blender names the groups of one object's faces by
// material.
class SecondUvScope {
public:
    void Object(std::string_view name) {
        object_ = IsSecondUvObject(name);
        group_ = false;
    }
    void Group(std::string_view name) {
        group_ = IsSecondUvObject(name);
        for (std::size_t at = name.find('_'); !group_ && at != std::string_view::npos;
             at = name.find('_', at + 1))
            group_ = IsSecondUvObject(name.substr(0, at));
    }
    bool Inside() const { return object_ || group_; }

private:
    bool object_ = false, group_ = false;
};

// The logical lines of a file: "\\" before a line's end joins the next one;
// LF or CR LF end lines.
class ObjLines {
public:
    // Reads file from where it stands.
    ObjLines(InputFile& file, std::string fileName)
        : lines_(file, {}, ObjReader::kMaxLineSize, std::move(fileName)) {}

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

    std::uint64_t BytesRead() const { return lines_.BytesRead(); }

private:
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

// Positions and texture coordinates the game cannot draw are refused; other
// values may be words such as "nan".
bool MustBeFinite(std::string_view keyword) { return keyword == "v" || keyword == "vt"; }

[[noreturn]] void FailNotFinite(const ObjLines& lines, std::string_view keyword) {
    lines.Fail(Joined({"finite number expected after \"", keyword, "\""}));
}

[[noreturn]] void FailTooLarge(const ObjLines& lines, std::string_view keyword) {
    lines.Fail(Joined({"number after \"", keyword, "\" too large for a single"}));
}

// A number word; fails the line for anything else.
float Number(const ObjLines& lines, std::string_view word, std::string_view keyword) {
    if (const std::optional<float> special = SpecialNumber(word)) {
        if (MustBeFinite(keyword)) FailNotFinite(lines, keyword);
        return *special;
    }
    const float value = NearestSingle(word);
    if (std::isnan(value) || word.empty())
        lines.Fail(Joined({"number expected after \"", keyword, "\""}));
    if (std::isinf(value)) FailTooLarge(lines, keyword);
    return value;
}

// V from the text of 1 - V, exactly (decimal_text.h).
float VFromText(const ObjLines& lines, std::string_view word) {
    if (SpecialNumber(word)) FailNotFinite(lines, "vt");
    char text[kMaxOneMinusSize];
    const char* end = OneMinusDecimal(word, text);
    // Text too long to subtract exactly goes through the nearest single.
    const float v =
        end == nullptr
            ? static_cast<float>(1.0 - static_cast<double>(Number(lines, word, "vt")))
            : NearestSingle(std::string_view(text, static_cast<std::size_t>(end - text)));
    // 1 - V is beyond a single's range only where V is.
    if (!std::isfinite(v)) FailTooLarge(lines, "vt");
    return v;
}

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
    std::string texture;  // the file-name part of map_Kd, with the extension asked for
};

// The material a triangle gets.
struct Material {
    MaterialValues values;
    std::string texName;
    std::string refusal;  // why a model cannot hold it, for the user; empty when it can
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
    rest = MapFile(rest);
    const std::size_t separator = rest.find_last_of("/\\");
    return separator == std::string_view::npos ? rest : rest.substr(separator + 1);
}

// A byte that ends or cuts a line or a name ("\r", "\0"); blank is a TAB
// that stands between words.
bool IsControlByte(char c, bool tabIsBlank) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !(tabIsBlank && c == '\t')) || byte == 0x7F;
}

// A texture name goes into the model as it is: with a control byte in it
// (a TAB too), the model would read back as something else.
void CheckTextureName(const ObjLines& lines, std::string_view name) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return IsControlByte(c, false); }))
        lines.Fail(Joined({"control character in texture name ", QuotedName(name)}));
}

// The texture name of a map_Kd line, with its extension changed to
// extension unless that is empty; refused where a model could not hold it.
std::string TextureName(const ObjLines& lines, std::string_view rest,
                        const std::string& extension) {
    const std::string_view file = TextureFile(rest);
    CheckTextureName(lines, file);
    std::string name = extension.empty()
                           ? std::string(file)
                           : ChangeFileExt(std::string(file), "." + extension, PathStyle::Posix);
    if (name.size() > kMaxTextureNameSize)
        lines.Fail(Joined({"texture name ", QuotedName(name), " longer than ",
                           std::to_string(kMaxTextureNameSize), " bytes"}));
    return name;
}

// A material name after "usemtl" or "newmtl": a TAB in it is a blank
// between its words, any other control byte refused.
std::string_view MaterialNameOf(const ObjLines& lines, std::string_view rest) {
    const std::string_view name = Trimmed(rest);
    if (std::any_of(name.begin(), name.end(), [](char c) { return IsControlByte(c, true); }))
        lines.Fail(Joined({"control character in material name ", QuotedName(name)}));
    return name;
}

}  // namespace

struct ObjReader::State {
    explicit State(InputFile& file) : obj(file) {}

    InputFile& obj;
    std::string folder, textureExtension;
    std::unordered_map<std::string, MtlMaterial> mtl;
    std::unordered_map<std::string, Material> materials;              // by usemtl name, as resolved
    std::set<std::pair<std::uint64_t, std::uint64_t>> librariesRead;  // by Identity
    std::unordered_set<std::string> librariesNamed;                   // mtllib lines' names
    std::vector<Vec3> positions, normals;
    std::vector<std::array<float, 2>> textureCoordinates;  // U, V
    std::uint64_t triangles = 0;                           // announced
    std::uint64_t made = 0;                                // handed to ready so far
    std::uint64_t firstPassBytes = 0;
    bool unusualRange = false;
    SecondUvFaces secondUv;
    std::uint64_t withoutSecondUv = 0;  // model faces that no "NAME.uv2" face fits
    std::vector<std::string> warnings;
    // For the warnings made at the end: the materials that took the usual
    // values by their names, and whether any corner had texture coordinates.
    std::vector<std::string> materialsWithoutValues;
    bool anyTextureCoordinates = false;
    std::vector<std::string> allWarnings;

    // The second pass, through the model objects' faces, with its counts of
    // v, vt, vn lines, which give negative indices their meaning.
    struct SecondPass {
        std::unique_ptr<ObjLines> lines;
        std::uint64_t v = 0, vt = 0, vn = 0;
        SecondUvScope secondUvScope;
        bool ended = false;
        const Material* material = nullptr;
        std::vector<Corner> corners;
    } pass;
    std::deque<TModTriangle> ready;

    const Material& Resolve(std::string_view name) {
        const std::string key(name);
        if (const auto found = materials.find(key); found != materials.end()) return found->second;
        Material material;
        const std::optional<MaterialNameValues> fromName = ReadMaterialName(name);
        material.values = fromName ? fromName->values : UsualMaterialValues();
        if (fromName) {
            if (!fromName->refusal.empty())
                material.refusal = Joined({"material ", QuotedName(name), ": ", fromName->refusal});
            for (const std::string& field : fromName->unreadable)
                warnings.push_back(Joined({"material ", QuotedName(name), ": ", QuotedName(field),
                                           " unreadable; the usual value is taken"}));
        } else if (!name.empty()) {
            materialsWithoutValues.push_back(key);
        }
        if (const auto found = mtl.find(key); found != mtl.end()) {
            const MtlMaterial& m = found->second;
            MaterialValues& values = material.values;
            // A name without values takes only the colour an editor shows:
            // editors' "Ka" and "Ks" (Blender's 1 and 0.5) mean other things
            // than the game's ambient and specular colours.
            if (!fromName ||
                (m.kd && !(Near(m.kd->x, values.Diffuse.R) && Near(m.kd->y, values.Diffuse.G) &&
                           Near(m.kd->z, values.Diffuse.B))))
                // Changed in an editor: the editor's colour.
                values.Diffuse = WithRgb(values.Diffuse, m.kd);
            material.texName = m.texture;
        }
        return materials.emplace(key, std::move(material)).first->second;
    }

    // The material of a "usemtl" line; fails the line for one a model cannot hold.
    const Material& UseMaterial(const ObjLines& lines, std::string_view rest) {
        const Material& material = Resolve(MaterialNameOf(lines, rest));
        if (!material.refusal.empty()) lines.Fail(material.refusal);
        return material;
    }

    // The library open as file, unless read already under any name.
    void ReadMtl(InputFile& file, std::string_view name) {
        if (!librariesRead.insert(file.Identity()).second) return;
        const auto lines = std::make_unique<ObjLines>(file, ShownName(name));
        MtlMaterial* current = nullptr;
        std::string_view line;
        for (;;) {
            try {
                if (!lines->Next(line)) break;
            } catch (const EInOutError& error) {
                throw EInOutError(error.ErrorCode(), Joined({ShownName(name), ": ", error.what()}));
            }
            auto [keyword, rest] = Statement(line);
            if (keyword == "newmtl") {
                current = &mtl[std::string(MaterialNameOf(*lines, rest))];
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
                current->texture = TextureName(*lines, rest, textureExtension);
            }
        }
    }

    // The library of that name, or null for one that is not there; one that
    // is there but cannot be read is a failure.
    std::unique_ptr<InputFile> OpenLibrary(std::string_view name) const {
        try {
            return std::make_unique<InputFile>(folder + std::string(name));
        } catch (const EInOutError& error) {
            if (error.ErrorCode() != kFileNotFound && error.ErrorCode() != kInvalidFilename)
                throw EInOutError(error.ErrorCode(), Joined({ShownName(name), ": ", error.what()}));
            return nullptr;
        }
    }

    // A missing library leaves its materials to their names, with a warning.
    void ReadLibrary(std::string_view name) {
        if (const std::unique_ptr<InputFile> file = OpenLibrary(name))
            ReadMtl(*file, name);
        else
            warnings.push_back(Joined({"MTL file ", QuotedName(name),
                                       " not found; its materials take the usual values"}));
    }

    void ReadLibraries(std::string_view rest) {
        // Names with blanks are one name when a file has it.
        const std::string whole(Trimmed(rest));
        // A name given again is not even opened again.
        if (whole.empty() || !librariesNamed.insert(whole).second) return;
        if (const std::unique_ptr<InputFile> file = OpenLibrary(whole)) {
            ReadMtl(*file, whole);
            return;
        }
        for (std::string_view word; !(word = NextWord(rest)).empty();) ReadLibrary(word);
    }

    // The first pass: the v, vt and vn lines' values, the libraries, the
    // "NAME.uv2" faces, the triangle count and the ranges.
    void FirstPass() {
        ObjLines lines(obj, "");
        SecondUvScope secondUvScope;
        const Material* faceMaterial = nullptr;
        std::vector<Corner> faceCorners;
        std::string_view line;
        while (lines.Next(line)) {
            auto [keyword, rest] = Statement(line);
            if (keyword.empty()) continue;
            if (keyword == "v") {
                positions.push_back(Numbers(lines, rest, "v"));
            } else if (keyword == "vt") {
                const std::string_view u = NextWord(rest), v = NextWord(rest);
                if (u.empty()) lines.Fail("number expected after \"vt\"");
                textureCoordinates.push_back(
                    {Number(lines, u, "vt"), v.empty() ? 1.0f : VFromText(lines, v)});
            } else if (keyword == "vn") {
                normals.push_back(Numbers(lines, rest, "vn"));
            } else if (keyword == "mtllib") {
                ReadLibraries(rest);
            } else if (keyword == "o") {
                secondUvScope.Object(rest);
            } else if (keyword == "g") {
                secondUvScope.Group(rest);
            } else if (keyword == "usemtl") {
                faceMaterial = &UseMaterial(lines, rest);
            } else if (keyword == "f" && secondUvScope.Inside()) {
                // Its indices count only earlier lines: its positions are known now.
                ReadCorners(lines, rest, positions.size(), textureCoordinates.size(),
                            normals.size(), faceCorners);
                secondUv.Add(faceCorners, positions);
            } else if (keyword == "f") {
                std::uint64_t count = 0;
                while (!NextWord(rest).empty()) ++count;
                if (count < 3) lines.Fail("face with fewer than three corners");
                triangles += count - 2;
                if (triangles > std::numeric_limits<std::uint32_t>::max())
                    lines.Fail(Joined({"more than ",
                                       std::to_string(std::numeric_limits<std::uint32_t>::max()),
                                       " triangles"}));
                if (faceMaterial == nullptr) faceMaterial = &Resolve("");
                const MaterialValues& values = faceMaterial->values;
                if (std::bit_cast<std::uint32_t>(values.RangeMin) !=
                        std::bit_cast<std::uint32_t>(kUsualRangeMin) ||
                    std::bit_cast<std::uint32_t>(values.RangeMax) !=
                        std::bit_cast<std::uint32_t>(kUsualRangeMax))
                    unusualRange = true;
            }
        }
        firstPassBytes = lines.BytesRead();
        secondUv.Index();
    }

    // Index word of a corner, resolved against count lines so far; -1 for empty.
    static std::int64_t Index(const ObjLines& lines, std::string_view word, std::uint64_t count,
                              std::string_view what, std::string_view plural) {
        if (word.empty()) return -1;
        const bool negative = word.front() == '-';
        const std::string_view digits = negative ? word.substr(1) : word;
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            lines.Fail(Joined({QuotedName(word), " is not a ", what, " index"}));
        std::uint64_t value = 0;
        for (const char c : digits) {
            value = 10 * value + static_cast<std::uint64_t>(c - '0');
            if (value > (std::uint64_t{1} << 40)) break;
        }
        const std::int64_t index =
            negative ? static_cast<std::int64_t>(count) - static_cast<std::int64_t>(value)
                     : static_cast<std::int64_t>(value) - 1;
        if (value == 0 || index < 0 || index >= static_cast<std::int64_t>(count))
            lines.Fail(Joined({what, " index ", ShownName(word), " out of range (",
                               std::to_string(count), " ", plural, ")"}));
        return index;
    }

    // A face's corners, against the counts of v, vt and vn lines before it.
    static void ReadCorners(const ObjLines& lines, std::string_view rest, std::uint64_t vCount,
                            std::uint64_t vtCount, std::uint64_t vnCount,
                            std::vector<Corner>& corners) {
        corners.clear();
        for (std::string_view word; !(word = NextWord(rest)).empty();) {
            const std::size_t slash1 = word.find('/');
            const std::size_t slash2 =
                slash1 == std::string_view::npos ? slash1 : word.find('/', slash1 + 1);
            Corner corner;
            corner.v = Index(lines, word.substr(0, slash1), vCount, "vertex", "vertices");
            if (corner.v < 0) lines.Fail(Joined({QuotedName(word), " has no vertex index"}));
            if (slash1 != std::string_view::npos) {
                corner.vt = Index(lines, word.substr(slash1 + 1, slash2 - slash1 - 1), vtCount,
                                  "texture coordinate", "texture coordinates");
                if (slash2 != std::string_view::npos)
                    corner.vn = Index(lines, word.substr(slash2 + 1), vnCount, "normal", "normals");
            }
            corners.push_back(corner);
        }
        if (corners.size() < 3) lines.Fail("face with fewer than three corners");
        if (corners.size() > ObjReader::kMaxCorners)
            lines.Fail(Joined(
                {"face with more than ", std::to_string(ObjReader::kMaxCorners), " corners"}));
    }

    // The second pass: reads up to the next face of a model object into
    // corners; false at the end of the file, once it has proved to be the
    // file that the first pass read.
    bool NextFace() {
        std::string_view line;
        while (pass.lines->Next(line)) {
            auto [keyword, rest] = Statement(line);
            if (keyword.empty()) continue;
            if (keyword == "v") {
                if (++pass.v > positions.size()) throw EFileChangedError();
            } else if (keyword == "vt") {
                if (++pass.vt > textureCoordinates.size()) throw EFileChangedError();
            } else if (keyword == "vn") {
                if (++pass.vn > normals.size()) throw EFileChangedError();
            } else if (keyword == "o") {
                pass.secondUvScope.Object(rest);
            } else if (keyword == "g") {
                pass.secondUvScope.Group(rest);
            } else if (keyword == "usemtl") {
                pass.material = &UseMaterial(*pass.lines, rest);
            } else if (keyword == "f" && !pass.secondUvScope.Inside()) {
                ReadCorners(*pass.lines, rest, pass.v, pass.vt, pass.vn, pass.corners);
                return true;
            }
        }
        if (pass.lines->BytesRead() != firstPassBytes || made != triangles)
            throw EFileChangedError();
        return false;
    }

    void AddFaceTriangles();
    void Finish();
};

void ObjReader::State::AddFaceTriangles() {
    const std::vector<Corner>& corners = pass.corners;
    std::vector<Vec3> points;
    points.reserve(corners.size());
    for (const Corner& corner : corners)
        points.push_back(positions[static_cast<std::size_t>(corner.v)]);
    const Vec3 normal = PolygonNormal(points);
    std::vector<std::int64_t> secondVt;
    if (!secondUv.Empty() && !secondUv.Match(points, positions, secondVt)) ++withoutSecondUv;
    if (pass.material == nullptr) pass.material = &Resolve("");
    const Material& material = *pass.material;
    const std::vector<std::array<std::size_t, 3>> cut = Triangulate(points, normal);
    // The model's head holds the first pass's count.
    if (cut.size() > triangles - made) throw EFileChangedError();
    made += cut.size();
    const auto coordinates = [&](std::int64_t index) {
        return index < 0 ? std::array<float, 2>{0, 0}
                         : textureCoordinates[static_cast<std::size_t>(index)];
    };
    for (const auto& triangle : cut) {
        TModTriangle& t = ready.emplace_back();
        for (int i = 0; i < 3; ++i) {
            const std::size_t k = triangle[static_cast<std::size_t>(i)];
            const Corner& corner = corners[k];
            TModVertex& v = t.Vertices[i];
            v.X = points[k].x, v.Y = points[k].y, v.Z = points[k].z;
            // A normal that is no number is the face's, as the lossless output writes it.
            Vec3 n = corner.vn < 0 ? normal : normals[static_cast<std::size_t>(corner.vn)];
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) n = normal;
            v.NX = n.x, v.NY = n.y, v.NZ = n.z;
            if (corner.vt >= 0) anyTextureCoordinates = true;
            const std::array<float, 2> uv = coordinates(corner.vt);
            v.U = uv[0], v.V = uv[1];
            const std::array<float, 2> uv2 = coordinates(secondVt.empty() ? -1 : secondVt[k]);
            v.U2 = uv2[0], v.V2 = uv2[1];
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

void ObjReader::State::Finish() {
    pass.ended = true;
    if (withoutSecondUv == 0) return;
    const bool one = withoutSecondUv == 1;
    warnings.push_back(Joined({std::to_string(withoutSecondUv), one ? " face fits" : " faces fit",
                               " no face of the \".uv2\" object: ", one ? "its" : "their",
                               " second texture coordinates are 0 0"}));
}

ObjReader::ObjReader(InputFile& obj, const std::string& objPath,
                     const std::string& textureExtension)
    : state_(std::make_unique<State>(obj)) {
    State& s = *state_;
    s.folder = ExtractFilePath(objPath);
    s.textureExtension = textureExtension;
    s.FirstPass();
    obj.Rewind();
    s.pass.lines = std::make_unique<ObjLines>(obj, "");
}

ObjReader::~ObjReader() = default;

std::uint32_t ObjReader::TriangleCount() const {
    return static_cast<std::uint32_t>(state_->triangles);
}

bool ObjReader::HasUnusualRange() const { return state_->unusualRange; }

const std::vector<std::string>& ObjReader::Warnings() const {
    State& s = *state_;
    s.allWarnings = s.warnings;
    if (s.triangles == 0) return s.allWarnings;
    if (!s.materialsWithoutValues.empty()) {
        // A few names say enough.
        constexpr std::size_t kShownMaterials = 8;
        std::string names;
        for (std::size_t i = 0; i < std::min(s.materialsWithoutValues.size(), kShownMaterials); ++i)
            names.append(i == 0 ? "" : ", ").append(QuotedName(s.materialsWithoutValues[i]));
        if (s.materialsWithoutValues.size() > kShownMaterials)
            names.append(" and ")
                .append(std::to_string(s.materialsWithoutValues.size() - kShownMaterials))
                .append(" more");
        s.allWarnings.push_back(
            Joined({"materials without values in their names take the usual ones (ambient 0.5, "
                    "specular 0, range 0 to 1000000, second texture 1) and their Kd: ",
                    names}));
    }
    if (std::all_of(s.materials.begin(), s.materials.end(),
                    [](const auto& entry) { return entry.first.empty(); }))
        s.allWarnings.push_back(
            "no \"usemtl\": every triangle is untextured and shown at every distance");
    if (!s.anyTextureCoordinates)
        s.allWarnings.push_back("no \"vt\": every texture coordinate is 0 0");
    return s.allWarnings;
}

bool ObjReader::ReadTriangle(TModTriangle& triangle) {
    State& s = *state_;
    while (s.ready.empty()) {
        if (s.pass.ended || !s.NextFace()) {
            if (!s.pass.ended) s.Finish();
            return false;
        }
        s.AddFaceTriangles();
    }
    triangle = std::move(s.ready.front());
    s.ready.pop_front();
    return true;
}
