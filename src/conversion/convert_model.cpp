#include "convert_model.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "detail/lossless_writer.h"
#include "detail/model_source.h"
#include "detail/model_writer.h"
#include "detail/mtl_writer.h"
#include "detail/obj_reader.h"
#include "detail/obj_writer.h"
#include "errors.h"
#include "file_names.h"
#include "file_system.h"
#include "texture_naming.h"

namespace {

// Both bounds inclusive. An ordered comparison with NaN is an invalid operation.
bool InRange(float value, float lowerBound, float upperBound) {
    if (std::isnan(value) || std::isnan(lowerBound) || std::isnan(upperBound)) throw EInvalidOp();
    return !(value > upperBound) && !(value < lowerBound);
}

// Twice the count in 32 bits, as a progress bar's signed maximum: one step
// per triangle converted and one per face. A count with bit 30 set makes it
// negative, which a progress bar refuses.
std::int32_t ProgressMaximum(std::uint32_t triangleCount) {
    const auto maximum =
        static_cast<std::int32_t>(2 * triangleCount);  // 32-bit wrap-around intended
    if (maximum < 0) throw EInvalidOperation("TProgressBar property out of range");
    return maximum;
}

// A line break in the MTL file's name would end the OBJ's mtllib line and
// start statements of its own; the OBJ's name shares its stem. Refused where
// the OBJ's save would fail, after every error of the model; the MTL's too,
// since the OBJ holds its name.
void ThrowIfNamesHaveControlCharacters(const std::string& objPath, const std::string& mtlPath) {
    for (const std::string* path : {&objPath, &mtlPath}) {
        const std::string name = ExtractFileName(*path);
        if (std::any_of(name.begin(), name.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            throw EFCreateError(*path, "The file name contains a control character");
    }
}

// Hands each triangle whose range value lies in [lowerBound, upperBound] to
// convert, in file order, with a step and a chance for messages after each;
// returns how many.
template <class Convert>
std::uint32_t ConvertTrianglesInRange(ModelSource& source, float lowerBound, float upperBound,
                                      ConversionProgress& progress, Convert convert) {
    std::uint32_t converted = 0;
    std::uint64_t read = 0;
    TModTriangle triangle;
    while (source.ReadTriangle(triangle)) {
        ++read;
        // Text models refuse such names on their line already.
        if (triangle.TexName.size() > kMaxTextureNameSize)
            throw ETriangleError(
                read, "texture name longer than " + std::to_string(kMaxTextureNameSize) + " bytes");
        if (!InRange(triangle.RangeValue, lowerBound, upperBound)) continue;
        convert(triangle);
        ++converted;
        progress.Step();
        progress.ProcessMessages();
    }
    return converted;
}

// The lossless output: each converted triangle's lines and face at once.
std::uint32_t ConvertLossless(ModelSource& source, const InputFile& model,
                              const std::string& modelPath, const std::string& objPath,
                              const std::string& mtlPath, float lowerBound, float upperBound,
                              ConversionProgress& progress, TextureNaming& textureNaming) {
    LosslessWriter writer(modelPath, objPath, mtlPath, model, progress, textureNaming);
    const std::uint32_t converted = ConvertTrianglesInRange(source, lowerBound, upperBound,
                                                            progress, [&](const TModTriangle& t) {
                                                                writer.AddTriangle(t);
                                                                progress.FaceStep();
                                                            });
    if (converted == 0) return 0;
    ThrowIfNamesHaveControlCharacters(objPath, mtlPath);
    textureNaming.BeforeSave(objPath);
    writer.Save();
    return converted;
}

}  // namespace

std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress) {
    ExtensionTextureNaming textureNaming;
    return ConvertModel(modelPath, objPath, mtlPath, lowerBound, upperBound, progress,
                        textureNaming);
}

std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress, TextureNaming& textureNaming,
                           const ConversionOptions& options) {
    // Saving the MTL over the OBJ just written would lose the OBJ.
    if (PathsNameSameFile(objPath, mtlPath))
        throw EFCreateError(mtlPath, "The OBJ file and the MTL file would be the same file");

    InputFile model(modelPath);
    // A binary model announces its count once; a text model's meshes add theirs as they come.
    const auto source = OpenModelSource(model, [&progress](std::uint32_t triangleCount) {
        progress.SetMaximum(ProgressMaximum(triangleCount));
    });
    if (options.lossless)
        return ConvertLossless(*source, model, modelPath, objPath, mtlPath, lowerBound, upperBound,
                               progress, textureNaming);

    // The outputs are written as their text is made; failures to create or
    // write them wait for their saves, so that errors of the model come first.
    ObjWriter obj(objPath, mtlPath, model, progress);
    MtlWriter mtl(mtlPath, model, progress, textureNaming);

    // Each converted triangle: its vertices, its material.
    const std::uint32_t converted = ConvertTrianglesInRange(*source, lowerBound, upperBound,
                                                            progress, [&](const TModTriangle& t) {
                                                                obj.AddTriangle(t);
                                                                mtl.AddMaterial(t);
                                                            });
    // Nothing is saved: the writers remove what they wrote.
    if (converted == 0) return 0;

    // Then a material use and a face per converted triangle.
    for (std::uint32_t d = 0; d < converted; ++d) {
        obj.AddFace();
        progress.FaceStep();
        progress.ProcessMessages();
    }

    ThrowIfNamesHaveControlCharacters(objPath, mtlPath);
    textureNaming.BeforeSave(objPath);
    obj.Save();
    mtl.Save();
    return converted;
}

std::uint32_t ConvertObjToModel(const std::string& objPath, const std::string& modelPath,
                                ModelFormat format, const std::string& textureExtension,
                                ConversionProgress& progress) {
    InputFile obj(objPath);
    ObjReader reader(objPath, textureExtension);
    const std::uint32_t count = reader.TriangleCount();
    progress.SetMaximum(ProgressMaximum(count));
    if (count == 0) return 0;
    const auto writer =
        MakeModelWriter(format, modelPath, obj, progress, count, reader.HasUnusualRange());
    TModTriangle triangle;
    std::uint32_t converted = 0;
    while (reader.ReadTriangle(triangle)) {
        writer->AddTriangle(triangle);
        ++converted;
        progress.Step();
        progress.FaceStep();
        progress.ProcessMessages();
    }
    writer->Save();
    return converted;
}
