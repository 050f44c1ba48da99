/*
 * Gives a texture name another extension, passed without its dot; empty keeps the name.
 */
#include "texture_naming.h"

#include "file_names.h"

std::string TextureNameWithExtension(std::string_view texName, std::string_view extension) {
    if (extension.empty()) return std::string(texName);
    return ChangeFileExt(texName, "." + std::string(extension), PathStyle::Windows);
}
