#include "texture_library.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "path_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kImageExtensions[] = {".png", ".tga", ".bmp", ".jpg", ".jpeg", ".dds"};

// The name's part after its last separator of any system: a texture name
// never leads out of the folder it is looked up in or copied to.
std::string_view FileNamePart(std::string_view texName) {
    const std::size_t last = texName.find_last_of("/\\:");
    return last == std::string_view::npos ? texName : texName.substr(last + 1);
}

// The base name and the extension (with its ".") of a file name.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

TextureLibrary::TextureLibrary(const std::string& folder, bool force) : force_(force) {
    std::error_code error;
    const auto options = fs::directory_options::follow_directory_symlink |
                         fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(HostPath(folder), options, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError)) continue;
        const std::string name = Utf8Path(it->path().filename());
        images_[AsciiLower(SplitExtension(name).first)].push_back(it->path());
    }
    for (auto& [base, paths] : images_) std::sort(paths.begin(), paths.end());
}

std::optional<fs::path> TextureLibrary::Find(std::string_view texName) const {
    const auto [base, ownExtension] = SplitExtension(FileNamePart(texName));
    const auto candidates = images_.find(AsciiLower(base));
    if (candidates == images_.end()) return std::nullopt;
    std::vector<std::string> preferred;
    if (!ownExtension.empty()) preferred.push_back(AsciiLower(ownExtension));
    preferred.insert(preferred.end(), std::begin(kImageExtensions), std::end(kImageExtensions));
    for (const std::string& extension : preferred)
        for (const fs::path& image : candidates->second)
            if (AsciiLower(Utf8Path(image.extension())) == extension) return image;
    return std::nullopt;
}

void TextureLibrary::CopyBeside(const fs::path& image, const std::string& objPath) {
    const fs::path folder = HostPath(objPath).parent_path() / "textures";
    const fs::path target = folder / image.filename();
    if (copied_.count(target) != 0) return;
    std::error_code error;
    fs::create_directories(folder, error);
    // The library's own image is its own copy.
    const bool same = fs::equivalent(image, target, error);
    const bool exists = fs::exists(fs::symlink_status(target, error));
    if (!same && (force_ || !exists)) {
        // Removed first: MinGW's copy_file refuses to overwrite.
        if (exists) fs::remove(target, error);
        fs::copy_file(image, target, error);
        if (error) {
            std::string message = "Cannot copy \"";
            message += Utf8Path(image);
            message += "\" to \"";
            message += Utf8Path(target);
            message += "\": ";
            message += error.message();
            throw std::runtime_error(message);
        }
    }
    copied_.insert(target);
}

LibraryTextureNaming::LibraryTextureNaming(TextureLibrary& library, std::string fallbackExtension)
    : library_(library), fallbackExtension_(std::move(fallbackExtension)) {}

std::optional<std::string> LibraryTextureNaming::TextureFileName(const std::string& texName) {
    if (texName.empty()) return std::nullopt;
    if (const auto known = named_.find(texName); known != named_.end()) return known->second;
    std::optional<std::string> name;
    if (const std::optional<fs::path> image = library_.Find(texName)) {
        found_.push_back(*image);
        name = Utf8Path(image->filename());
    } else {
        missing_.push_back(texName);
        name = TextureNameWithExtension(texName, fallbackExtension_);
    }
    named_.emplace(texName, name);
    return name;
}

std::vector<std::string> LibraryTextureNaming::CopyImages(const std::string& objPath) {
    for (const fs::path& image : found_) library_.CopyBeside(image, objPath);
    return missing_;
}
