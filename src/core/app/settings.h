#pragma once
// The per-user settings of the editor: read once when the main window is built,
// changed through the Options menu and the directory dialog, and written back at
// close, but only the values that carry a changed mark.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompter.h"

namespace sv {

// Where the settings live: the key "Software\Morwen-Ax\Editor\SondreVale" of the
// current user (an INI group elsewhere). The editor implements it on QSettings,
// tests keep the values in memory.
struct SettingsStore {
    virtual ~SettingsStore() = default;
    virtual bool keyExists() = 0;
    // nullopt when the value is missing (or cannot be read as the type asked for).
    virtual std::optional<std::int32_t> readInt(std::string_view name) = 0;
    virtual std::optional<std::string> readString(std::string_view name) = 0;
    // Opens the key for writing, creating it when absent; false = write nothing.
    virtual bool openForWrite() = 0;
    virtual void writeInt(std::string_view name, std::int32_t value) = 0;
    virtual void writeString(std::string_view name, const std::string& value) = 0;
    // Closes the key after writing (flushes what was written).
    virtual void close() {}
};

// The relative parts of the directories below the start-up directory.
inline constexpr const char* ProjectsSubdir = "Projects";
inline constexpr const char* DownloadSubdir = "Download";
inline constexpr const char* GsdSubdir = "Gsd";
inline constexpr const char* EdsSubdir = "Eds";

// `base` and a relative part joined with the platform's separator ('\' on
// Windows, '/' elsewhere), as platform::joinPath spells them.
std::string JoinDir(const std::string& base, std::string_view relative);

std::string DefaultProjectDir(const std::string& baseDir);
std::string DefaultGsdDir(const std::string& baseDir);
std::string DefaultEdsDir(const std::string& baseDir);
// DownloadDir: fixed, not a setting; the firmware files are looked up there.
std::string DownloadDirOf(const std::string& baseDir);

// A rectangle of the screen in device-independent pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Where the main window stood when it was closed. Not valid on a first start.
struct WindowPlace {
    ScreenRect rect;
    bool maximised = false;
    bool valid() const { return rect.width > 0 && rect.height > 0; }
    bool operator==(const WindowPlace&) const = default;
};

inline constexpr std::size_t RecentFileCount = 8;

struct AppSettings {
    std::int16_t Type = 0;  // 2 selects the "Dazarud" texts
    std::int16_t Model = 0; // which project kinds File/New offers and File/Open accepts
    std::int32_t Port = 0;  // 0..7 = COM1..COM8
    std::string ProjPath;
    std::string GSDPath;
    std::string EDSPath;
    std::int16_t PromptOnOpen = 0; // non-zero: File/New when the main window is shown

    bool TypeChanged = false;
    bool ModelChanged = false;
    bool PortChanged = false;
    bool ProjPathChanged = false;
    bool GSDPathChanged = false;
    bool EDSPathChanged = false;
    bool PromptOnOpenChanged = false;

    // Ours, beside the system's values: the recent projects (newest first) and
    // the main window's place.
    std::vector<std::string> RecentFiles;
    WindowPlace Window;
    bool RecentFilesChanged = false;
    bool WindowChanged = false;

    bool anyChanged() const
    {
        return TypeChanged || ModelChanged || PortChanged || ProjPathChanged || GSDPathChanged || EDSPathChanged ||
               PromptOnOpenChanged || RecentFilesChanged || WindowChanged;
    }
};

// Reads every value with its default, changed mark and the command-line
// overrides (`startupFlags`, see ParseStartupFlags). `baseDir` is the start-up
// directory the default directories hang below.
AppSettings ReadSettings(SettingsStore& store, const std::string& baseDir, std::uint16_t startupFlags);

// Writes the values marked changed in the order Type, Model, Port, ProjPath,
// GSDPath, EDSPath, PromptOnOpen (then the recent projects and the window's
// place) and clears their marks. A key that cannot be
// opened or created is skipped silently (the marks stay).
void WriteSettings(SettingsStore& store, AppSettings& settings);

// The directory part of "&Default Options": the three directories back to their
// defaults, not marked changed, and Port := 0. The caller then runs its COM1
// handler, which marks Port when it really switches.
void DefaultOptions(AppSettings& settings, const std::string& baseDir);

// A project just opened or saved goes to the top of the recent list, which
// keeps RecentFileCount paths, each once.
void AddRecentFile(AppSettings& settings, const std::string& path);
// A recent project that could not be opened leaves the list.
void RemoveRecentFile(AppSettings& settings, const std::string& path);

// `wanted` moved and, where it is larger, shrunk so that it lies inside
// `available` (the screen's room without its panels).
ScreenRect FitToScreen(ScreenRect wanted, const ScreenRect& available);

// ---- the directory dialog's data ----

// The three edits of the directory dialog. A text of "0" hides its row.
struct DirTexts {
    std::string project;
    std::string gsd;
    std::string eds;
};

inline constexpr const char* HiddenDirRow = "0";
inline bool IsHiddenDirRow(std::string_view text) { return text == HiddenDirRow; }

// Result bits of the directory dialog: one per row changed by Browse or Default.
enum DirResultBit : unsigned { DirProjectBit = 1, DirGsdBit = 2, DirEdsBit = 4, DirAllBits = 7 };

struct DirResult {
    unsigned bits = 0;
    DirTexts texts; // only the rows named by `bits` are meaningful
};

// What the dialog shows: ProjPath; GSDPath, or "0" when Model is 3 (no GSD row);
// EDSPath, or "0" when Model is 5 (no EDS row).
DirTexts PrepareDirTexts(const AppSettings& settings);
// What "Default" puts into the three edits.
DirTexts DefaultDirTexts(const std::string& baseDir);
// OK: the edit texts of the rows marked changed; text typed into another row is dropped.
DirResult CollectDirResult(unsigned changedRows, const DirTexts& edits);
// Back in the main window: bit 1 sets ProjPath, 2 GSDPath, 4 EDSPath, each marked changed.
void ApplyDirResult(AppSettings& settings, const DirResult& result);

// The folder picker's new-directory step with the name the user typed: an
// existing directory is reported; otherwise the directory is created relative
// to the current directory and becomes the current directory. True when created.
bool MakeNewDirectory(const std::filesystem::path& name, Prompter& prompter);

} // namespace sv
