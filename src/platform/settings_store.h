#pragma once
// The settings store on QSettings: organisation "Morwen-Ax", application
// "Editor", group "SondreVale". On Windows that is the per-user registry key
// Software\Morwen-Ax\Editor\SondreVale; on Linux the INI file
// $XDG_CONFIG_HOME/Morwen-Ax/Editor.conf.

#include <QSettings>

#include "app/settings.h"

namespace sv::platform {

class QtSettingsStore : public sv::SettingsStore {
public:
    QtSettingsStore();

    // The key exists when the group holds any value.
    bool keyExists() override;
    std::optional<std::int32_t> readInt(std::string_view name) override;
    std::optional<std::string> readString(std::string_view name) override;
    bool openForWrite() override;
    void writeInt(std::string_view name, std::int32_t value) override;
    void writeString(std::string_view name, const std::string& value) override;
    void close() override;

    // Where the values live (the INI file, or the registry path on Windows).
    QString location() const { return settings_.fileName(); }

private:
    QSettings settings_;
};

} // namespace sv::platform
