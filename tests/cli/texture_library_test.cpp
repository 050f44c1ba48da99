#include "texture_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model_image.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Optional;

namespace {

class TextureLibraryTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("textures");
    fs::path images = folder / "images";

    // Before the library lists them.
    bool madeImages = [this] {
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
    Put(folder / "out" / "textures" / "wheel.bmp", "older");

    library.CopyBeside(images / "objects" / "Tank.PNG", obj);
    library.CopyBeside(images / "other" / "wheel.bmp", obj);
    EXPECT_EQ(ReadFileText(folder / "out" / "textures" / "Tank.PNG"), "objects/Tank.PNG");
    EXPECT_EQ(ReadFileText(folder / "out" / "textures" / "wheel.bmp"), "older");

    TextureLibrary forced(images.string(), true);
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
    TextureLibrary own((folder / "textures").string(), true);
    own.CopyBeside(folder / "textures" / "ant.png", (folder / "ant.obj").string());
    EXPECT_EQ(ReadFileText(folder / "textures" / "ant.png"), "ant");
}

TEST_F(TextureLibraryTest, NamingGivesFoundImagesTheirNamesAndListsTheMissing) {
    LibraryTextureNaming naming(library, "png");
    EXPECT_THAT(naming.TextureFileName("tank.bmp"), Optional(std::string("Tank.PNG")));
    EXPECT_THAT(naming.TextureFileName("lost.tga"), Optional(std::string("lost.png")));
    EXPECT_EQ(naming.TextureFileName(""), std::nullopt);
    EXPECT_THAT(naming.TextureFileName("objects/../lost.tga"),
                Optional(std::string("objects/../lost.png")));
    EXPECT_THAT(naming.TextureFileName("tank.bmp"), Optional(std::string("Tank.PNG")));
    EXPECT_THAT(naming.TextureFileName("lost.tga"), Optional(std::string("lost.png")));
    naming.BeforeSave((folder / "ant.obj").string());
    EXPECT_THAT(naming.Missing(), ElementsAre("lost.tga", "objects/../lost.tga"));
    EXPECT_EQ(ReadFileText(folder / "textures" / "Tank.PNG"), "objects/Tank.PNG");
    EXPECT_FALSE(fs::exists(folder / "lost.png"));
}
