/*
 * Reads and writes text values under one fixed key of the current user. Each method opens its own
 * handle through OpenKey, which closes it on every way out, exceptions included. Names and text
 * are converted between UTF-8 and UTF-16 at the registry calls. A missing key or value reads as
 * empty text, while other query failures throw.
 */
#include "registry_key.h"

#include <string_view>
#include <vector>

#include "file_system.h"
#include "wide_text.h"
#include "windows_api.h"

namespace {

const wchar_t* const kKeyPath = L"Software\\Quillex\\velmora";

// An open key, closed when it goes.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    // A copy would close the same handle twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool RegistryKey::Exists() {
    OpenKey key;
    // Any failure to open, denied access included, counts as absent.
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0,
                           READ_CONTROL | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                           key.Out()) == ERROR_SUCCESS;
}

std::string RegistryKey::ReadString(const std::string& name) {
    OpenKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, key.Out()) !=
        ERROR_SUCCESS)
        return {};
    const std::wstring valueName = WideText(name);
    const auto failed = [&] { return ERegistryException("Failed to get data for '" + name + "'"); };
    // The value may grow between asking its size and reading it: ask again then.
    for (;;) {
        DWORD type = 0, size = 0;
        LSTATUS status =
            ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return {};
        if (status != ERROR_SUCCESS) throw failed();
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw ERegistryException("Invalid data type for '" + name + "'");
        if (size == 0) return {};
        // The extra element leaves room for an odd byte count: 7 bytes give 3 + 1 elements, which
        // hold 8 bytes.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        status = ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) throw failed();
        // Stored text need not end with a zero: find then gives npos and substr keeps all of it.
        // The size is the one the second query reported.
        const std::wstring_view text(data.data(), size / sizeof(wchar_t));
        return Utf8FromUtf16(text.substr(0, text.find(L'\0')));
    }
}

void RegistryKey::WriteString(const std::string& name, const std::string& text) {
    OpenKey key;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    // For "ab" the size below is (2 + 1) * 2 = 6 bytes.
    const std::wstring data = WideText(text);
    // The stored text ends with its zero character.
    const auto size = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    // A failed create shows only as a key that is still null, so both failures end in the same
    // exception.
    if (key.Get() == nullptr ||
        ::RegSetValueExW(key.Get(), WideText(name).c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(data.c_str()), size) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}
