/*
 * Builds the error box's text and reads its caption afresh from the program's path on each call;
 * CallHandler comes here when a handler fails.
 */
#include "error_box.h"

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // "Failed!" stays as it is, '!' (33) being below '.' (46); the cast makes UTF-8 bytes above
    // 127 count as higher.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void ShowErrorBox(DesktopPlatform& platform, std::string_view message) {
    const std::string title = ApplicationTitle(
        platform.ProgramPath(), [&](std::string_view text) { return platform.LowerCase(text); });
    platform.ShowError(ErrorBoxText(message), title);
}
