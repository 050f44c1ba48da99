/*
 * Keeps named text values in a single QSettings member, opened under a fixed organisation and
 * application. Reads and writes check that object's status and turn an error into an
 * ERegistryException. The existence test asks the registry on Windows and the file system
 * elsewhere.
 */
#include "qt_settings_key.h"

#include <QFileInfo>

namespace {

const char* const kOrganization = "Quillex";
const char* const kApplication = "velmora";

}  // namespace

QtSettingsKey::QtSettingsKey() : settings_(kOrganization, kApplication) {}

bool QtSettingsKey::Exists() {
#ifdef _WIN32
    // Looks among the subkeys of the parent key; registry names ignore case, so the comparison
    // does too.
    const QSettings software("HKEY_CURRENT_USER\\Software\\Quillex", QSettings::NativeFormat);
    return software.childGroups().contains(kApplication, Qt::CaseInsensitive);
#else
    // The same object reads the values: a second one would be handed the file
    // already parsed, without the parse errors.
    return QFileInfo::exists(settings_.fileName());
#endif
}

std::string QtSettingsKey::ReadString(const std::string& name) {
    const QVariant value = settings_.value(QString::fromStdString(name));
    if (settings_.status() != QSettings::NoError)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (!value.isValid()) return {};
    if (value.typeId() != QMetaType::QString)
        throw ERegistryException("Invalid data type for '" + name + "'");
    QString text = value.toString();
    // Text "ab", a zero character, then "cd" comes back as "ab".
    if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0) text.truncate(zero);
    return text.toStdString();
}

void QtSettingsKey::WriteString(const std::string& name, const std::string& text) {
    settings_.setValue(QString::fromStdString(name), QString::fromStdString(text));
    // setValue alone may only cache the text; syncing first lets the status below cover the write
    // itself.
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        throw ERegistryException("Failed to set data for '" + name + "'");
}
