/*
 * Reads, updates and writes back the editor's settings through a SettingsStore. ReadSettings fills
 * an AppSettings from stored values, defaults for missing ones and command-line overrides, and
 * sets a changed mark wherever a default must be stored. The Options and directory-dialog helpers
 * change fields and set their marks. WriteSettings then writes only the marked values and clears
 * those marks. JoinDir builds every default directory below the start-up directory, and the recent
 * list and the window place are stored under names of their own.
 */
#include "app/settings.h"

#include <algorithm>

namespace sv {

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
bool isSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char Separator = '/';
bool isSeparator(char c) { return c == '/'; }
#endif

// Names of the stored values, in the order they are read and written.
constexpr const char* TypeName = "Type";
constexpr const char* ModelName = "Model";
constexpr const char* PortName = "Port";
constexpr const char* ProjPathName = "ProjPath";
constexpr const char* GSDPathName = "GSDPath";
constexpr const char* EDSPathName = "EDSPath";
constexpr const char* PromptOnOpenName = "PromptOnOpen";
// Ours: "Recent1".."Recent8" and the main window's place.
constexpr const char* RecentPrefix = "Recent";
constexpr const char* WindowXName = "WindowX";
constexpr const char* WindowYName = "WindowY";
constexpr const char* WindowWidthName = "WindowWidth";
constexpr const char* WindowHeightName = "WindowHeight";
constexpr const char* WindowMaximisedName = "WindowMaximised";

// Slots are numbered from 1: index 0 is "Recent1" and index 7 is "Recent8".
std::string recentName(std::size_t i) { return RecentPrefix + std::to_string(i + 1); }

void readOurValues(SettingsStore& store, AppSettings& s)
{
    for (std::size_t i = 0; i < RecentFileCount; ++i) {
        auto v = store.readString(recentName(i));
        // Empty slots and repeats are skipped, so the list keeps its stored order with each path
        // only once. Empty slots occur because writes store empty strings in unused slots.
        if (v && !v->empty() && std::find(s.RecentFiles.begin(), s.RecentFiles.end(), *v) == s.RecentFiles.end())
            s.RecentFiles.push_back(*v);
    }
    const auto x = store.readInt(WindowXName);
    const auto y = store.readInt(WindowYName);
    const auto w = store.readInt(WindowWidthName);
    const auto h = store.readInt(WindowHeightName);
    // The place is taken only when all four values exist and width and height are positive.
    // Otherwise Window keeps its zero default, which valid() rejects.
    if (x && y && w && h && *w > 0 && *h > 0) {
        s.Window.rect = {*x, *y, *w, *h};
        s.Window.maximised = store.readInt(WindowMaximisedName).value_or(0) != 0;
    }
}

// The settings hold 32-bit integers; the window keeps most of them as 16 bits.
std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// Only startupFlags exactly equal to 1 selects Type 1 here. Type, Model, Port, ProjPath and
// GSDPath are marked changed; EDSPath and PromptOnOpen are not.
void readDefaultsForMissingKey(AppSettings& s, const std::string& baseDir, std::uint16_t flags)
{
    s.Type = flags == 1 ? 1 : 0;
    s.TypeChanged = true;
    // A first start behaves as a key without a Model value: every kind is
    // offered, and the value is stored at close.
    s.Model = 1;
    s.ModelChanged = true;
    s.Port = 0;
    s.PortChanged = true;
    s.ProjPath = DefaultProjectDir(baseDir);
    s.ProjPathChanged = true;
    s.GSDPath = DefaultGsdDir(baseDir);
    s.GSDPathChanged = true;
    s.EDSPath = DefaultEdsDir(baseDir);
    s.PromptOnOpen = 1;
}

} // namespace

std::string JoinDir(const std::string& base, std::string_view relative)
{
    std::string b = base;
    // Trailing separators are trimmed but one character is always kept, so "/" stays "/" and
    // "/opt/sv//" with "Eds" gives "/opt/sv/Eds". An empty base gives a rooted result such as
    // "/Eds".
    while (b.size() > 1 && isSeparator(b.back()))
        b.pop_back();
    // The root keeps its one separator: "/" and "Eds" give "/Eds".
    if (b.empty() || !isSeparator(b.back()))
        b += Separator;
    std::string joined = b + std::string(relative);
#ifdef _WIN32
    // On Windows, forward slashes in either part become backslashes, so "C:/sv" and "Gsd" give
    // "C:\sv\Gsd".
    for (char& c : joined)
        if (c == '/')
            c = '\\';
#endif
    return joined;
}

