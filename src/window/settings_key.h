#pragma once

#include <stdexcept>
#include <string>

// A remembered folder could not be read or written; what() names the value.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const std::string& message) : std::runtime_error(message) {}
};

// The user's settings of the program: organisation "Quillex", application
// "velmora" (on Windows the registry key HKEY_CURRENT_USER\Software\Quillex\velmora).
// One object per handler call; nothing is created until a value is written.
class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    // True when the settings are there; looks without creating them.
    virtual bool Exists() = 0;

    // The text of a string value, up to its first zero character; "" when the
    // value is missing. Throws ERegistryException "Invalid data type for 'NAME'"
    // for a value that is not a string, and "Failed to get data for 'NAME'"
    // when the settings cannot be read.
    virtual std::string ReadString(const std::string& name) = 0;

    // Stores text as a string value, at once, creating the settings when they
    // are missing. Throws ERegistryException "Failed to set data for 'NAME'".
    virtual void WriteString(const std::string& name, const std::string& text) = 0;
};
