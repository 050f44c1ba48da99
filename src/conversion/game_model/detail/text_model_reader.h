#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "detail/model_source.h"
#include "file_system.h"

class LineReader;

// Reads a text model (model_kind.h), versions 1 to 3, a piece of the file at a
// time: memory follows the longest line, never the file or the announced
// counts. Fills the binary model's record: positions from "c", normals from
// "n", texture coordinates from "t1" and "t2", colours and their alphas from
// "dif", "amb" and "spc", the texture name from the rest of the "tex1" line,
// the second texture from "tex2" ("dirtyNN.png": NN) and "var_tex2" (Y: 1,
// N: 0), the range from "min" and "max" (version 1, whose triangles have "min"
// and "max" lines or neither; 0 and 1000000 otherwise), the state from "state"
// (version 3: 0), power 0. Every other value is checked for form only. A
// number is decimal text (NearestSingle) within a single's range, or "nan",
// "-nan", "inf" or "-inf" in any letter case, as a C++ stream writes values
// that are no number or infinite: a quiet NaN ("-nan" with its sign bit set)
// or an infinity.
class TextModelReader : public ModelSource {
public:
    // start: the bytes already read from the file's beginning. Reads the head
    // and, in version 3, up to the first triangle, announcing the counts.
    // Throws ETextModelError "Line N: ..." for a model that breaks its form.
    TextModelReader(InputFile& file, std::string_view start, const TriangleAnnouncement& announce);
    ~TextModelReader() override;

    bool ReadTriangle(TModTriangle& triangle) override;

private:
    class Line;

    // The next line that is neither blank nor a comment; what names the
    // expected line for the message when the file ends.
    Line NextLine(std::string_view what);
    void ReadHead();
    void ReadMeshHead();
    // Reads mesh heads until a mesh with triangles left or the last mesh.
    void SkipEmptyMeshes();
    void Announce(std::uint64_t triangles, const Line& line);

    std::unique_ptr<LineReader> lines_;
    TriangleAnnouncement announce_;
    int version_ = 0;
    std::uint32_t trianglesLeftInMesh_ = 0;
    std::uint32_t meshesLeft_ = 0;
    std::uint64_t announced_ = 0;
    bool anyAnnounced_ = false;
};