std::string DefaultProjectDir(const std::string& baseDir) { return JoinDir(baseDir, ProjectsSubdir); }
std::string DefaultGsdDir(const std::string& baseDir) { return JoinDir(baseDir, GsdSubdir); }
std::string DefaultEdsDir(const std::string& baseDir) { return JoinDir(baseDir, EdsSubdir); }
std::string DownloadDirOf(const std::string& baseDir) { return JoinDir(baseDir, DownloadSubdir); }

AppSettings ReadSettings(SettingsStore& store, const std::string& baseDir, std::uint16_t startupFlags)
{
    AppSettings s;
    // A missing key means a first start: only defaults are used and no value is read.
    if (!store.keyExists()) {
        readDefaultsForMissingKey(s, baseDir, startupFlags);
        return s;
    }

    if (auto v = store.readInt(TypeName)) {
        s.Type = low16(*v);
        // A low flag byte of 1 forces Type 1 for this run without a changed mark, so the stored
        // Type is not overwritten at close.
        if ((startupFlags & 0xFF) == 1)
            s.Type = 1;
    } else {
        s.Type = 0;
        s.TypeChanged = true;
    }

    if (auto v = store.readInt(ModelName)) {
        s.Model = low16(*v);
        // The high flag byte overrides Model only when a Model value was stored, and the override
        // is not marked changed. Values 1 and 2 keep their number and 3 maps to Model 0, so flags
        // 0x0300 give Model 0.
        switch ((startupFlags >> 8) & 0xFF) {
        case 1: s.Model = 1; break;
        case 2: s.Model = 2; break;
        case 3: s.Model = 0; break;
        default: break;
        }
    } else {
        s.Model = 1;
        s.ModelChanged = true;
    }

    if (auto v = store.readInt(PortName)) {
        s.Port = *v; // checked against the probed ports by the main window
    } else {
        s.Port = 0;
        s.PortChanged = true;
    }

    auto v = store.readString(ProjPathName);
    // A stored "." counts as missing for ProjPath only. GSDPath and EDSPath accept any non-empty
    // text.
    if (v && !v->empty() && *v != ".") {
        s.ProjPath = *v;
    } else {
        s.ProjPath = DefaultProjectDir(baseDir);
        s.ProjPathChanged = true;
    }

    v = store.readString(GSDPathName);
    if (v && !v->empty()) {
        s.GSDPath = *v;
    } else {
        s.GSDPath = DefaultGsdDir(baseDir);
        s.GSDPathChanged = true;
    }

    v = store.readString(EDSPathName);
    if (v && !v->empty()) {
        s.EDSPath = *v;
    } else {
        s.EDSPath = DefaultEdsDir(baseDir);
        s.EDSPathChanged = true;
    }

    // A missing PromptOnOpen becomes 1 without a changed mark, so it is not written back.
    if (auto p = store.readInt(PromptOnOpenName))
        s.PromptOnOpen = low16(*p);
    else
        s.PromptOnOpen = 1;
    readOurValues(store, s);
    return s;
}

void WriteSettings(SettingsStore& store, AppSettings& s)
{
    if (!s.anyChanged() || !store.openForWrite())
        return;
    // The mark is cleared only after its value is written, so a value that was not marked is never
    // written and never loses a mark.
    auto writeInt = [&store](const char* name, std::int32_t value, bool& changed) {
        if (changed) {
            store.writeInt(name, value);
            changed = false;
        }
    };
    auto writeString = [&store](const char* name, const std::string& value, bool& changed) {
        if (changed) {
            store.writeString(name, value);
            changed = false;
        }
    };
    writeInt(TypeName, s.Type, s.TypeChanged);
    writeInt(ModelName, s.Model, s.ModelChanged);
    writeInt(PortName, s.Port, s.PortChanged);
    writeString(ProjPathName, s.ProjPath, s.ProjPathChanged);
    writeString(GSDPathName, s.GSDPath, s.GSDPathChanged);
    writeString(EDSPathName, s.EDSPath, s.EDSPathChanged);
    writeInt(PromptOnOpenName, s.PromptOnOpen, s.PromptOnOpenChanged);
    if (s.RecentFilesChanged) {
        // Every slot is written: a list that got shorter leaves no stale path behind.
        for (std::size_t i = 0; i < RecentFileCount; ++i)
            store.writeString(recentName(i), i < s.RecentFiles.size() ? s.RecentFiles[i] : std::string());
        s.RecentFilesChanged = false;
    }
    // The window place is written only when its rect is valid, but the mark is cleared either way,
    // so an invalid place is dropped rather than kept for a later write.
    if (s.WindowChanged && s.Window.valid()) {
        store.writeInt(WindowXName, s.Window.rect.x);
        store.writeInt(WindowYName, s.Window.rect.y);
        store.writeInt(WindowWidthName, s.Window.rect.width);
        store.writeInt(WindowHeightName, s.Window.rect.height);
        store.writeInt(WindowMaximisedName, s.Window.maximised ? 1 : 0);
    }
    s.WindowChanged = false;
    store.close();
}

