/*
 * Checks the search for texture images in a library folder and their copying into a "textures"
 * folder beside the saved OBJ. The fixture fills an images folder before it creates the library,
 * because the library works from a listing made at its construction; tests that add files later
 * construct another one. Find turns a texture name into an image path, CopyBeside copies that
 * image, and LibraryTextureNaming combines both while recording names without a usable image. The
 * tests outside Windows add links, pipes, permissions, foreign owners and the size limit.
 */
#include "texture_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <stdexcept>

#include "errors.h"

#include "model_image.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Optional;

namespace {

// The order of the members matters: they are initialised as declared, so folder and images must
// come before madeImages, and library must stay last.
class TextureLibraryTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("textures");
    fs::path images = folder / "images";

    // Before the library lists them.
    bool madeImages = [this] {
        // Each file holds its own relative name, so the text of a copy tells which image it came
        // from.
        for (const char* name :
             {"objects/Tank.PNG", "objects/tank.tga", "objects/tank.txt", "other/wheel.bmp",
              "wheel.jpg", "deep/er/ant.dds", "a/dup.png", "b/DUP.png", "robot.jpeg"})
            Put(images / name, name);
        return true;
    }();
    void TearDown() override { fs::remove_all(folder); }

    static void Put(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // Gives the path below images with forward slashes on every platform, or an empty string when
    // nothing is found, so one table can hold both outcomes.
    std::string Found(std::string_view texName) const {
        const std::optional<fs::path> image = library.Find(texName);
        return image ? fs::relative(*image, images).generic_string() : "";
    }

    TextureLibrary library{images.string(), false};
};

}  // namespace

