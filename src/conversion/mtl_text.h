#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model_format.h"
#include "text_buffer.h"

// Adds the material of each converted triangle to the MTL text: "newmtl m<n>",
// "Ka", "Kd", "Ks" and "map_Kd ./textures/NAME.tga". Colours and texture names
// repeat from triangle to triangle, so their texts are remembered.
class MaterialWriter {
public:
    explicit MaterialWriter(TextBuffer& mtl);
    ~MaterialWriter();

    // Throws EInvalidOp for a signalling NaN among the colours.
    void Add(const TModTriangle& triangle, std::uint32_t materialNumber);

private:
    class NumberTextCache;

    void AddColorLine(std::string_view keyword, const TModColor& color);
    std::string_view TextureLine(const std::string& texName);

    TextBuffer& mtl_;
    std::unique_ptr<NumberTextCache> numberTexts_;
    std::string lastTexName_;
    std::string lastTextureLine_;
};