void DefaultOptions(AppSettings& s, const std::string& baseDir)
{
    s.ProjPath = DefaultProjectDir(baseDir);
    s.GSDPath = DefaultGsdDir(baseDir);
    s.EDSPath = DefaultEdsDir(baseDir);
    s.Port = 0;
}

void AddRecentFile(AppSettings& s, const std::string& path)
{
    if (path.empty())
        return;
    std::vector<std::string>& list = s.RecentFiles;
    // Example: the list A,B,C with path B gives B,A,C. A ninth distinct path pushes the oldest
    // entry off the end.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > RecentFileCount)
        list.resize(RecentFileCount);
    s.RecentFilesChanged = true;
}

void RemoveRecentFile(AppSettings& s, const std::string& path)
{
    std::vector<std::string>& list = s.RecentFiles;
    const auto end = std::remove(list.begin(), list.end(), path);
    // An absent path changes nothing and sets no mark, so no write follows.
    if (end == list.end())
        return;
    list.erase(end, list.end());
    s.RecentFilesChanged = true;
}

ScreenRect FitToScreen(ScreenRect r, const ScreenRect& room)
{
    // A room with no width or height leaves the rect as it is.
    if (room.width <= 0 || room.height <= 0)
        return r;
    // The size is clamped first, so the position bounds below never cross. A 2000-wide window in a
    // room at x=0 and width 1600 becomes 1600 wide at x=0.
    r.width = std::clamp(r.width, 1, room.width);
    r.height = std::clamp(r.height, 1, room.height);
    r.x = std::clamp(r.x, room.x, room.x + room.width - r.width);
    r.y = std::clamp(r.y, room.y, room.y + room.height - r.height);
    return r;
}

DirTexts PrepareDirTexts(const AppSettings& s)
{
    return {s.ProjPath, s.Model == 3 ? HiddenDirRow : s.GSDPath, s.Model == 5 ? HiddenDirRow : s.EDSPath};
}

DirTexts DefaultDirTexts(const std::string& baseDir)
{
    return {DefaultProjectDir(baseDir), DefaultGsdDir(baseDir), DefaultEdsDir(baseDir)};
}

DirResult CollectDirResult(unsigned changedRows, const DirTexts& edits)
{
    DirResult r;
    // Bits above the three rows are dropped, and a row without its bit keeps an empty text. For
    // example, changedRows 5 copies only project and eds.
    r.bits = changedRows & DirAllBits;
    if (r.bits & DirProjectBit)
        r.texts.project = edits.project;
    if (r.bits & DirGsdBit)
        r.texts.gsd = edits.gsd;
    if (r.bits & DirEdsBit)
        r.texts.eds = edits.eds;
    return r;
}

void ApplyDirResult(AppSettings& s, const DirResult& r)
{
    if (r.bits & DirProjectBit) {
        s.ProjPath = r.texts.project;
        s.ProjPathChanged = true;
    }
    if (r.bits & DirGsdBit) {
        s.GSDPath = r.texts.gsd;
        s.GSDPathChanged = true;
    }
    if (r.bits & DirEdsBit) {
        s.EDSPath = r.texts.eds;
        s.EDSPathChanged = true;
    }
}

bool MakeNewDirectory(const std::filesystem::path& name, Prompter& prompter)
{
    std::error_code ec;
    // The error_code overloads keep filesystem failures from throwing. An existing directory is
    // only reported, not treated as an error.
    if (!name.empty() && std::filesystem::is_directory(name, ec)) {
        prompter.message("Directory already exists.", "", Icon::None);
        return false;
    }
    // An empty name, a name that is a file, a missing parent: all cannot be created.
    if (name.empty() || !std::filesystem::create_directory(name, ec) || ec) {
        errorMessage(prompter, "Unable to create new directory.");
        return false;
    }
    // A failure to enter the new directory is ignored, and the result is still true.
    std::filesystem::current_path(name, ec);
    return true;
}

} // namespace sv
