#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "texture_naming.h"

// The images of a folder and its subfolders, listed once, for the textures
// that models name; the images found are copied into a "textures" folder
// beside each OBJ file.
class TextureLibrary {
public:
    // folder is UTF-8. force: replace images already in a textures folder.
    TextureLibrary(const std::string& folder, bool force);

    // The image for a texture name. Only the name's file-name part counts
    // (after its last "/", "\" or ":"); an image matches by its base name in any
    // letter case, preferring the name's own extension, then .png, .tga, .bmp,
    // .jpg, .jpeg, .dds. nullopt when there is none.
    std::optional<std::filesystem::path> Find(std::string_view texName) const;

    // Copies image into the textures folder beside objPath (created when
    // missing), unless a file of its name is there already (without force)
    // or this run put it there. Throws std::runtime_error naming both files.
    void CopyBeside(const std::filesystem::path& image, const std::string& objPath);

private:
    // By lower-case base name, in the order of their paths.
    std::map<std::string, std::vector<std::filesystem::path>> images_;
    bool force_;
    std::set<std::filesystem::path> copied_;
};

// The texture naming of one model's run over a library: a texture that is
// found is named by its image's file name, any other by its own name with
// fallbackExtension (TextureNameWithExtension); an empty name gets no line.
class LibraryTextureNaming final : public TextureNaming {
public:
    LibraryTextureNaming(TextureLibrary& library, std::string fallbackExtension);
    std::optional<std::string> TextureFileName(const std::string& texName) override;

    // Once the model is converted: copies its images beside objPath
    // (TextureLibrary::CopyBeside) and gives the names not found, in the
    // order of their first use.
    std::vector<std::string> CopyImages(const std::string& objPath);

private:
    TextureLibrary& library_;
    std::string fallbackExtension_;
    std::map<std::string, std::optional<std::string>, std::less<>> named_;
    std::vector<std::filesystem::path> found_;
    std::vector<std::string> missing_;
};
