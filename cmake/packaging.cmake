# The Debian package: `cpack -G DEB` in a build folder, or scripts/package.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR Quillex)
set(CPACK_PACKAGE_CONTACT "Quillex <velmora@quillex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Dependencies from the shared-library data of the system that builds it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "colobot-common, colobot-common-textures")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
velmora converts the 3D models of the game Colobot (.mod files) into
Wavefront OBJ files and their MTL material libraries, so that the game's
models open in Blender and every other 3D editor. Each triangle whose range
value lies in the chosen interval becomes one face with a material of its
own; textures are referenced by name.

This package holds the desktop window velmora and the command-line
converter velmora-cli, which writes the same files and converts whole
folders of models at once. The game's models are in the package
colobot-common.]])
include(CPack)
