#include "app/settings.h"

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

// The settings hold 32-bit integers; the window keeps most of them as 16 bits.
std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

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
    while (b.size() > 1 && isSeparator(b.back()))
        b.pop_back();
    // The root keeps its one separator: "/" and "Eds" give "/Eds".
    if (b.empty() || !isSeparator(b.back()))
        b += Separator;
    std::string joined = b + std::string(relative);
#ifdef _WIN32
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
    if (!store.keyExists()) {
        readDefaultsForMissingKey(s, baseDir, startupFlags);
        return s;
    }

    if (auto v = store.readInt(TypeName)) {
        s.Type = low16(*v);
        if ((startupFlags & 0xFF) == 1)
            s.Type = 1;
    } else {
        s.Type = 0;
        s.TypeChanged = true;
    }

    if (auto v = store.readInt(ModelName)) {
        s.Model = low16(*v);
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

    if (auto p = store.readInt(PromptOnOpenName))
        s.PromptOnOpen = low16(*p);
    else
        s.PromptOnOpen = 1;
    return s;
}

void WriteSettings(SettingsStore& store, AppSettings& s)
{
    if (!s.anyChanged() || !store.openForWrite())
        return;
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
    store.close();
}

void DefaultOptions(AppSettings& s, const std::string& baseDir)
{
    s.ProjPath = DefaultProjectDir(baseDir);
    s.GSDPath = DefaultGsdDir(baseDir);
    s.EDSPath = DefaultEdsDir(baseDir);
    s.Port = 0;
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
    if (!name.empty() && std::filesystem::is_directory(name, ec)) {
        prompter.message("Directory already exists.", "", Icon::None);
        return false;
    }
    // An empty name, a name that is a file, a missing parent: all cannot be created.
    if (name.empty() || !std::filesystem::create_directory(name, ec) || ec) {
        errorMessage(prompter, "Unable to create new directory.");
        return false;
    }
    std::filesystem::current_path(name, ec);
    return true;
}

} // namespace sv
