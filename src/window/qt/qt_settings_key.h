#pragma once

#include <QSettings>
#include <string>

#include "settings_key.h"

// The settings through QSettings: on Windows the registry key, elsewhere the
// user's configuration file Quillex/velmora.conf.
class QtSettingsKey : public SettingsKey {
public:
    QtSettingsKey();

    bool Exists() override;
    std::string ReadString(const std::string& name) override;
    void WriteString(const std::string& name, const std::string& text) override;

private:
    QSettings settings_;
};
