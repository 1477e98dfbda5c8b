/*
 * Stores integer and string settings through QSettings under one group, prefixing each name with
 * that group in key(). Reads return std::nullopt when a value is missing or unusable, writes go
 * through setValue, and close() syncs pending changes to storage.
 */
#include "platform/settings_store.h"

#include <limits>

#include <QStringList>

namespace sv::platform {

namespace {

const QString Group = QStringLiteral("SondreVale");

// The name is read as Latin-1, so "Port" becomes the key Group + "/Port".
QString key(std::string_view name)
{
    return Group + '/' + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morwen-Ax"), QStringLiteral("Editor"))
{
}

bool QtSettingsStore::keyExists()
{
    // beginGroup limits allKeys to the group, and endGroup restores the root, so later full-prefix
    // key() lookups still resolve.
    settings_.beginGroup(Group);
    const bool any = !settings_.allKeys().isEmpty();
    settings_.endGroup();
    return any;
}

std::optional<std::int32_t> QtSettingsStore::readInt(std::string_view name)
{
    const QVariant v = settings_.value(key(name));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // A hand-edited value that is no 32-bit integer counts as missing, so its
    // default is used and written back.
    if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // "70000" passes; "3000000000" is above the int32 maximum and reads as missing.
    return static_cast<std::int32_t>(n);
}

std::optional<std::string> QtSettingsStore::readString(std::string_view name)
{
    const QVariant v = settings_.value(key(name));
    if (!v.isValid())
        return std::nullopt;
    // An INI value with an unquoted comma reads back as a list; keep it whole.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", ")).toLocal8Bit().toStdString();
    // Strings go through the local 8-bit encoding, the same one writeString converts from.
    return v.toString().toLocal8Bit().toStdString();
}

// This only reports whether the store can be written; nothing is opened.
bool QtSettingsStore::openForWrite() { return settings_.isWritable(); }

void QtSettingsStore::writeInt(std::string_view name, std::int32_t value) { settings_.setValue(key(name), value); }

void QtSettingsStore::writeString(std::string_view name, const std::string& value)
{
    settings_.setValue(key(name), QString::fromLocal8Bit(value.data(), static_cast<qsizetype>(value.size())));
}

void QtSettingsStore::close() { settings_.sync(); }

} // namespace sv::platform
