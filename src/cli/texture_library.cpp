/*
 * Lists a folder tree's images once, matches texture names to them, and copies or reads the
 * matches for a conversion. The constructor fills two maps keyed by lower-case base name, one for
 * usable images and one for those over the size limit, and Choose searches either by extension
 * preference. The paths are kept, not open files, so Open checks an image again before HasAlpha,
 * Read or Copy uses it. LibraryTextureNaming sits on top for one model: TextureFileName does the
 * lookup and records the outcome, and BeforeSave, ImageHasAlpha and ImageBytes answer from those
 * records, so they know just the names asked for before them.
 */
#include "texture_library.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "errors.h"
#include "failure_text.h"
#include "file_names.h"
#include "file_system.h"
#include "image_alpha.h"
#include "path_text.h"

namespace fs = std::filesystem;

namespace {

// The order is the preference that Choose follows; the entries must be lower case, as they are
// compared with lowered extensions.
constexpr std::string_view kImageExtensions[] = {".png", ".tga", ".bmp", ".jpg", ".jpeg", ".dds"};
constexpr std::size_t kCopyPieceSize = std::size_t{1} << 18;

// The name's part after its last separator of any system: a texture name
// never leads out of the folder it is looked up in or copied to.
std::string_view FileNamePart(std::string_view texName) {
    // "maps\art/Wall.tga" gives "Wall.tga"; a name that ends in a separator gives an empty part.
    const std::size_t last = texName.find_last_of("/\\:");
    return last == std::string_view::npos ? texName : texName.substr(last + 1);
}

// The base name and the extension (with its ".") of a file name.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
    // "wall.v2.png" splits into "wall.v2" and ".png".
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// True when path, a real path, is folder (a real path) or lies inside it.
bool IsInside(const fs::path& path, const fs::path& folder) {
    // The comparison goes by whole path components, so "/a/textures" is not inside "/a/tex". An
    // empty path, RealPath's answer on failure, is outside any folder that is not empty.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

// The real path of what path names, or "" when it has none.
fs::path RealPath(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? fs::path() : real;
}

std::runtime_error CopyFailure(const fs::path& image, const std::string& reason) {
    return std::runtime_error("Cannot copy \"" + Utf8Path(image) + "\". " + reason);
}

}  // namespace

TextureLibrary::TextureLibrary(const std::string& folder, bool force)
    : root_(RealPath(HostPath(folder))), force_(force) {
    // A folder without a real path leaves both maps empty, and every lookup then finds nothing.
    if (root_.empty()) return;
    // Links to folders are not followed and each folder is entered once (by
    // its volume and number, as bind mounts show one folder in two places),
    // so the walk's time and memory follow the folder's real size.
    std::set<std::pair<std::uint64_t, std::uint64_t>> entered;
    std::vector<fs::path> pending{HostPath(folder)};
    // The explicit stack replaces recursion, so deep trees cost no call depth. The order of visits
    // doesn't matter, as the lists are sorted at the end.
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::pair<std::uint64_t, std::uint64_t> identity;
        if (!IdentifyFile(Utf8Path(current), identity.first, identity.second) ||
            !entered.insert(identity).second)
            continue;
        std::error_code error;
        // An error while listing ends this folder alone; the entries already taken stay and the
        // pending folders are still visited.
        for (fs::directory_iterator
                 it(current, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            std::error_code statusError;
            // This describes the entry itself, not what a link leads to, so a link to a folder is
            // not pushed here; is_regular_file below follows links and drops it.
            const fs::file_status own = it->symlink_status(statusError);
            if (fs::is_directory(own)) {
                pending.push_back(it->path());
                continue;
            }
            // A link counts only when it leads to a file inside the folder.
            if (fs::is_symlink(own) && !IsInside(RealPath(it->path()), root_)) continue;
            if (!it->is_regular_file(statusError)) continue;
            const std::uintmax_t size = it->file_size(statusError);
            const std::string name = Utf8Path(it->path().filename());
            // An image of exactly kMaxImageSize is still usable. One whose size can't be read goes
            // to images_ too, so that its failure is reported when it is opened.
            ImagesByBase& list = !statusError && size > kMaxImageSize ? oversized_ : images_;
            list[AsciiLower(SplitExtension(name).first)].push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting makes the choice between images of equal base name
    // and extension repeatable.
    for (ImagesByBase* list : {&images_, &oversized_})
        for (auto& [base, paths] : *list) std::sort(paths.begin(), paths.end());
}

std::optional<fs::path> TextureLibrary::Choose(const ImagesByBase& images,
                                               std::string_view texName) {
    const auto [base, ownExtension] = SplitExtension(FileNamePart(texName));
    const auto candidates = images.find(AsciiLower(base));
    if (candidates == images.end()) return std::nullopt;
    std::vector<std::string> preferred;
    // For "Skin.TGA" the order becomes .tga, .png, .tga and so on; the repeat is harmless. This is
    // also how an extension outside the fixed list can match, when the name itself has it.
    if (!ownExtension.empty()) preferred.push_back(AsciiLower(ownExtension));
    preferred.insert(preferred.end(), std::begin(kImageExtensions), std::end(kImageExtensions));
    // Extensions are the outer loop, so a better extension wins over an earlier path.
    for (const std::string& extension : preferred)
        for (const fs::path& image : candidates->second)
            if (AsciiLower(Utf8Path(image.extension())) == extension) return image;
    return std::nullopt;
}

std::optional<fs::path> TextureLibrary::Find(std::string_view texName) const {
    return Choose(images_, texName);
}

std::optional<fs::path> TextureLibrary::FindOversized(std::string_view texName) const {
    // A usable image of any accepted extension comes first, so a name is reported as oversized
    // just when nothing smaller serves it.
    return Find(texName) ? std::nullopt : Choose(oversized_, texName);
}

void TextureLibrary::CopyBeside(const fs::path& image, const std::string& objPath) {
    const std::string folder = ExtractFilePath(objPath) + "textures";
    const std::string name = Utf8Path(image.filename());
    const fs::path target = HostPath(folder) / image.filename();
    // The key is the target, so with force an image shared by models in one folder is copied once,
    // and a second image of the same file name does not replace the first.
    if (copied_.count(target) != 0) return;
    std::error_code error;
    // The library's own image is its own copy.
    const bool same = fs::equivalent(image, target, error);
    // symlink_status sees the link itself, so even a link that leads nowhere counts as existing
    // and is left alone without force.
    const bool exists = fs::exists(fs::symlink_status(target, error));
    if (!same && (force_ || !exists)) Copy(image, folder, name);
    // Reached after a skip as well, but not when Copy throws, so a later model tries a failed
    // image again.
    copied_.insert(target);
}

// The file is opened before the path is checked, so the checks apply to the very handle that is
// read. Checked first, the path could lead elsewhere by the time it was opened.
std::unique_ptr<InputFile> TextureLibrary::Open(const fs::path& image) const {
    std::unique_ptr<InputFile> source;
    try {
        source = std::make_unique<InputFile>(Utf8Path(image));
    } catch (const EInOutError& failure) {
        throw CopyFailure(image, FailureText(failure));
    }
    // What was opened is still the file listed: a link put in its place since
    // then may lead anywhere.
    const fs::path real = RealPath(image);
    if (real.empty() || !IsInside(real, root_) || !source->IsSameFileAs(Utf8Path(real)))
        throw CopyFailure(image, "It is no longer a file inside \"" + Utf8Path(root_) + "\"");
    return source;
}

bool TextureLibrary::HasAlpha(const fs::path& image) const {
    std::vector<unsigned char> head(kImageHeadSize);
    try {
        // The head shrinks to the bytes really read, so a file shorter than kImageHeadSize is not
        // judged by the zeros after its end.
        head.resize(Open(image)->ReadUpTo(head.data(), head.size()));
    } catch (const std::exception&) {
        // The copy reports what keeps the image from being read.
        return false;
    }
    return ImageHasAlpha(head, Utf8Path(image.extension()));
}

std::vector<unsigned char> TextureLibrary::Read(const fs::path& image) const {
    const std::unique_ptr<InputFile> source = Open(image);
    std::vector<unsigned char> bytes;
    // Each round grows the vector by one piece and cuts it back to what arrived, until a read
    // gives 0. With full reads, 300,000 bytes come as 262,144, then 37,856, then 0. The limit is
    // tested again here because the file may have grown since it was listed.
    for (;;) {
        const std::size_t filled = bytes.size();
        bytes.resize(filled + kCopyPieceSize);
        std::size_t count = 0;
        try {
            count = source->ReadSome(bytes.data() + filled, kCopyPieceSize);
        } catch (const EInOutError& failure) {
            throw CopyFailure(image, FailureText(failure));
        }
        bytes.resize(filled + count);
        if (count == 0) break;
        if (bytes.size() > kMaxImageSize)
            throw CopyFailure(image, "It is larger than " + std::string(kMaxImageSizeText));
    }
    return bytes;
}

void TextureLibrary::Copy(const fs::path& image, const std::string& folder,
                          const std::string& name) const {
    // The source comes first, so an image that fails its checks throws before anything is set up
    // on the output side.
    const std::unique_ptr<InputFile> source = Open(image);
    OutputFolder textures(folder);
    OutputFile copy(textures, name);
    const auto piece = std::make_unique_for_overwrite<unsigned char[]>(kCopyPieceSize);
    std::uintmax_t total = 0;
    for (;;) {
        std::size_t count = 0;
        try {
            count = source->ReadSome(piece.get(), kCopyPieceSize);
        } catch (const EInOutError& failure) {
            throw CopyFailure(image, FailureText(failure));
        }
        if (count == 0) break;
        total += count;
        // Throwing here skips Commit, so an image that has grown too large never appears under its
        // final name.
        if (total > kMaxImageSize)
            throw CopyFailure(image, "It is larger than " + std::string(kMaxImageSizeText));
        copy.Write(std::string_view(reinterpret_cast<const char*>(piece.get()), count));
    }
    copy.Commit();
}

// The library is held by reference and must outlive this object.
LibraryTextureNaming::LibraryTextureNaming(TextureLibrary& library, std::string fallbackExtension)
    : library_(library), fallbackExtension_(std::move(fallbackExtension)) {}

std::optional<std::string> LibraryTextureNaming::TextureFileName(const std::string& texName) {
    if (texName.empty()) return std::nullopt;
    // Each name is looked up once; without this, repeated use would list it again in found_,
    // missing_ or oversized_.
    if (const auto known = named_.find(texName); known != named_.end()) return known->second;
    std::optional<std::string> name;
    if (const std::optional<fs::path> image = library_.Find(texName)) {
        // Two names, such as "wall" and "WALL.png", may lead to one image and list it twice;
        // CopyBeside skips the second.
        found_.push_back(*image);
        imageOf_.emplace(texName, *image);
        if (library_.HasAlpha(*image)) withAlpha_.insert(texName);
        name = Utf8Path(image->filename());
    } else {
        if (const std::optional<fs::path> large = library_.FindOversized(texName))
            oversized_.emplace_back(texName, *large);
        else
            missing_.push_back(texName);
        name = TextureNameWithExtension(texName, fallbackExtension_);
    }
    named_.emplace(texName, name);
    return name;
}

void LibraryTextureNaming::BeforeSave(const std::string& objPath) {
    // A copy that throws stops the save before the OBJ and MTL files are saved.
    for (const fs::path& image : found_) library_.CopyBeside(image, objPath);
}

bool LibraryTextureNaming::ImageHasAlpha(const std::string& texName) {
    return withAlpha_.count(texName) != 0;
}

std::optional<std::vector<unsigned char>> LibraryTextureNaming::ImageBytes(
    const std::string& texName) {
    // Missing and oversized names have no entry and give nullopt. The bytes are not kept: each
    // call reads the file again.
    const auto found = imageOf_.find(texName);
    if (found == imageOf_.end()) return std::nullopt;
    return library_.Read(found->second);
}
