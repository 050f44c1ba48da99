#pragma once

#include <memory>
#include <string>

#include "conversion/conversion_progress.h"
#include "conversion/files/file_system.h"
#include "conversion/game_model/model_format.h"
#include "conversion/wavefront/texture_naming.h"

// Writes a glTF 2.0 model that keeps every value a model holds: a ".glb"
// (binary: JSON and buffer in one file, images inside) or a ".gltf" with its
// buffer "NAME.bin" beside it and images under "textures/" by relative URI.
//
// Axes: the game's are left-handed with +Y up and models facing +X; glTF's
// are right-handed with +Y up and +Z front. Swapping X and Z maps one onto
// the other, so every buffer number is a single of the model bit for bit,
// only the components' order changes (glTF X, Y, Z = the game's Z, Y, X, the
// same for normals) and each triangle's corners go 1, 3, 2 to keep its front.
// Texture coordinates are the game's as they are: both start at the image's
// top left with V down.
//
// One mesh per range (RangeValue, RangeMax), in order of first use, each on
// a node of its own named "NAME_rngMIN,MAX" (NAME the model's file name
// without extension); one primitive per material with POSITION, NORMAL,
// TEXCOORD_0, TEXCOORD_1 (left out where all the primitive's second
// coordinates are 0 0 with both signs positive) and 32-bit indices; equal
// corners (all ten numbers bit for bit) share a vertex. A material per
// distinct set of values, texture name and text-model side flag, named by
// MaterialName (material_name.h); its extras hold every value, non-numbers
// as "NAN", "INF", "-INF". A primitive's extras list the triangles' places in
// the model ("triangles": [first, count] runs) and the vertices whose
// buffers hold a stand-in ("exactVertices": {"bufferView", "count"}, a view
// of 44-byte records: the vertex's index, then the bits of its X Y Z U V NX
// NY NZ U2 V2 as the model holds them, all little-endian): 0 for a position
// or texture coordinate that is not a number or infinite, the triangle's unit
// normal for a normal that is not a finite unit vector, as glTF requires.
// Memory grows with the distinct vertices (40 bytes each and 8 to 16 of their
// table) and by 12 bytes a triangle.
class GltfWriter {
public:
    // binary: a ".glb"; else a ".gltf". The texture names are textureNaming's;
    // a ".glb" holds the PNG and JPEG images textureNaming gives the bytes of,
    // and has textureNaming's BeforeSave put the images beside it only where
    // it gives the bytes of another kind.
    GltfWriter(const std::string& modelPath, const std::string& gltfPath, bool binary,
               const InputFile& openModel, ConversionProgress& progress,
               TextureNaming& textureNaming);
    ~GltfWriter();

    void AddTriangle(const TModTriangle& triangle);
    // Writes the files and puts them in place (a ".gltf"'s buffer first):
    // throws what OutputFile::Commit and textureNaming's BeforeSave throw, and
    // std::runtime_error for a ".glb" past its 4 GiB.
    void Save();

private:
    struct State;
    std::unique_ptr<State> state_;
};
