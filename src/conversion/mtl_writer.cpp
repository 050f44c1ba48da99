/*
 * Writes a complete MTL file: a header line on construction, one material per added triangle, and
 * the rest of the buffered text on saving. Text gathers in a buffer that passes pieces to the file
 * through a callback, which first lets the progress object process messages. Colour numbers and
 * texture lines are cached, since neighbouring triangles tend to share them.
 */
#include "mtl_writer.h"

#include <cstring>

#include "file_names.h"
#include "line_writing.h"
#include "number_text.h"

namespace {

constexpr std::string_view kMtlHeader = "# .mtl file created by velmora by Quillex";
constexpr std::string_view kTextureFolder = "map_Kd ./textures/";
constexpr std::string_view kTextureExtension = ".tga";

}  // namespace

MtlWriter::MtlWriter(const std::string& mtlPath, const InputFile& openModel, ConversionProgress& progress)
    : progress_(progress),
      file_(mtlPath, openModel),
      text_([this](std::string_view piece) {
          progress_.ProcessMessagesWhileSaving();
          file_.Write(piece);
      }),
      numberTexts_(std::make_unique<NumberTextCache>()) {
    text_.AppendLine(kMtlHeader);
}

MtlWriter::~MtlWriter() = default;

void MtlWriter::AddMaterial(const TModTriangle& triangle) {
    char* out = WriteKeyword(text_.Reserve(kNumberLineRoom), "newmtl m");
    // Signed 32-bit, which agrees with the face lines for any count a file can hold.
    text_.Commit(WriteLineEnd(WriteIntegerText(out, static_cast<std::int32_t>(materialCount_++))));
    AddColorLine("Ka ", triangle.Ambient);
    AddColorLine("Kd ", triangle.Diffuse);
    AddColorLine("Ks ", triangle.Specular);
    const std::string_view textureLine = TextureLine(triangle.TexName);
    // A texture line has no fixed bound, so its own length is reserved rather than
    // kNumberLineRoom. It already ends in CR LF.
    text_.Commit(WriteText(text_.Reserve(textureLine.size()), textureLine));
}

void MtlWriter::Save() {
    // Text still in the buffer must reach file_ before the commit, or the end of the file would be
    // missing.
    text_.Flush();
    file_.Commit();
}

void MtlWriter::AddColorLine(std::string_view keyword, const TModColor& color) {
    char* out = WriteKeyword(text_.Reserve(kNumberLineRoom), keyword);
    out = numberTexts_->Write(out, color.R);
    *out++ = ' ';
    out = numberTexts_->Write(out, color.G);
    *out++ = ' ';
    out = numberTexts_->Write(out, color.B);
    text_.Commit(WriteLineEnd(out));
}

std::string_view MtlWriter::TextureLine(const std::array<unsigned char, 16>& texName) {
    std::uint64_t low, high;
    std::memcpy(&low, texName.data(), 8);
    std::memcpy(&high, texName.data() + 8, 8);
    const std::uint64_t hash = (low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu);
    // The top four bits give an index from 0 to 15. Host byte order may change which entry is used
    // but not the text, as the full name is compared below.
    TextureLineEntry& entry = textureLines_[hash >> 60];
    // An empty line marks an entry not yet built; a built one holds at least the folder prefix.
    if (entry.line.empty() || entry.texName != texName) {
        entry.texName = texName;
        // Texture names are file content: the same bytes on every host.
        entry.line = std::string(kTextureFolder) +
                     ChangeFileExt(TexNameToStr(texName), kTextureExtension, PathStyle::Windows) + "\r\n";
    }
    return entry.line;
}
