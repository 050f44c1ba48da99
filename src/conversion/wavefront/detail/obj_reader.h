#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detail/model_source.h"

// Reads a Wavefront OBJ file and the MTL libraries it names ("mtllib",
// relative to its folder; a missing one is no failure) as a Colobot model's
// triangles, in file order. Faces stream: memory grows with the "v", "vt" and
// "vn" lines, never with the faces. Polygons are cut into triangles by
// clipping ears of their projection on their plane, so that none folds over.
// Indices may count back from the end (negative); a face without "vn" gets
// the polygon's unit normal, one without "vt" 0 0. The lossless output's
// parts are read back: its material names (material_name.h), exact where the
// MTL file's "Kd" still agrees with them, and its object "NAME.uv2", whose
// faces, in step with the model's, give the second texture's coordinates.
// Other materials take "Kd", "Ka", "Ks" and the game's usual values for the
// rest; the texture is the file-name part of "map_Kd". "\" at a line's end
// continues it; "#" starts a comment line; other statements are left out.
class ObjReader : public ModelSource {
public:
    // Longer lines, continuations joined, are refused.
    static constexpr std::size_t kMaxLineSize = std::size_t{1} << 16;
    // Cutting a polygon takes up to the cube of its corners; larger ones are refused.
    static constexpr std::size_t kMaxCorners = 1024;

    // Reads the file once to count its triangles. textureExtension replaces
    // each texture name's extension ("png" gives "NAME.png"); empty keeps it.
    // Throws EInOutError, ETextModelError "Line N: ..." for a broken OBJ file,
    // "FILE: Line N: ..." for a broken MTL file, and for more triangles than
    // 2^32 - 1.
    ObjReader(const std::string& objPath, const std::string& textureExtension);
    ~ObjReader() override;

    std::uint32_t TriangleCount() const;
    // True when a triangle's range differs from the game's usual 0 to 1000000.
    bool HasUnusualRange() const;

    // Throws as the constructor does.
    bool ReadTriangle(TModTriangle& triangle) override;

    // Lines for the user about what the model was made without, complete
    // once ReadTriangle has returned false.
    const std::vector<std::string>& Warnings() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
