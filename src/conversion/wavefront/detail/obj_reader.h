#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detail/model_source.h"

// Reads a Wavefront OBJ file and the MTL libraries it names ("mtllib",
// relative to its folder; a missing one is a warning, one that cannot be read
// a failure) as a Colobot model's
// triangles, in file order. Faces stream: memory grows with the "v", "vt" and
// "vn" lines, never with the faces. Polygons are cut into triangles by
// clipping ears of their projection on their plane, so that none folds over.
// Indices may count back from the end (negative); a face without "vn", or
// with a normal that is no finite number, gets the polygon's unit normal, one
// without "vt" 0 0. The lossless output's
// parts are read back: its material names (material_name.h), exact where the
// MTL file's "Kd" still agrees with them, and its object "NAME.uv2", whose
// faces, in step with the model's, give the second texture's coordinates.
// Other materials take "Kd" and the game's usual values for the rest (editors'
// "Ka" and "Ks" are not the game's colours); the texture is the file-name
// part of "map_Kd"'s file (map_options.h). "\" at a line's end
// continues it; "#" starts a comment line; other statements are left out.
class ObjReader : public ModelSource {
public:
    // Longer lines, continuations joined, are refused.
    static constexpr std::size_t kMaxLineSize = std::size_t{1} << 16;
    // Cutting a polygon takes up to the cube of its corners; larger ones are refused.
    static constexpr std::size_t kMaxCorners = 1024;

    // Reads the file once to count its triangles. textureExtension replaces
    // each texture name's extension ("png" gives "NAME.png"); empty keeps it.
    // Throws EInOutError (for an MTL file "FILE: ..."), ETextModelError
    // "Line N: ..." for a broken OBJ file, "FILE: Line N: ..." for a broken
    // MTL file, and for more triangles than 2^32 - 1. Broken too: a control
    // byte in a material or texture name, a texture name longer than
    // kMaxTextureNameSize, a material a model cannot hold (ReadMaterialName),
    // a number beyond a single's range, a position or texture coordinate that
    // is no finite number.
    ObjReader(const std::string& objPath, const std::string& textureExtension);
    ~ObjReader() override;

    std::uint32_t TriangleCount() const;
    // True when a triangle's range differs from the game's usual 0 to 1000000.
    bool HasUnusualRange() const;

    // Throws as the constructor does.
    bool ReadTriangle(TModTriangle& triangle) override;

    // Lines for the user about what the model was made without, complete
    // once ReadTriangle has returned false: unreadable fields of material
    // names and missing MTL files as met, then the materials without values
    // in their names, no "usemtl" at all, no "vt" at all.
    const std::vector<std::string>& Warnings() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
