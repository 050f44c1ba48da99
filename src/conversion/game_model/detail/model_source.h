#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "file_system.h"
#include "model_format.h"

// The triangles of a model of either kind, in file order, read once.
class ModelSource {
public:
    virtual ~ModelSource() = default;
    // The next triangle into triangle; false once every announced triangle is
    // read, whatever follows them. Throws EInOutError, and ETextModelError for
    // a text model that breaks its form.
    virtual bool ReadTriangle(TModTriangle& triangle) = 0;
};

// Told how many triangles the model announces: once before the first triangle
// (a binary model's TriangleCount, a text model's total_triangles), and again
// as each further mesh of a version-3 text model adds its own count to the sum.
using TriangleAnnouncement = std::function<void(std::uint32_t triangles)>;

// The file's first kModelKindProbeSize bytes (model_kind.h), fewer only when
// the file is shorter. Throws EInOutError.
std::string ReadModelProbe(InputFile& file);

// Reads file's first line, then the head of the kind of model it starts
// (model_kind.h). Throws as ReadTriangle does, and whatever announce throws.
std::unique_ptr<ModelSource> OpenModelSource(InputFile& file, const TriangleAnnouncement& announce);
