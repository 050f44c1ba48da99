#include "convert_model.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "detail/lossless_writer.h"
#include "detail/model_source.h"
#include "detail/model_writer.h"
#include "detail/mtl_writer.h"
#include "detail/obj_reader.h"
#include "detail/obj_writer.h"
#include "errors.h"
#include "file_names.h"
#include "file_system.h"
#include "gltf/detail/gltf_writer.h"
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

// The most triangles every part holds: a progress bar counts twice as many
// in a signed 32-bit value.
constexpr std::uint32_t kMaxTriangles = (std::uint32_t{1} << 30) - 1;

// Digits in groups of three: "1,073,741,823".
std::string GroupedDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    return digits;
}

void ThrowIfTooManyTriangles(std::uint64_t triangleCount) {
    if (triangleCount > kMaxTriangles)
        throw EInvalidOperation(std::string("Too many triangles: ")
                                    .append(GroupedDigits(triangleCount))
                                    .append("; at most ")
                                    .append(GroupedDigits(kMaxTriangles)));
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

// Where a conversion's triangles go: the OBJ and MTL files in either style,
// or a model. Nothing is written where Save is not reached.
class ConversionOutput {
public:
    virtual ~ConversionOutput() = default;
    virtual void AddTriangle(const TModTriangle& triangle) = 0;
    // Whether the faces follow all triangles (AddFace, one per triangle)
    // rather than come with each.
    virtual bool FacesFollow() const { return false; }
    virtual void AddFace() {}
    virtual void Save() = 0;
};

// Every conversion: each triangle of source that accept takes goes to output,
// in file order, with a step and a chance for messages after each; then the
// faces that follow, a face step and a chance for messages after each; then
// the save. Returns how many; nothing is saved when that is 0.
template <class Accept>
std::uint32_t ConvertTriangles(ModelSource& source, Accept accept, ConversionOutput& output,
                               ConversionProgress& progress) {
    std::uint32_t converted = 0;
    TModTriangle triangle;
    while (source.ReadTriangle(triangle)) {
        if (!accept(triangle)) continue;
        output.AddTriangle(triangle);
        ++converted;
        progress.Step();
        if (!output.FacesFollow()) progress.FaceStep();
        progress.ProcessMessages();
    }
    if (converted == 0) return 0;
    if (output.FacesFollow())
        for (std::uint32_t d = 0; d < converted; ++d) {
            output.AddFace();
            progress.FaceStep();
            progress.ProcessMessages();
        }
    output.Save();
    return converted;
}

// The OBJ file and its MTL library, saved together.
class ObjAndMtlOutput : public ConversionOutput {
public:
    ObjAndMtlOutput(const std::string& objPath, const std::string& mtlPath,
                    TextureNaming& textureNaming)
        : objPath_(objPath), mtlPath_(mtlPath), textureNaming_(textureNaming) {}

    void Save() override {
        ThrowIfNamesHaveControlCharacters(objPath_, mtlPath_);
        textureNaming_.BeforeSave(objPath_);
        SaveFiles();
    }

private:
    virtual void SaveFiles() = 0;

    const std::string& objPath_;
    const std::string& mtlPath_;
    TextureNaming& textureNaming_;
};

// The window's output: each triangle's vertex lines and material as it comes,
// then a material use and a face per triangle.
class DefaultOutput : public ObjAndMtlOutput {
public:
    DefaultOutput(const std::string& objPath, const std::string& mtlPath, const InputFile& model,
                  ConversionProgress& progress, TextureNaming& textureNaming, bool failWritesAtOnce)
        : ObjAndMtlOutput(objPath, mtlPath, textureNaming),
          obj_(objPath, mtlPath, model, progress),
          mtl_(mtlPath, model, progress, textureNaming) {
        if (failWritesAtOnce) {
            obj_.FailWritesAtOnce();
            mtl_.FailWritesAtOnce();
        }
    }

    void AddTriangle(const TModTriangle& triangle) override {
        obj_.AddTriangle(triangle);
        mtl_.AddMaterial(triangle);
    }
    bool FacesFollow() const override { return true; }
    void AddFace() override { obj_.AddFace(); }

private:
    void SaveFiles() override {
        obj_.Save();
        mtl_.Save();
    }

    ObjWriter obj_;
    MtlWriter mtl_;
};

// The lossless output: each triangle's lines and face at once, then the
// second texture's object from the model read again, which costs no memory
// per triangle.
template <class Accept>
class LosslessOutput : public ObjAndMtlOutput {
public:
    LosslessOutput(const std::string& modelPath, const std::string& objPath,
                   const std::string& mtlPath, InputFile& model, Accept accept,
                   ConversionProgress& progress, TextureNaming& textureNaming)
        : ObjAndMtlOutput(objPath, mtlPath, textureNaming),
          model_(model),
          accept_(accept),
          writer_(modelPath, objPath, mtlPath, model, progress, textureNaming) {}

    void AddTriangle(const TModTriangle& triangle) override {
        writer_.AddTriangle(triangle);
        ++added_;
    }

private:
    void SaveFiles() override {
        if (writer_.StartSecondUv()) {
            model_.Rewind();
            const auto source = OpenModelSource(model_, [](std::uint32_t) {});
            TModTriangle triangle;
            std::uint32_t again = 0;
            while (source->ReadTriangle(triangle))
                if (accept_(triangle)) {
                    // More or fewer faces would put the second object out of step.
                    if (++again > added_) ThrowModelChanged();
                    writer_.AddSecondUvTriangle(triangle);
                }
            if (again != added_) ThrowModelChanged();
        }
        writer_.Save();
    }

    [[noreturn]] static void ThrowModelChanged() {
        throw EInOutError(kReadBeyondEndOfFile, "The model changed while it was read");
    }

    InputFile& model_;
    Accept accept_;
    LosslessWriter writer_;
    std::uint32_t added_ = 0;
};

// A glTF file, written whole in Save.
class GltfOutput : public ConversionOutput {
public:
    GltfOutput(const std::string& modelPath, const std::string& gltfPath, GltfForm form,
               const InputFile& model, ConversionProgress& progress, TextureNaming& textureNaming)
        : writer_(modelPath, gltfPath, form == GltfForm::Binary, model, progress, textureNaming) {}

    void AddTriangle(const TModTriangle& triangle) override { writer_.AddTriangle(triangle); }
    void Save() override { writer_.Save(); }

private:
    GltfWriter writer_;
};

// A model of either kind.
class ModelOutput : public ConversionOutput {
public:
    explicit ModelOutput(std::unique_ptr<ModelWriter> writer) : writer_(std::move(writer)) {}

    void AddTriangle(const TModTriangle& triangle) override { writer_->AddTriangle(triangle); }
    void Save() override { writer_->Save(); }

private:
    std::unique_ptr<ModelWriter> writer_;
};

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
    const auto source = OpenModelSource(model, [&](std::uint32_t triangleCount) {
        if (options.failuresInWords) ThrowIfTooManyTriangles(triangleCount);
        progress.SetMaximum(ProgressMaximum(triangleCount));
    });
    // The outputs are written as their text is made; failures to create them
    // wait for their saves, so that errors of the model come first, and so do
    // failures to write them unless options say otherwise.
    const auto inRange = [lowerBound, upperBound](const TModTriangle& triangle) {
        return InRange(triangle.RangeValue, lowerBound, upperBound);
    };
    std::unique_ptr<ConversionOutput> output;
    if (options.lossless)
        output = std::make_unique<LosslessOutput<decltype(inRange)>>(
            modelPath, objPath, mtlPath, model, inRange, progress, textureNaming);
    else
        output = std::make_unique<DefaultOutput>(objPath, mtlPath, model, progress, textureNaming,
                                                 options.failuresInWords);
    return ConvertTriangles(*source, inRange, *output, progress);
}

