/*
 * Writes an MTL text with one material per AddMaterial call: a numbered "newmtl", three colour
 * lines and, where the texture has a file name, its texture lines. Text passes through a buffer
 * into the output file, so Save comes after the last material. Number texts and texture lines are
 * cached between calls.
 */
#include "detail/mtl_writer.h"

#include <optional>

#include "detail/line_writing.h"
#include "detail/output_sink.h"
#include "number_text.h"

MtlWriter::MtlWriter(const std::string& mtlPath, const InputFile& openModel,
                     ConversionProgress& progress, TextureNaming& textureNaming)
    : textureNaming_(textureNaming),
      file_(mtlPath, openModel),
      text_(OutputSink(file_, progress)),
      numberTexts_(std::make_unique<NumberTextCache>()) {
    text_.AppendLine(kMtlHeader);
}

MtlWriter::~MtlWriter() = default;

// Call order alone gives the number: equal triangles still get materials of their own.
void MtlWriter::AddMaterial(const TModTriangle& triangle) {
    char* out = WriteKeyword(text_.Reserve(kNumberLineRoom), "newmtl m");
    // Signed 32-bit, which agrees with the face lines for any count a file can hold.
    text_.Commit(WriteLineEnd(WriteIntegerText(out, static_cast<std::int32_t>(materialCount_++))));
    AddColorLine("Ka ", triangle.Ambient);
    AddColorLine("Kd ", triangle.Diffuse);
    AddColorLine("Ks ", triangle.Specular);
    if (const std::string_view textureLine = TextureLine(triangle.TexName); !textureLine.empty())
        text_.Append(textureLine);
}

void MtlWriter::Save() {
    // Flush first, or text still buffered would miss the committed file.
    text_.Flush();
    file_.Commit();
}

// The colour's alpha is not written.
void MtlWriter::AddColorLine(std::string_view keyword, const TModColor& color) {
    char* out = WriteKeyword(text_.Reserve(kNumberLineRoom), keyword);
    out = numberTexts_->Write(out, color.R);
    *out++ = ' ';
    out = numberTexts_->Write(out, color.G);
    *out++ = ' ';
    out = numberTexts_->Write(out, color.B);
    text_.Commit(WriteLineEnd(out));
}

// The view lasts until another name takes over the entry.
std::string_view MtlWriter::TextureLine(const std::string& texName) {
    // A 64-bit hash's top four bits give entry 0 to 15; names that share one replace each other.
    TextureLineEntry& entry = textureLines_[std::hash<std::string_view>()(texName) >> 60];
    // Without the used flag, an empty name would match an unfilled entry.
    if (!entry.used || entry.texName != texName) {
        entry.texName = texName;
        entry.used = true;
        // A texture without a file name is cached too, as an empty line.
        const std::optional<std::string> name = textureNaming_.TextureFileName(texName);
        entry.line =
            name ? TextureLinesText(*name, textureNaming_.ImageHasAlpha(texName)) : std::string();
    }
    return entry.line;
}
