#pragma once

#include <string>

#include "settings_key.h"

// The settings in the registry key HKEY_CURRENT_USER\Software\Quillex\velmora,
// as REG_SZ values. The key is opened for each call and closed at once.
class RegistryKey : public SettingsKey {
public:
    bool Exists() override;
    // REG_SZ and REG_EXPAND_SZ (not expanded) are text; no key, no value or
    // an empty one give "".
    std::string ReadString(const std::string& name) override;
    // Creates the key and the keys above it when missing.
    void WriteString(const std::string& name, const std::string& text) override;
};
