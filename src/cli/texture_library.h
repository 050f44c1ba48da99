#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "texture_naming.h"

// The largest image copied, and its size in words: the game's are a few MiB.
inline constexpr std::uintmax_t kMaxImageSize = std::uintmax_t{256} << 20;
inline constexpr std::string_view kMaxImageSizeText = "256 MiB";

// The images of a folder and its subfolders, listed once, for the textures
// that models name; the images found are copied into a "textures" folder
// beside each OBJ file.
class TextureLibrary {
public:
    // folder is UTF-8. force: replace images already in a textures folder.
    // Only regular files are listed, and a link to one only when the file
    // lies inside folder (compared by real paths); links to folders are not
    // followed and no folder is entered twice. Folders that cannot be read
    // are passed over.
    TextureLibrary(const std::string& folder, bool force);

    // The image for a texture name. Only the name's file-name part counts
    // (after its last "/", "\" or ":"); an image matches by its base name in any
    // letter case, preferring the name's own extension, then .png, .tga, .bmp,
    // .jpg, .jpeg, .dds. nullopt when there is none. Images larger than
    // kMaxImageSize are never found.
    std::optional<std::filesystem::path> Find(std::string_view texName) const;

    // Whether image, one that Find gave, has alpha (image_alpha.h); false when
    // it cannot be read.
    bool HasAlpha(const std::filesystem::path& image) const;

    // The image Find would give for texName but for its size, else nullopt.
    std::optional<std::filesystem::path> FindOversized(std::string_view texName) const;

    // The bytes of image, one that Find gave. Throws std::runtime_error naming
    // it when it cannot be read, is larger than kMaxImageSize or is no longer
    // a file inside the library.
    std::vector<unsigned char> Read(const std::filesystem::path& image) const;

    // Copies image into the textures folder beside objPath (created when
    // missing), unless a file of its name is there already (without force)
    // or this run put it there. The copy is a new file (0666 less the umask),
    // complete before it takes its name. Throws EFolderError for a textures
    // folder that is a link or another user's in a shared folder,
    // EFCreateError for the copy, std::runtime_error naming the image when it
    // cannot be read or is no longer a file inside the library.
    void CopyBeside(const std::filesystem::path& image, const std::string& objPath);

private:
    // By lower-case base name, in the order of their paths.
    using ImagesByBase = std::map<std::string, std::vector<std::filesystem::path>>;
    static std::optional<std::filesystem::path> Choose(const ImagesByBase& images,
                                                       std::string_view texName);
    // image, opened and checked to be the file listed inside the folder.
    // Throws std::runtime_error naming it.
    std::unique_ptr<InputFile> Open(const std::filesystem::path& image) const;
    void Copy(const std::filesystem::path& image, const std::string& folder,
              const std::string& name) const;

    std::filesystem::path root_;  // the folder's real path
    ImagesByBase images_, oversized_;
    bool force_;
    std::set<std::filesystem::path> copied_;
};

// The texture naming of one model's run over a library: a texture that is
// found is named by its image's file name, any other by its own name with
// fallbackExtension (TextureNameWithExtension); an empty name gets no line.
// The images found are copied beside the OBJ before it is saved.
class LibraryTextureNaming final : public TextureNaming {
public:
    LibraryTextureNaming(TextureLibrary& library, std::string fallbackExtension);
    std::optional<std::string> TextureFileName(const std::string& texName) override;
    // True for a texture found whose image has alpha (image_alpha.h).
    bool ImageHasAlpha(const std::string& texName) override;
    // The found image's bytes (TextureLibrary::Read).
    std::optional<std::vector<unsigned char>> ImageBytes(const std::string& texName) override;

    // Copies the model's images beside objPath (TextureLibrary::CopyBeside).
    void BeforeSave(const std::string& objPath) override;

    // The names not found, in the order of their first use.
    const std::vector<std::string>& Missing() const { return missing_; }
    // The images too large to copy, by the names that found them.
    const std::vector<std::pair<std::string, std::filesystem::path>>& Oversized() const {
        return oversized_;
    }

private:
    TextureLibrary& library_;
    std::string fallbackExtension_;
    std::map<std::string, std::optional<std::string>, std::less<>> named_;
    std::set<std::string, std::less<>> withAlpha_;  // the names whose images have alpha
    std::vector<std::filesystem::path> found_;
    std::map<std::string, std::filesystem::path, std::less<>> imageOf_;  // by the names found
    std::vector<std::string> missing_;
    std::vector<std::pair<std::string, std::filesystem::path>> oversized_;
};