std::uint32_t ConvertModelToGltf(const std::string& modelPath, const std::string& gltfPath,
                                 GltfForm form, float lowerBound, float upperBound,
                                 ConversionProgress& progress, TextureNaming& textureNaming) {
    InputFile model(modelPath);
    const auto source = OpenModelSource(model, [&progress](std::uint32_t triangleCount) {
        ThrowIfTooManyTriangles(triangleCount);
        progress.SetMaximum(ProgressMaximum(triangleCount));
    });
    GltfOutput output(modelPath, gltfPath, form, model, progress, textureNaming);
    const auto inRange = [lowerBound, upperBound](const TModTriangle& triangle) {
        return InRange(triangle.RangeValue, lowerBound, upperBound);
    };
    return ConvertTriangles(*source, inRange, output, progress);
}

std::uint32_t ConvertObjToModel(const std::string& objPath, const std::string& modelPath,
                                ModelFormat format, const std::string& textureExtension,
                                ConversionProgress& progress) {
    std::vector<std::string> warnings;
    return ConvertObjToModel(objPath, modelPath, format, textureExtension, progress, warnings);
}

std::uint32_t ConvertObjToModel(const std::string& objPath, const std::string& modelPath,
                                ModelFormat format, const std::string& textureExtension,
                                ConversionProgress& progress, std::vector<std::string>& warnings) {
    InputFile obj(objPath);
    ObjReader reader(obj, objPath, textureExtension);
    const std::uint32_t count = reader.TriangleCount();
    ThrowIfTooManyTriangles(count);
    progress.SetMaximum(ProgressMaximum(count));
    if (count == 0) return 0;
    ModelOutput output(
        MakeModelWriter(format, modelPath, obj, progress, count, reader.HasUnusualRange()));
    const std::uint32_t converted = ConvertTriangles(
        reader, [](const TModTriangle&) { return true; }, output, progress);
    warnings.insert(warnings.end(), reader.Warnings().begin(), reader.Warnings().end());
    return converted;
}
