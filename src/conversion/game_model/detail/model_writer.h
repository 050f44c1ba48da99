#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conversion_progress.h"
#include "convert_model.h"
#include "file_system.h"
#include "model_format.h"

// Writes a Colobot model as its triangles come, through an OutputFile (its
// temporary file takes the path's place in Save) that fails writes at once
// (OutputFile::FailWritesAtOnce): AddTriangle throws EWriteError then.
class ModelWriter {
public:
    virtual ~ModelWriter() = default;
    // A binary model refuses a texture name longer than kMaxTexNameSize bytes
    // (std::runtime_error with the user's text).
    virtual void AddTriangle(const TModTriangle& triangle) = 0;
    // Throws what OutputFile::Commit throws.
    virtual void Save() = 0;
};

// A writer of the format for exactly triangleCount triangles. A text model is
// version 1 when withRanges (each triangle with "min" and "max" lines), else
// version 2, in the forms and with the LF line ends of the game's files; its
// numbers are the shortest texts that read back as the same singles. A binary
// model has the layout of EncodeHeader and EncodeTriangle.
std::unique_ptr<ModelWriter> MakeModelWriter(ModelFormat format, const std::string& path,
                                             const InputFile& source, ConversionProgress& progress,
                                             std::uint32_t triangleCount, bool withRanges);
