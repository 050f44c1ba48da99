#pragma once

#include <QLocale>

#include "qt_desktop_platform.h"
#include "scripted_desktop.h"

// The scripted user on Qt's own settings, locale and program path.
class ScriptedPlatform : public ScriptedDesktop {
public:
    QLocale locale = QLocale::c();

    void Reset() { *this = ScriptedPlatform(); }

    std::string RegionalDecimalSymbol() override { return locale.decimalPoint().toStdString(); }

    std::unique_ptr<SettingsKey> OpenSettings() override { return qt_.OpenSettings(); }
    std::string ProgramPath() override { return qt_.ProgramPath(); }
    std::string LowerCase(std::string_view text) override { return qt_.LowerCase(text); }

private:
    QtDesktopPlatform qt_;
};

// The platform the test program's application object was made with.
ScriptedPlatform& Platform();
