#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conversion_progress.h"
#include "file_system.h"
#include "model_format.h"
#include "texture_naming.h"

// Writes an OBJ file and its MTL library that keep every value a model holds,
// for editing and for converting back (ObjReader), as the text is made. Every
// number is the shortest decimal text that reads back as the same single
// ("INF", "-INF", "NAN" as in the window's output); "vt" holds U and the exact
// decimal text of 1 - V (decimal_text.h). Identical "v", "vt" and "vn" lines
// are written once and shared by index ("f v/vt/vn"); a normal that is not
// finite is replaced by the triangle's unit normal (0 0 1 when it has none).
// One material per distinct set of colours, alphas, power, range, state,
// second texture and texture name, in order of first use, named by
// MaterialName, "usemtl" where it changes; an empty texture name, or one
// textureNaming names none for, gets no "map_Kd" line. The object is "o
// NAME", NAME the model's file name without extension, blanks, controls and
// "#" made "_"; the second texture's coordinates follow in the object
// "NAME.uv2" unless they are all 0 0 (material_name.h), its faces "f
// v/vt/vn" as the model's, written from a second read of the model. Memory
// grows with the distinct lines, never with the triangles.
class LosslessWriter {
public:
    // The progress is offered messages before each piece written.
    LosslessWriter(const std::string& modelPath, const std::string& objPath,
                   const std::string& mtlPath, const InputFile& openModel,
                   ConversionProgress& progress, TextureNaming& textureNaming);
    ~LosslessWriter();

    // The triangle's lines and its face. Throws EInvalidOp for a signalling
    // NaN among its positions, texture coordinates and colours.
    void AddTriangle(const TModTriangle& triangle);
    // After the last AddTriangle: whether the second object is written, its
    // head written then; the same triangles follow in AddSecondUvTriangle.
    bool StartSecondUv();
    // Throws EInOutError "The model changed while it was read" for a triangle
    // that AddTriangle was not given.
    void AddSecondUvTriangle(const TModTriangle& triangle);
    // After StartSecondUv and its triangles: writes the rest and puts both
    // files in place: throws what OutputFile::Commit throws.
    // Both files fail writes at once (OutputFile::FailWritesAtOnce), so
    // AddTriangle throws EWriteError too.
    void Save();

private:
    struct State;
    std::unique_ptr<State> state_;
};
