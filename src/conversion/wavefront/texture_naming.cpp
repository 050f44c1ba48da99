/*
 * Adds the dot that ChangeFileExt expects and has it apply Windows path rules on every host.
 */
#include "texture_naming.h"

#include "file_names.h"

std::string TextureNameWithExtension(std::string_view texName, std::string_view extension) {
    if (extension.empty()) return std::string(texName);
    std::string dotted = ".";
    dotted += extension;
    return ChangeFileExt(texName, dotted, PathStyle::Windows);
}
