// Writes seed corpora for the fuzz targets: small models like the tests build,
// bit patterns of interesting numbers, and range texts.
// Usage: make_seeds FOLDER (creates FOLDER/convert_model, convert_model_long,
// number_text, range_text,
// obj_to_model)

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_image.h"
#include "text_model.h"

namespace fs = std::filesystem;

namespace {

// Replaces a file of the same name, so a second run into the same folder starts each seed afresh.
// Binary mode matters for the seeds with "\r\n" or raw floats, which must reach the disk byte for
// byte.
void Write(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Puts the bounds in front of the model as eight raw bytes, lower first, just as the model fuzz
// target copies them back into its two floats; the model itself starts at offset 8.
std::vector<unsigned char> WithBounds(float lower, float upper,
                                      const std::vector<unsigned char>& model) {
    std::vector<unsigned char> seed(8);
    std::memcpy(seed.data(), &lower, 4);
    std::memcpy(seed.data() + 4, &upper, 4);
    seed.insert(seed.end(), model.begin(), model.end());
    return seed;
}

std::vector<unsigned char> TextImage(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is taken; otherwise nothing is created.
    if (argc != 2) return 2;
    const fs::path root = argv[1];
    for (const char* name :
         {"convert_model", "convert_model_long", "number_text", "range_text", "obj_to_model"})
        fs::create_directories(root / name);

    // A NaN coordinate and an infinite texture coordinate in a triangle whose range value, 50,
    // lies within 0 to 100, so that the range does not keep these numbers from the conversion. The
    // value 500 of the next one lies outside.
    TriangleSpec special;
    special.xyz[0][0] = FloatFromBits(0x7fc00000);
    special.uv[1][1] = FloatFromBits(0x7f800000);
    special.texName = "0123456789abcdef";
    special.rangeValue = 50;
    TriangleSpec outside;
    outside.rangeValue = 500;
    // The position in this list gives the file name, so a seed put in the middle renames those
    // after it. The third has its lower bound, 10, above its upper one, 1.
    const std::vector<std::vector<unsigned char>> seeds = {
        WithBounds(0, 100, ModelImage({TriangleSpec{}})),
        WithBounds(0, 100, ModelImage({TriangleSpec{}, special, outside})),
        WithBounds(10, 1, ModelImage({TriangleSpec{}})),
        WithBounds(0, 100, ModelImage(5, {TriangleSpec{}})),
        WithBounds(0, 100, ModelImage(0, {})),
        WithBounds(0, 100, TextImage(TextModel(1, {TriangleSpec{}, special, outside}, "\r\n"))),
        WithBounds(0, 100, TextImage(WithoutRangeLines(TextModel(1, {special, TriangleSpec{}})))),
        WithBounds(0, 100, TextImage(TextModel(2, {TriangleSpec{}}))),
        WithBounds(0, 100, TextImage(TextModel(3, {TriangleSpec{}, outside}))),
    };
    for (std::size_t i = 0; i < seeds.size(); ++i)
        Write(root / "convert_model" / ("seed" + std::to_string(i)), seeds[i].data(),
              seeds[i].size());

    // Texture names at the limit, just past it, and past the text buffer's megabyte.
    for (const std::size_t length : {std::size_t{4096}, std::size_t{4097}, std::size_t{1} << 20}) {
        // An ordinary triangle follows the long name, so a reader that gets past the name must
        // still find the next triangle.
        TriangleSpec named;
        named.texName = std::string(length, 'n');
        const std::vector<unsigned char> seed =
            WithBounds(0, 100, TextImage(TextModel(2, {named, TriangleSpec{}})));
        Write(root / "convert_model_long" / ("name" + std::to_string(length)), seed.data(),
              seed.size());
    }

    // As single-precision floats: 0, 1, 1234.5, 9999.5, the largest finite value, 2 to the power
    // -7, about 5e-7, the smallest subnormal, a signalling NaN and minus infinity.
    const std::uint32_t patterns[] = {0x00000000, 0x3f800000, 0x449a5000, 0x461c3e00, 0x7f7fffff,
                                      0x3c000000, 0x350637bd, 0x00000001, 0x7fa00000, 0xff800000};
    for (std::uint32_t bits : patterns)
        Write(root / "number_text" / std::to_string(bits), &bits, sizeof bits);

    // "1,5" is there for the target's second pass, which takes the comma as decimal symbol;
    // "1e4999" is far beyond a float, "3.4028235e38" is the largest one, and "+.e-" has signs and
    // a point but no digit.
    const std::string texts[] = {" 5 ", "-1.5e3", ".5", "1,5", "1e4999", "3.4028235e38", "+.e-"};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        Write(root / "range_text" / ("seed" + std::to_string(i)), texts[i].data(), texts[i].size());

    // OBJ files, and after a zero byte the MTL file they name.
    const std::string objs[] = {
        std::string("mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                    "usemtl rng100,200_st4096_dirt4_m0\nf 1/1/1 2/1/1 3/1/1 4/1/1\no x.uv2\n"
                    "usemtl rng100,200_st4096_dirt4_m0\nf 1/1 2/1 3/1 4/1\n") +
            '\0' + "newmtl rng100,200_st4096_dirt4_m0\nKd 1 1 1\nmap_Kd ./textures/a.tga\n",
        "v 0 0 0\r\nv 2 -2 0\r\nv 0 3 \\\r\n0\r\nv -2 -2 0\r\nv 0 -1 0\r\nf -5 -4 -3 -2 -1\r\n",
    };
    // The string's size counts the zero byte and what follows, so the MTL part is written too. The
    // second seed has no zero byte, and the target then writes an empty MTL file.
    for (std::size_t i = 0; i < std::size(objs); ++i)
        Write(root / "obj_to_model" / ("seed" + std::to_string(i)), objs[i].data(), objs[i].size());
    return 0;
}
