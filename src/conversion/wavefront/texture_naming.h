#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a material's texture line "map_Kd ./textures/NAME" names the model's
// texture. A run asks for each name it meets, and may ask again for one.
class TextureNaming {
public:
    virtual ~TextureNaming() = default;
    // NAME for the model's texture name, or nullopt for no texture line.
    virtual std::optional<std::string> TextureFileName(const std::string& texName) = 0;
    // Whether the image that TextureFileName named for texName has an alpha
    // channel that is not fully opaque: its material then gets a "map_d" line
    // naming the same image, which cuts the shape. False unless overridden.
    virtual bool ImageHasAlpha(const std::string& /*texName*/) { return false; }
    // The bytes of the image that TextureFileName named for texName, for an
    // output that holds its images; nullopt (unless overridden) where there is
    // none to hold.
    virtual std::optional<std::vector<unsigned char>> ImageBytes(const std::string& /*texName*/) {
        return std::nullopt;
    }
    // Called once the model's text is complete, before its OBJ and MTL take
    // their places: what it throws fails the model with nothing replaced.
    virtual void BeforeSave(const std::string& /*objPath*/) {}
};

// The longest texture name a model may hold, in bytes; the game's hold at
// most 20. A longer one fails the model.
inline constexpr std::size_t kMaxTextureNameSize = 4096;

// texName with its extension changed to "." + extension by the Windows rules
// (texture names are file content, the same on every host), or unchanged
// when extension is empty.
std::string TextureNameWithExtension(std::string_view texName, std::string_view extension);

// Every texture named by its own name with one extension; "tga" is the window's.
class ExtensionTextureNaming final : public TextureNaming {
public:
    // An empty extension keeps the names as they are.
    explicit ExtensionTextureNaming(std::string extension = "tga")
        : extension_(std::move(extension)) {}
    std::optional<std::string> TextureFileName(const std::string& texName) override {
        return TextureNameWithExtension(texName, extension_);
    }

private:
    std::string extension_;
};