TEST_F(TextureLibraryTest, FindsByBaseNameInAnyCaseInPreferenceOrder) {
    const struct {
        std::string_view texName, image;
    } cases[] = {
        {"tank.tga", "objects/tank.tga"},  // its own extension first
        {"TANK.bmp", "objects/Tank.PNG"},  // then .png
        {"tank", "objects/Tank.PNG"},
        {"wheel.tga", "other/wheel.bmp"},  // .bmp before .jpg
        {"wheel.JPG", "wheel.jpg"},
        {"wheel.xyz", "other/wheel.bmp"},
        {"ant.bmp", "deep/er/ant.dds"},
        {"robot.png", "robot.jpeg"},
        {"dup.png", "a/dup.png"},  // the same name twice: the first path
        {"tank.txt", "objects/tank.txt"},
        {"missing.png", ""},
        {"", ""},
        // Only the file-name part counts.
        {"../../objects/wheel.tga", "other/wheel.bmp"},
        {"c:\\textures\\ant.tga", "deep/er/ant.dds"},
        {"objects/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Found(c.texName), c.image) << c.texName;
}

TEST_F(TextureLibraryTest, CopiesIntoTexturesBesideTheObjKeepingExistingFilesUnlessForced) {
    const std::string obj = (folder / "out" / "ant.obj").string();
    fs::create_directories(folder / "out");
    // Stands at the target before the first copy, so the unforced library must keep it while still
    // adding Tank.PNG next to it.
    Put(folder / "out" / "textures" / "wheel.bmp", "older");

    library.CopyBeside(images / "objects" / "Tank.PNG", obj);
    library.CopyBeside(images / "other" / "wheel.bmp", obj);
    EXPECT_EQ(ReadFileText(folder / "out" / "textures" / "Tank.PNG"), "objects/Tank.PNG");
    EXPECT_EQ(ReadFileText(folder / "out" / "textures" / "wheel.bmp"), "older");

    TextureLibrary forced(images.string(), true);
    // Forcing replaces "older", but only for the first copy of this image by this object.
    forced.CopyBeside(images / "other" / "wheel.bmp", obj);
    EXPECT_EQ(ReadFileText(folder / "out" / "textures" / "wheel.bmp"), "other/wheel.bmp");
    // Copied once a run: a later model of the batch keeps what it finds.
    Put(folder / "out" / "textures" / "wheel.bmp", "changed");
    forced.CopyBeside(images / "other" / "wheel.bmp", obj);
    EXPECT_EQ(ReadFileText(folder / "out" / "textures" / "wheel.bmp"), "changed");
}

TEST_F(TextureLibraryTest, ImageAlreadyInTheTexturesFolderIsLeftAlone) {
    // The library is the textures folder itself.
    Put(folder / "textures" / "ant.png", "ant");
    // Source and target are the same file here. Forcing is on, so the existing file alone is no
    // reason to skip the copy, and the content must still survive.
    TextureLibrary own((folder / "textures").string(), true);
    own.CopyBeside(folder / "textures" / "ant.png", (folder / "ant.obj").string());
    EXPECT_EQ(ReadFileText(folder / "textures" / "ant.png"), "ant");
}

TEST_F(TextureLibraryTest, NamingGivesFoundImagesTheirNamesAndListsTheMissing) {
    // The extension given here is used only for names without an image: lost.tga becomes lost.png,
    // while tank.bmp takes the found file's full name, Tank.PNG.
    LibraryTextureNaming naming(library, "png");
    EXPECT_THAT(naming.TextureFileName("tank.bmp"), Optional(std::string("Tank.PNG")));
    EXPECT_THAT(naming.TextureFileName("lost.tga"), Optional(std::string("lost.png")));
    EXPECT_EQ(naming.TextureFileName(""), std::nullopt);
    // A missing name keeps its folder part and changes only its extension.
    EXPECT_THAT(naming.TextureFileName("objects/../lost.tga"),
                Optional(std::string("objects/../lost.png")));
    // Asking again must give the same answers and must not list lost.tga a second time in Missing.
    EXPECT_THAT(naming.TextureFileName("tank.bmp"), Optional(std::string("Tank.PNG")));
    EXPECT_THAT(naming.TextureFileName("lost.tga"), Optional(std::string("lost.png")));
    // The copying happens here, into the textures folder beside the OBJ path passed in.
    naming.BeforeSave((folder / "ant.obj").string());
    EXPECT_THAT(naming.Missing(), ElementsAre("lost.tga", "objects/../lost.tga"));
    EXPECT_EQ(ReadFileText(folder / "textures" / "Tank.PNG"), "objects/Tank.PNG");
    // A missing image still gets a name but no file is made for it.
    EXPECT_FALSE(fs::exists(folder / "lost.png"));
}

#ifndef _WIN32
namespace {

mode_t CurrentUmask() {
    // The mask can be read only by setting it, so a temporary value goes in and the old one is put
    // back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

TEST_F(TextureLibraryTest, OnlyFilesInsideTheFolderAreFoundAndCopiesAreNewFiles) {
    // Outside the library: a file only its folder protects.
    const fs::path secret = folder / "private" / "key.png";
    Put(secret, "secret");
    fs::permissions(folder / "private", fs::perms::owner_all);
    Put(images / "modes" / "shell.png", "shell");
    ::chmod((images / "modes" / "shell.png").c_str(), 06755 | S_ISVTX);
    // A link's relative target starts from the folder of the link: this one leads to
    // images/objects and stays inside the library, while relative.png below climbs one level more
    // and leaves it.
    fs::create_symlink("../objects/Tank.PNG", images / "modes" / "inside.png");
    fs::create_symlink(secret, images / "modes" / "outside.png");
    fs::create_symlink("../../private/key.png", images / "modes" / "relative.png");
    fs::create_symlink(folder / "private", images / "linked");
    // A pipe has an image's name but is no regular file, and opening one for reading can block
    // until something writes to it.
    ASSERT_EQ(::mkfifo((images / "modes" / "pipe.png").c_str(), 0644), 0);
    // Two links up: a walk that followed them would never end.
    fs::create_symlink("..", images / "modes" / "up");
    fs::create_symlink("../..", images / "deep" / "er" / "upper");
    // The fixture's library was listed before these files existed.
    TextureLibrary walked(images.string(), false);

    const struct {
        std::string_view texName, image;
    } cases[] = {
        {"shell", "modes/shell.png"},
        {"inside", "modes/inside.png"},
        {"outside", ""},
        {"relative", ""},
        {"key", ""},  // in a linked folder
        {"pipe", ""},
    };
    for (const auto& c : cases) {
        const std::optional<fs::path> image = walked.Find(c.texName);
        // Works on the path text alone. fs::relative would resolve the link and report inside.png
        // as objects/Tank.PNG.
        EXPECT_EQ(image ? image->lexically_relative(images).generic_string() : "", c.image)
            << c.texName;
    }

    const fs::path textures = folder / "out" / "textures";
    fs::create_directories(folder / "out");
    for (const char* name : {"shell.png", "inside.png"})
        walked.CopyBeside(images / "modes" / name, (folder / "out" / "ant.obj").string());
    for (const char* name : {"shell.png", "inside.png"}) {
        struct stat info;
        // lstat does not follow links, so a copy made as a link would fail the next check.
        ASSERT_EQ(::lstat((textures / name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        // The mode comes from the umask and not from the source: with a umask of 022 the copy gets
        // 0644, without the set-id, sticky and execute bits of shell.png.
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~CurrentUmask()) << name;
    }
    EXPECT_EQ(ReadFileText(textures / "shell.png"), "shell");
    EXPECT_EQ(ReadFileText(textures / "inside.png"), "objects/Tank.PNG");
    struct stat info;
    ASSERT_EQ(::stat(textures.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~CurrentUmask());
}

TEST_F(TextureLibraryTest, ImageSwappedForALinkAfterTheListingIsNotCopied) {
    Put(folder / "private" / "key.png", "secret");
    Put(images / "key.png", "key");
    // Lists key.png while it is a regular file. The swap below comes after that, so only a check
    // at the time of copying can notice it.
    TextureLibrary listed(images.string(), false);
    fs::remove(images / "key.png");
    fs::create_symlink(folder / "private" / "key.png", images / "key.png");
    fs::create_directories(folder / "out");
    // The message names the image as it was passed in but the library by its canonical path, with
    // links resolved.
    EXPECT_THAT(
        [&] { listed.CopyBeside(images / "key.png", (folder / "out" / "a.obj").string()); },
        testing::ThrowsMessage<std::runtime_error>(testing::StrEq(
            "Cannot copy \"" + (images / "key.png").string() +
            "\". It is no longer a file inside \"" + fs::canonical(images).string() + "\"")));
    EXPECT_FALSE(fs::exists(folder / "out" / "textures" / "key.png"));
}

TEST_F(TextureLibraryTest, PlantedLinksNeverSendTheCopyElsewhere) {
    const fs::path out = folder / "out", elsewhere = folder / "elsewhere";
    fs::create_directories(out);
    fs::create_directories(elsewhere);
    const std::string obj = (out / "ant.obj").string();
    const fs::path image = images / "objects" / "Tank.PNG";

    // A textures folder that is a link is refused, whoever made it.
    fs::create_symlink(elsewhere, out / "textures");
    EXPECT_THAT(
        [&] { library.CopyBeside(image, obj); },
        testing::ThrowsMessage<EFolderError>(testing::StrEq(
            "Cannot use folder \"" + (out / "textures").string() + "\". It is a symbolic link")));
    // The refusal must come before anything is written through the link.
    EXPECT_THAT(FolderNames(elsewhere), testing::IsEmpty());

    // A link at the image's name is replaced, not written through.
    fs::remove(out / "textures");
    fs::create_directories(out / "textures");
    Put(elsewhere / "victim", "victim");
    fs::create_symlink(elsewhere / "victim", out / "textures" / "Tank.PNG");
    // Forcing is needed to reach the replacement, since an unforced library keeps an existing
    // file.
    TextureLibrary forced(images.string(), true);
    forced.CopyBeside(image, obj);
    EXPECT_FALSE(fs::is_symlink(out / "textures" / "Tank.PNG"));
    EXPECT_EQ(ReadFileText(out / "textures" / "Tank.PNG"), "objects/Tank.PNG");
    // Unchanged text here proves that the copy did not go through the link.
    EXPECT_EQ(ReadFileText(elsewhere / "victim"), "victim");
}

TEST_F(TextureLibraryTest, AnotherUsersTexturesFolderInASharedFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    // A /tmp-like folder where another user made "textures" first.
    const fs::path shared = folder / "shared";
    fs::create_directories(shared / "textures");
    ::chmod(shared.c_str(), 01777);
    ASSERT_EQ(::chown((shared / "textures").c_str(), 65534, 65534), 0);
    // The test runs as root, which could write to the folder anyway, so the refusal has to come
    // from the check of owner and parent folder.
    EXPECT_THAT([&] { library.CopyBeside(images / "wheel.jpg", (shared / "ant.obj").string()); },
                testing::ThrowsMessage<EFolderError>(
                    testing::StrEq("Cannot use folder \"" + (shared / "textures").string() +
                                   "\". It belongs to another user in a shared folder")));
    EXPECT_THAT(FolderNames(shared / "textures"), testing::IsEmpty());
    // The same folder of this user is used.
    ASSERT_EQ(::chown((shared / "textures").c_str(), ::geteuid(), ::getegid()), 0);
    // Only the owner has changed since the refusal; the parent is still writable by everyone.
    library.CopyBeside(images / "wheel.jpg", (shared / "ant.obj").string());
    EXPECT_EQ(ReadFileText(shared / "textures" / "wheel.jpg"), "wheel.jpg");
}

TEST_F(TextureLibraryTest, ImagesLargerThanTheLimitAreNotFoundButNamed) {
    const fs::path huge = images / "huge.png";
    Put(huge, "");
    // One byte over the limit, while limit.png below has exactly the limit and must still be
    // found: the limit itself is allowed.
    fs::resize_file(huge, kMaxImageSize + 1);  // sparse: takes no room
    Put(images / "limit.png", "");
    fs::resize_file(images / "limit.png", kMaxImageSize);
    TextureLibrary sized(images.string(), false);
    EXPECT_EQ(sized.Find("huge.tga"), std::nullopt);
    // Find and FindOversized divide the images between them: huge.png appears only in the second,
    // limit.png only in the first.
    EXPECT_THAT(sized.FindOversized("huge.tga"), Optional(huge));
    EXPECT_THAT(sized.Find("limit.tga"), Optional(images / "limit.png"));
    EXPECT_EQ(sized.FindOversized("limit.tga"), std::nullopt);

    LibraryTextureNaming naming(sized, "tga");
    // An oversized image is named like a missing one, from the texture name and the given
    // extension, not as huge.png.
    EXPECT_THAT(naming.TextureFileName("huge"), Optional(std::string("huge.tga")));
    // Each entry pairs the texture name as it was asked for with the path of the image that was
    // too large. Such a name is kept out of Missing.
    EXPECT_THAT(naming.Oversized(), ElementsAre(std::pair{std::string("huge"), huge}));
    EXPECT_THAT(naming.Missing(), testing::IsEmpty());
}
#endif
