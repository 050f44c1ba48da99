#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detail/model_source.h"
#include "file_system.h"

// Reads a Wavefront OBJ file and the MTL libraries it names ("mtllib",
// relative to its folder; a missing one is a warning, one that cannot be
// read a failure; each file once, whatever names it goes by) as a Colobot
// model's triangles, in file order. Two passes over the one open file: the
// first keeps the "v", "vt" and "vn" lines' values, the MTL libraries'
// materials, the materials named by "usemtl" and the faces of the "NAME.uv2"
// objects, and counts the triangles; the second streams the model's faces.
// Memory follows those, never the model's faces. Polygons are cut into
// triangles by clipping ears of their projection on their plane, so that
// none folds over; what has no ear (a polygon that crosses itself or has no
// area), or what is left once the cut has spent about 32 point tests per
// corner (one of a corner outside the ear's box counts a quarter) beyond an
// allowance that covers every polygon of up to 64 corners, is cut as a fan
// from one of its remaining corners: the cost of a polygon stays within the
// square of its corners and that of a file in proportion to its size.
// Indices may count back from the end (negative); a face without "vn", or
// with a normal that is no finite number, gets the polygon's unit normal, one
// without "vt" 0 0. The lossless output's parts are read back: its material
// names (material_name.h), exact where the MTL file's "Kd" still agrees with
// them, and its objects or groups "NAME.uv2", which give the second texture's
// coordinates: a model face takes those of the unused "NAME.uv2" face with
// its corners' positions (from any corner on), the one in step with it first;
// else those of the face in step, if that has its shape elsewhere (a part
// moved); else 0 0, and a warning counts such faces. Other materials take
// "Kd" and the game's usual values for the rest (editors' "Ka" and "Ks" are
// not the game's colours); the texture is the file-name part of "map_Kd"'s
// file (map_options.h).
// "\" at a line's end continues it; "#" starts a comment line; other
// statements are left out.
class ObjReader : public ModelSource {
public:
    // Longer lines, continuations joined, are refused.
    static constexpr std::size_t kMaxLineSize = std::size_t{1} << 16;
    // Faces with more corners are refused.
    static constexpr std::size_t kMaxCorners = 1024;

    // Reads obj, open at its start, once to count its triangles and leaves
    // it rewound for ReadTriangle; objPath is its name, whose folder holds
    // the libraries. textureExtension replaces each texture name's extension
    // ("png" gives "NAME.png"); empty keeps it. Throws EInOutError (for an
    // MTL file "FILE: ..."), ETextModelError "Line N: ..." for a broken OBJ
    // file, "FILE: Line N: ..." for a broken MTL file, and for more triangles
    // than 2^32 - 1. Broken too: a control byte in a material or texture
    // name, a texture name longer than kMaxTextureNameSize, a material a model
    // cannot hold (ReadMaterialName), a number beyond a single's range, a
    // position or texture coordinate that is no finite number.
    ObjReader(InputFile& obj, const std::string& objPath, const std::string& textureExtension);
    ~ObjReader() override;

    std::uint32_t TriangleCount() const;
    // True when a triangle's range differs from the game's usual 0 to 1000000.
    bool HasUnusualRange() const;

    // Throws as the constructor does, and EFileChangedError when the file
    // is not the one the constructor read: more or fewer triangles than
    // counted, or another length. False only once the end has proved the
    // file the same.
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
