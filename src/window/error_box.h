#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "desktop_platform.h"
#include "failure_text.h"
#include "file_names.h"

// Unwinds a command when the desktop session ends; shows no box.
struct SessionEnded {};

// The error box's text: message, with a full stop added when it is not empty
// and its last character's code is above the full stop's.
std::string ErrorBoxText(std::string_view message);

// The program's title: the executable's file name, cut at its first full
// stop, every character after the first in lower case by lowerCase.
template <typename LowerCase>
std::string ApplicationTitle(std::string_view executablePath, LowerCase&& lowerCase,
                             PathStyle style = kHostPathStyle);

// Shows message in the error box, captioned with the running program's title.
void ShowErrorBox(DesktopPlatform& platform, std::string_view message);

// Runs handler; an exception that leaves it is shown in the error box, and
// the caller goes on.
template <typename Handler>
void CallHandler(DesktopPlatform& platform, Handler&& handler) {
    try {
        handler();
    } catch (const SessionEnded&) {
    } catch (const std::exception& error) {
        ShowErrorBox(platform, FailureText(error));
    } catch (...) {
        ShowErrorBox(platform, "Unexpected error");
    }
}

template <typename LowerCase>
std::string ApplicationTitle(std::string_view executablePath, LowerCase&& lowerCase,
                             PathStyle style) {
    std::string name = ExtractFileName(executablePath, style);
    name = name.substr(0, name.find('.'));
    // The first character is all of its UTF-8 bytes.
    std::size_t first = name.empty() ? 0 : 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) ++first;
    return name.substr(0, first) + lowerCase(std::string_view(name).substr(first));
}
