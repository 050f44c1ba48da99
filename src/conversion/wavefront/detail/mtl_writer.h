#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "conversion_progress.h"
#include "detail/line_writing.h"
#include "detail/text_buffer.h"
#include "file_system.h"
#include "model_format.h"
#include "texture_naming.h"

// Writes the MTL file as its text is made: the header, then one material per
// triangle added, "newmtl m<n>" with n counted from 0 followed by "Ka", "Kd",
// "Ks" and "map_Kd ./textures/NAME" with NAME from the texture naming (no
// such line where it gives none). Colours and texture names repeat from
// triangle to triangle, so their texts are remembered.
class MtlWriter {
public:
    // The progress is offered messages before each piece written.
    MtlWriter(const std::string& mtlPath, const InputFile& openModel, ConversionProgress& progress,
              TextureNaming& textureNaming);
    ~MtlWriter();

    // Throws EInvalidOp for a signalling NaN among the colours.
    void AddMaterial(const TModTriangle& triangle);
    // Writes the rest and puts the file in place: throws what OutputFile::Commit throws.
    void Save();
    // See OutputFile::FailWritesAtOnce; AddMaterial throws then.
    void FailWritesAtOnce() { file_.FailWritesAtOnce(); }

private:
    void AddColorLine(std::string_view keyword, const TModColor& color);
    // Empty when the material has no texture line.
    std::string_view TextureLine(const std::string& texName);

    TextureNaming& textureNaming_;
    OutputFile file_;
    TextBuffer text_;
    std::unique_ptr<NumberTextCache> numberTexts_;
    // The texture lines of recent names, with their line ends.
    struct TextureLineEntry {
        std::string texName;
        std::string line;
        bool used = false;
    };
    std::array<TextureLineEntry, 16> textureLines_;  // by the top 4 bits of a hash of the name
    std::uint32_t materialCount_ = 0;
};
