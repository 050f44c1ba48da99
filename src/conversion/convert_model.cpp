#include "convert_model.h"

#include <cmath>
#include <string_view>

#include "errors.h"
#include "file_names.h"
#include "file_system.h"
#include "model_reader.h"
#include "mtl_text.h"
#include "obj_text.h"
#include "text_buffer.h"
#include "vertex_text_worker.h"

namespace {

constexpr std::string_view kObjHeader = "# .obj file created by velmora by Quillex";
constexpr std::string_view kMtlHeader = "# .mtl file created by velmora by Quillex";

// Both bounds inclusive. An ordered comparison with NaN is an invalid operation.
bool InRange(float value, float lowerBound, float upperBound) {
    if (std::isnan(value) || std::isnan(lowerBound) || std::isnan(upperBound)) throw EInvalidOp();
    return !(value > upperBound) && !(value < lowerBound);
}

// The pieces of text, then those of more until it gives an empty one.
ContentSource Concatenated(const TextBuffer& text, std::function<std::string_view()> more) {
    return [pieces = text.Pieces(), next = std::size_t{0}, more = std::move(more)]() mutable {
        while (next < pieces.size())
            if (const std::string_view piece = pieces[next++]; !piece.empty()) return piece;
        return more();
    };
}

// content, with progress asked to handle user input before each piece.
ContentSource Responsive(ContentSource content, ConversionProgress& progress) {
    return [content = std::move(content), &progress] {
        progress.ProcessMessagesWhileSaving();
        return content();
    };
}

}  // namespace

void ThrowIfProgressMaximumInvalid(std::int32_t maximum) {
    if (maximum < 0) throw EInvalidOperation("TProgressBar property out of range");
}

std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress) {
    // Saving the MTL over the OBJ just written would lose the OBJ.
    if (PathsNameSameFile(objPath, mtlPath))
        throw EFCreateError(mtlPath, "The OBJ file and the MTL file would be the same file");

    InputFile model(modelPath);
    TextBuffer obj;
    obj.AppendLine(kObjHeader);
    obj.Append("mtllib ");
    obj.AppendLine(ExtractFileName(mtlPath));
    obj.AppendLine("s off");
    obj.AppendLine("o colobot_obj");
    TextBuffer mtl;
    mtl.AppendLine(kMtlHeader);

    ModelReader reader(model);
    const std::uint32_t triangleCount = reader.ReadHeader().TriangleCount;
    progress.SetMaximum(static_cast<std::int32_t>(2 * triangleCount));  // 32-bit wrap-around intended

    // Converted triangles: vertices to the OBJ, a material each to the MTL.
    std::uint32_t converted = 0;
    {
        VertexTextWorker vertexTexts(obj);
        MaterialWriter materials(mtl);
        TModTriangle triangle;
        for (std::uint32_t i = 0; i < triangleCount; ++i) {
            reader.ReadTriangle(triangle);
            if (!InRange(triangle.RangeValue, lowerBound, upperBound)) continue;
            vertexTexts.Add(triangle.Vertices);
            materials.Add(triangle, converted);
            ++converted;
            progress.Step();
            progress.ProcessMessages();
        }
        vertexTexts.Finish();
    }
    if (converted == 0) return 0;

    // One material use and one face per converted triangle; their text is
    // made while saving.
    for (std::uint64_t d = 0; d < converted; ++d) {
        progress.Step();
        progress.ProcessMessages();
    }

    FaceSection faces(converted);
    SaveFileContent(objPath, Responsive(Concatenated(obj, [&faces] { return faces.NextPiece(); }), progress),
                    model);
    SaveFileContent(mtlPath, Responsive(Concatenated(mtl, [] { return std::string_view(); }), progress), model);
    return converted;
}
