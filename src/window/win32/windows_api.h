#pragma once

// The Windows API of the window: <windows.h> without its min and max macros,
// the common controls and dialogs, and the shell's file drops.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
