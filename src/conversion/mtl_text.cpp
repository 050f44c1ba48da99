/*
 * Turns each triangle's colours and texture name into MTL lines in a shared text buffer. Number
 * texts come from a small table indexed by a hash of the float's bits, and the texture line is
 * rebuilt only when the name differs from the previous triangle's. Each line of numbers reserves
 * its largest size, is written in place, and is then committed at its true length.
 */
#include "mtl_text.h"

#include <bit>
#include <cstring>

#include "file_names.h"
#include "line_writing.h"
#include "number_text.h"

namespace {

constexpr std::string_view kTextureFolder = "map_Kd ./textures/";
constexpr std::string_view kTextureExtension = ".tga";

}  // namespace

// The texts of recently written numbers, by their bits.
class MaterialWriter::NumberTextCache {
public:
    char* Write(char* out, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        // Round values have many zero low bits, so the product's top eight bits choose the entry:
        // 1.0f (0x3F800000) lands in entry 103. A colliding value simply replaces the entry.
        Entry& entry = entries_[(bits * 0x9E3779B1u) >> (32 - kIndexBits)];
        // The size test is needed because a fresh entry has bits 0, which would otherwise pass for
        // a stored 0.0f. Comparing bits keeps 0.0 and -0.0 apart.
        if (entry.size == 0 || entry.bits != bits) {
            entry.size = static_cast<std::uint8_t>(WriteFloatText(entry.text, value) - entry.text);
            entry.bits = bits;
        }
        std::memcpy(out, entry.text, kMaxFloatTextSize);  // the caller reserved room for a whole text
        return out + entry.size;
    }

private:
    static constexpr int kIndexBits = 8;
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0: empty
        char text[kMaxFloatTextSize];
    };
    std::array<Entry, std::size_t{1} << kIndexBits> entries_{};
};

MaterialWriter::MaterialWriter(TextBuffer& mtl) : mtl_(mtl), numberTexts_(std::make_unique<NumberTextCache>()) {}

// Defined here because unique_ptr needs the complete NumberTextCache to delete it, and the header
// only declares that class.
MaterialWriter::~MaterialWriter() = default;

void MaterialWriter::Add(const TModTriangle& triangle, std::uint32_t materialNumber) {
    char* out = WriteKeyword(mtl_.Reserve(kNumberLineRoom), "newmtl m");
    // Signed 32-bit, which agrees with the face lines for any count a file can hold.
    mtl_.Commit(WriteLineEnd(WriteIntegerText(out, static_cast<std::int32_t>(materialNumber))));
    AddColorLine("Ka ", triangle.Ambient);
    AddColorLine("Kd ", triangle.Diffuse);
    AddColorLine("Ks ", triangle.Specular);
    mtl_.AppendLine(TextureLine(triangle.TexName));
}

void MaterialWriter::AddColorLine(std::string_view keyword, const TModColor& color) {
    char* out = WriteKeyword(mtl_.Reserve(kNumberLineRoom), keyword);
    out = numberTexts_->Write(out, color.R);
    *out++ = ' ';
    out = numberTexts_->Write(out, color.G);
    *out++ = ' ';
    out = numberTexts_->Write(out, color.B);
    mtl_.Commit(WriteLineEnd(out));
}

std::string_view MaterialWriter::TextureLine(const std::string& texName) {
    // The empty test covers the first triangle, whose name may be empty and so equal the initial
    // lastTexName_. The returned view lasts until a call with another name rebuilds the line.
    if (lastTextureLine_.empty() || texName != lastTexName_) {
        lastTexName_ = texName;
        // Texture names are file content: the same bytes on every host.
        lastTextureLine_ = std::string(kTextureFolder) +
                           ChangeFileExt(texName, kTextureExtension, PathStyle::Windows);
    }
    return lastTextureLine_;
}
