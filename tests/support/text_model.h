#pragma once

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model_image.h"

// Builds text models for tests from the same triangle fields as ModelImage.

// The parts one after the other. (GCC 12 warns wrongly of overlapping copies
// in "text" + std::string.)
inline std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

// The shortest decimal text that reads back as value.
inline std::string DecimalText(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The lines of one triangle in version's form, each ended by lineEnd; the
// normal comes from spec, the values that are not read are fixed.
inline std::string TextTriangle(int version, const TriangleSpec& spec,
                                std::string_view lineEnd = "\n") {
    std::string text;
    const auto line = [&](const std::string& content) { text += Cat({content, lineEnd}); };
    for (int v = 0; v < 3; ++v) {
        std::string vertex = Cat({"p", std::to_string(v + 1), " c"});
        for (int c = 0; c < 3; ++c) vertex += Cat({" ", DecimalText(spec.xyz[v][c])});
        vertex += " n";
        for (int c = 0; c < 3; ++c) vertex += Cat({" ", DecimalText(spec.normal[v][c])});
        vertex +=
            Cat({" t1 ", DecimalText(spec.uv[v][0]), " ", DecimalText(spec.uv[v][1]), " t2 0 0"});
        line(vertex);
    }
    std::string material = "mat";
    for (const auto& [keyword, color] :
         {std::pair{"dif", spec.diffuse}, std::pair{"amb", spec.ambient},
          std::pair{"spc", spec.specular}})
        material += Cat({" ", keyword, " ", DecimalText(color[0]), " ", DecimalText(color[1]), " ",
                         DecimalText(color[2]), " 1"});
    line(material);
    line(Cat({"tex1 ", spec.texName}));
    line("tex2 ");
    line("var_tex2 N");
    if (version == 1) {
        line(Cat({"min ", DecimalText(spec.rangeValue)}));
        line("max 1e+06");
    }
    if (version < 3) {
        line("state 0");
    } else {
        line("trans_mode 0");
        line("mark none");
        line("dbl_side N");
    }
    return text;
}

// A whole text model of version 1, 2 or 3 (one mesh) with these triangles.
inline std::string TextModel(int version, const std::vector<TriangleSpec>& triangles,
                             std::string_view lineEnd = "\n") {
    std::string text;
    const auto line = [&](const std::string& content) { text += Cat({content, lineEnd}); };
    line("# Colobot text model");
    line("");
    line("### HEAD");
    line(Cat({"version ", std::to_string(version)}));
    if (version < 3) {
        line(Cat({"total_triangles ", std::to_string(triangles.size())}));
        line("### TRIANGLES");
    } else {
        line("total_crash_spheres 1");
        line("crash_sphere 0 1 0 2.5 metal 10 0");
        line("has_shadow_spot Y");
        line("shadow_spot 2 1");
        line("has_camera_collision_sphere N");
        line("total_meshes 1");
        line("### MESH");
        line("mesh main");
        line("position 0 0 0");
        line("rotation 0 0 0");
        line("scale 0 0 0");
        line("parent ");
        line(Cat({"total_triangles ", std::to_string(triangles.size())}));
        line("### MESH TRIANGLES");
    }
    for (const TriangleSpec& spec : triangles) text += TextTriangle(version, spec, lineEnd);
    return text;
}

// text without its version-1 "min" and "max" lines, as most of the game's
// version-1 models are written.
inline std::string WithoutRangeLines(std::string_view text) {
    std::string result;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size() - 1) + 1;
        const std::string_view line = text.substr(begin, end - begin);
        if (!line.starts_with("min ") && !line.starts_with("max ")) result += line;
        begin = end;
    }
    return result;
}

inline void WriteFileText(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
