#pragma once

#include <QSettings>
#include <stdexcept>
#include <string>

// A remembered folder could not be read or written; what() names the value.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const std::string& message) : std::runtime_error(message) {}
};

// The user's settings of the program: organisation "Quillex", application
// "velmora" (on Windows the registry key HKEY_CURRENT_USER\Software\Quillex\velmora,
// elsewhere the user's configuration file of those names). One object per
// handler call; nothing is created until a value is written.
class SettingsKey {
public:
    SettingsKey();

    // True when the key or file is there; looks without creating it.
    bool Exists() const;

    // The text of a string value, up to its first zero character; "" when the
    // value is missing. Throws ERegistryException "Invalid data type for 'NAME'"
    // for a value that is not a string, and "Failed to get data for 'NAME'"
    // when the settings cannot be read.
    std::string ReadString(const std::string& name);

    // Stores text as a string value, at once. Throws ERegistryException
    // "Failed to set data for 'NAME'".
    void WriteString(const std::string& name, const std::string& text);

private:
    QSettings settings_;
};
