// Settings: read rules, defaults, changed marks, command-line overrides, the
// write-back of changed values, and the directory dialog's data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/settings.h"
#include "app/startup_flags.h"
#include "fake_prompter.h"

using namespace sv;

namespace {

using Value = std::variant<std::int32_t, std::string>;

// The settings key in memory; records what is written and in which order.
class MemoryStore : public SettingsStore {
public:
    // openForWrite sets this, so a first write creates the key.
    bool exists = false;
    // When false, openForWrite refuses and nothing may be written.
    bool writable = true;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, Value, std::less<>> values;
    // Names in write order, for checking both which values were written and their sequence.
    std::vector<std::string> written;
    // Counts every openForWrite call, including refused ones.
    int opens = 0;
    int closes = 0;

    MemoryStore() = default;
    // A store built from values starts with its key present.
    explicit MemoryStore(std::map<std::string, Value, std::less<>> v) : exists(true), values(std::move(v)) {}

    bool keyExists() override { return exists; }
    std::optional<std::int32_t> readInt(std::string_view name) override
    {
        auto it = values.find(name);
        // A name holding the other alternative reads as missing, just like an absent name.
        if (it == values.end() || !std::holds_alternative<std::int32_t>(it->second))
            return std::nullopt;
        return std::get<std::int32_t>(it->second);
    }
    std::optional<std::string> readString(std::string_view name) override
    {
        auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<std::string>(it->second))
            return std::nullopt;
        return std::get<std::string>(it->second);
    }
    bool openForWrite() override
    {
        // Counted before writable is checked, so a refused open still shows up.
        ++opens;
        if (!writable)
            return false;
        exists = true;
        return true;
    }
    void writeInt(std::string_view name, std::int32_t value) override
    {
        values[std::string(name)] = value;
        written.emplace_back(name);
    }
    void writeString(std::string_view name, const std::string& value) override
    {
        values[std::string(name)] = value;
        written.emplace_back(name);
    }
    void close() override { ++closes; }
};

// Default directories are derived from this base with JoinDir.
const std::string Base = "/opt/sv";
const std::string Proj = JoinDir(Base, "Projects");
const std::string Gsd = JoinDir(Base, "Gsd");
const std::string Eds = JoinDir(Base, "Eds");

// Every value and mark of AppSettings, to compare whole.
struct Seen {
    int Type, Model, Port;
    std::string ProjPath, GSDPath, EDSPath;
    int PromptOnOpen;
    // Marks as a string in the order Type Model Port ProjPath GSDPath EDSPath PromptOnOpen: "TMP..." ('-' = clear).
    std::string marks;
    // Compares every value and the marks string, so a single stray mark fails the test.
    bool operator==(const Seen&) const = default;
};

// Flattens the settings so one EXPECT_EQ covers all seven values and all seven marks.
Seen seen(const AppSettings& s)
{
    std::string m;
    m += s.TypeChanged ? 'T' : '-';
    m += s.ModelChanged ? 'M' : '-';
    m += s.PortChanged ? 'P' : '-';
    m += s.ProjPathChanged ? 'J' : '-';
    m += s.GSDPathChanged ? 'G' : '-';
    m += s.EDSPathChanged ? 'E' : '-';
    m += s.PromptOnOpenChanged ? 'O' : '-';
    return {s.Type, s.Model, s.Port, s.ProjPath, s.GSDPath, s.EDSPath, s.PromptOnOpen, m};
}

// gtest finds this through argument-dependent lookup and prints a Seen readably in failure
// messages.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "Type " << s.Type << " Model " << s.Model << " Port " << s.Port << " Proj '" << s.ProjPath << "' GSD '"
        << s.GSDPath << "' EDS '" << s.EDSPath << "' Prompt " << s.PromptOnOpen << " marks " << s.marks;
}

// Each stored value differs from its default, so a value taken from the store can be told apart
// from a defaulted one.
const std::map<std::string, Value, std::less<>> AllStored = {
    {"Type", 2},          {"Model", 4},          {"Port", 5},         {"ProjPath", std::string("/p")},
    {"GSDPath", std::string("/g")}, {"EDSPath", std::string("/e")}, {"PromptOnOpen", 0},
};

// Copies AllStored and overrides the named entries; names not already in it are added.
std::map<std::string, Value, std::less<>> storedWith(std::initializer_list<std::pair<const std::string, Value>> changes)
{
    auto v = AllStored;
    for (auto& [k, val] : changes)
        v[k] = val;
    return v;
}

} // namespace

TEST(Settings, ReadRulesDefaultsAndMarks)
{
    // With no key, Type, Model, Port, ProjPath and GSDPath are defaulted and marked, but EDSPath
    // is defaulted without a mark. A key with no values marks EDSPath too. Flags of exactly 1 set
    // Type to 1. A stored Model of 0x10003 keeps its low 16 bits, 3.
    struct Case {
        const char* name;
        bool keyExists;
        std::map<std::string, Value, std::less<>> stored;
        std::uint16_t flags;
        Seen expected;
    } cases[] = {
        {"first start", false, {}, 0, {0, 1, 0, Proj, Gsd, Eds, 1, "TMPJG--"}},
        {"first start with -a", false, {}, 0x0001, {1, 1, 0, Proj, Gsd, Eds, 1, "TMPJG--"}},
        // Type 1 needs the flags to equal 1 exactly; the model byte is ignored.
        {"first start with -a -all", false, {}, 0x0101, {0, 1, 0, Proj, Gsd, Eds, 1, "TMPJG--"}},
        {"key without values", true, {}, 0, {0, 1, 0, Proj, Gsd, Eds, 1, "TMPJGE-"}},
        // A missing Type or Model is not overridden.
        {"key without values, -rf -a", true, {}, 0x0301, {0, 1, 0, Proj, Gsd, Eds, 1, "TMPJGE-"}},
        {"everything stored", true, AllStored, 0, {2, 4, 5, "/p", "/g", "/e", 0, "-------"}},
        {"ProjPath '.'", true, storedWith({{"ProjPath", std::string(".")}}), 0, {2, 4, 5, Proj, "/g", "/e", 0, "---J---"}},
        {"ProjPath empty", true, storedWith({{"ProjPath", std::string()}}), 0, {2, 4, 5, Proj, "/g", "/e", 0, "---J---"}},
        // Only ProjPath treats "." as unset.
        {"GSDPath '.'", true, storedWith({{"GSDPath", std::string(".")}}), 0, {2, 4, 5, "/p", ".", "/e", 0, "-------"}},
        {"GSD and EDS empty", true, storedWith({{"GSDPath", std::string()}, {"EDSPath", std::string()}}), 0,
         {2, 4, 5, "/p", Gsd, Eds, 0, "----GE-"}},
        // Values are stored as 32 bits and held as 16 (Port as 32).
        {"wide integers", true, storedWith({{"Model", 0x10003}, {"Port", 0x10000}}), 0,
         {2, 3, 0x10000, "/p", "/g", "/e", 0, "-------"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store(c.stored);
        // Set after construction, so a case can have a key that exists but holds no values.
        store.exists = c.keyExists;
        EXPECT_EQ(seen(ReadSettings(store, Base, c.flags)), c.expected);
        // Reading must never call openForWrite.
        EXPECT_EQ(store.opens, 0) << "reading never creates the key";
    }
}

TEST(Settings, SwitchesOverrideStoredTypeAndModelWithoutMarkingThem)
{
    // -all gives Model 1, -std gives 2, and -rf, or -all with -std, gives 0; -a and -2 give Type
    // 1. Each case overrides only one stored value, or two for "-2 -ALL".
    struct Case {
        std::vector<std::string> args;
        int type, model;
    } cases[] = {
        {{"editor"}, 2, 4},
        {{"editor", "-all"}, 2, 1},
        {{"editor", "-std"}, 2, 2},
        {{"editor", "-rf"}, 2, 0},
        {{"editor", "-all", "-std"}, 2, 0},
        {{"editor", "-a"}, 1, 4},
        {{"editor", "-2", "-ALL"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        MemoryStore store(AllStored);
        // The overrides change only the values in memory and set no marks, so nothing would be
        // written back.
        AppSettings s = ReadSettings(store, Base, ParseStartupFlags(c.args));
        EXPECT_EQ(s.Type, c.type);
        EXPECT_EQ(s.Model, c.model);
        EXPECT_FALSE(s.anyChanged());
    }
}

TEST(StartupFlags, WholeCaseInsensitiveArgumentsIncludingTheProgramPath)
{
    // -all is 0x100 and -std 0x200; -rf sets both bits. -a, -1 and -2 share 0x1. Matching is
    // whole-argument and case-insensitive, so "--all", "-all2", "-a " and "-" add nothing, and
    // argument 0 is scanned like the rest.
    struct Case {
        std::vector<std::string> args;
        std::uint16_t flags;
    } cases[] = {
        {{}, 0},
        {{"/usr/bin/sondrevale-editor"}, 0},
        {{"prog", "-all"}, 0x100},
        {{"prog", "-ALL"}, 0x100},
        {{"prog", "-Std"}, 0x200},
        {{"prog", "-RF"}, 0x300},
        {{"prog", "-a"}, 0x1},
        {{"prog", "-1"}, 0x1},
        {{"prog", "-2"}, 0x1},
        {{"prog", "-all", "-std"}, 0x300},
        {{"prog", "-std", "-a", "-1"}, 0x201},
        {{"-rf"}, 0x300}, // argument 0 counts as well
        {{"prog", "--all", "-all2", "all", "-3", "-a ", "-"}, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args)
            joined += a + ' ';
        EXPECT_EQ(ParseStartupFlags(c.args), c.flags) << joined;
    }
}

TEST(Settings, WriteOnlyMarkedValuesInOrderAndClearTheMarks)
{
    MemoryStore store;
    // With no key, the read marks Type, Model, Port, ProjPath and GSDPath; PromptOnOpen is marked
    // by hand next.
    AppSettings s = ReadSettings(store, Base, 0);
    s.PromptOnOpen = 0;
    s.PromptOnOpenChanged = true;
    WriteSettings(store, s);

    // The first start creates the key with Type, Model, Port, ProjPath, GSDPath;
    // EDSPath was defaulted without a mark.
    EXPECT_EQ(store.written,
              (std::vector<std::string>{"Type", "Model", "Port", "ProjPath", "GSDPath", "PromptOnOpen"}));
    EXPECT_TRUE(store.exists);
    EXPECT_EQ(store.closes, 1);
    // Marks are cleared once their values are written.
    EXPECT_FALSE(s.anyChanged());
    EXPECT_EQ(std::get<std::string>(store.values.at("ProjPath")), Proj);
    EXPECT_EQ(std::get<std::int32_t>(store.values.at("Model")), 1);
    EXPECT_EQ(std::get<std::int32_t>(store.values.at("PromptOnOpen")), 0);

    // Nothing marked: the key is not even opened.
    store.written.clear();
    // With no mark set, WriteSettings returns before openForWrite, so opens stays at 1.
    WriteSettings(store, s);
    EXPECT_TRUE(store.written.empty());
    EXPECT_EQ(store.opens, 1);

    // The next start reads back what was written.
    AppSettings again = ReadSettings(store, Base, 0);
    EXPECT_EQ(again.Model, 1);
    EXPECT_EQ(again.PromptOnOpen, 0);
    EXPECT_EQ(again.ProjPath, Proj);
}

TEST(Settings, KeyThatCannotBeOpenedIsSkippedSilently)
{
    MemoryStore store;
    // The open is refused, so nothing is written and the key is not created.
    store.writable = false;
    AppSettings s = ReadSettings(store, Base, 0);
    WriteSettings(store, s);
    EXPECT_TRUE(store.written.empty());
    EXPECT_FALSE(store.exists);
    EXPECT_TRUE(s.TypeChanged) << "marks stay for a later attempt";
}

TEST(Settings, DefaultOptionsResetsDirectoriesAndPortWithoutMarks)
{
    MemoryStore store(AllStored);
    AppSettings s = ReadSettings(store, Base, 0);
    s.ProjPath = "/elsewhere";
    s.ProjPathChanged = true; // changed earlier in the run
    // Resets ProjPath, GSDPath, EDSPath and Port to their defaults and leaves Type alone; it sets
    // no marks of its own.
    DefaultOptions(s, Base);
    EXPECT_EQ(s.ProjPath, Proj);
    EXPECT_EQ(s.GSDPath, Gsd);
    EXPECT_EQ(s.EDSPath, Eds);
    EXPECT_EQ(s.Port, 0);
    EXPECT_EQ(s.Type, 2);

    // Written at close only where a mark was already set.
    WriteSettings(store, s);
    // Only ProjPath carried a mark, so the store gets its reset value while GSDPath keeps "/g"
    // there.
    EXPECT_EQ(store.written, std::vector<std::string>{"ProjPath"});
    EXPECT_EQ(std::get<std::string>(store.values.at("ProjPath")), Proj);
    EXPECT_EQ(std::get<std::string>(store.values.at("GSDPath")), "/g");
}

TEST(Settings, DirectoriesJoinWithThePlatformSeparator)
{
#ifdef _WIN32
    EXPECT_EQ(JoinDir("C:\\Tools\\Editor", "Projects"), "C:\\Tools\\Editor\\Projects");
    EXPECT_EQ(JoinDir("C:\\", "Gsd"), "C:\\Gsd");
    EXPECT_EQ(JoinDir("C:/Tools/", "Eds"), "C:\\Tools\\Eds");
#else
    EXPECT_EQ(JoinDir("/opt/sv", "Projects"), "/opt/sv/Projects");
    EXPECT_EQ(JoinDir("/opt/sv//", "Gsd"), "/opt/sv/Gsd");
    EXPECT_EQ(JoinDir("/", "Eds"), "/Eds");
    EXPECT_EQ(DownloadDirOf("/opt/sv"), "/opt/sv/Download");
#endif
}

TEST(DirectoryDialogData, RowsHiddenByModel)
{
    AppSettings s;
    s.ProjPath = "/p";
    s.GSDPath = "/g";
    s.EDSPath = "/e";
    struct Case {
        int model;
        const char* gsd;
        const char* eds;
    } cases[] = {{0, "/g", "/e"}, {1, "/g", "/e"}, {3, "0", "/e"}, {4, "/g", "/e"}, {5, "/g", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        s.Model = static_cast<std::int16_t>(c.model);
        DirTexts t = PrepareDirTexts(s);
        EXPECT_EQ(t.project, "/p");
        EXPECT_EQ(t.gsd, c.gsd);
        EXPECT_EQ(t.eds, c.eds);
    }
}

TEST(DirectoryDialogData, OnlyRowsMarkedChangedReachTheSettings)
{
    AppSettings s;
    s.ProjPath = "/p";
    s.GSDPath = "/g";
    s.EDSPath = "/e";
    // Typed text in the project and GSD rows, Browse only on EDS.
    ApplyDirResult(s, CollectDirResult(DirEdsBit, {"/typed", "/typed too", "/browsed"}));
    EXPECT_EQ(s.ProjPath, "/p");
    EXPECT_EQ(s.GSDPath, "/g");
    EXPECT_EQ(s.EDSPath, "/browsed");
    EXPECT_FALSE(s.ProjPathChanged);
    EXPECT_FALSE(s.GSDPathChanged);
    EXPECT_TRUE(s.EDSPathChanged);

    ApplyDirResult(s, CollectDirResult(DirAllBits, DefaultDirTexts(Base)));
    // All bits with the default texts set all three paths and mark them; the other values stay at
    // the default-constructed zeros.
    EXPECT_EQ(seen(s), (Seen{0, 0, 0, Proj, Gsd, Eds, 0, "---JGE-"}));
}

// Each test gets a fresh directory named from the random seed and the test name, holding one
// directory and one plain file, and made current. TearDown restores the previous current directory
// before removing the tree.
class NewDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        root_ = std::filesystem::temp_directory_path() /
                ("sv-newdir-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "existing");
        std::ofstream(root_ / "plainfile") << "x";
        std::filesystem::current_path(root_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path saved_, root_;
    test::FakePrompter prompts;
};

TEST_F(NewDirectory, CreatedRelativeToTheCurrentDirectoryAndEntered)
{
    // The name is taken relative to the current directory, which then moves into the new
    // directory; success shows no prompt.
    EXPECT_TRUE(MakeNewDirectory("Fresh", prompts));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "Fresh"));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(root_ / "Fresh"));
}

TEST_F(NewDirectory, ExistingOrImpossibleNamesAreReportedAndStayPut)
{
    struct Case {
        const char* name;
        test::Shown message;
    } cases[] = {
        {"existing", {"Directory already exists.", "", Icon::None}},
        {"..", {"Directory already exists.", "", Icon::None}},
        {"plainfile", {"Unable to create new directory.", "Error", Icon::Error}},
        {"missing/child", {"Unable to create new directory.", "Error", Icon::Error}},
        {"", {"Unable to create new directory.", "Error", Icon::Error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        EXPECT_FALSE(MakeNewDirectory(c.name, prompts));
        EXPECT_EQ(prompts.shown, std::vector<test::Shown>{c.message});
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(root_));
    }
    // Parent directories are not created for "missing/child".
    EXPECT_FALSE(std::filesystem::exists(root_ / "missing"));
}

TEST(RecentProjects, NewestFirstEachOnceAtMostEight)
{
    AppSettings s;
    // After 1 to 10, only the newest eight remain: 10 down to 3. Adding 5 again drops its old
    // place and puts it first, so 5, 10, 9, 8, 7, 6, 4, 3. The empty path changes nothing.
    for (int i = 1; i <= 10; ++i)
        AddRecentFile(s, "/p/" + std::to_string(i) + ".prj");
    AddRecentFile(s, "/p/5.prj"); // opened again: moves up, not twice
    AddRecentFile(s, "");         // an untitled project has no path
    EXPECT_EQ(s.RecentFiles, (std::vector<std::string>{"/p/5.prj", "/p/10.prj", "/p/9.prj", "/p/8.prj", "/p/7.prj",
                                                       "/p/6.prj", "/p/4.prj", "/p/3.prj"}));
    EXPECT_TRUE(s.RecentFilesChanged);

    s.RecentFilesChanged = false;
    // Removing a path that is not in the list sets no mark.
    RemoveRecentFile(s, "/p/1.prj"); // long gone from the list: nothing to write
    EXPECT_FALSE(s.RecentFilesChanged);
    RemoveRecentFile(s, "/p/9.prj");
    EXPECT_EQ(s.RecentFiles.size(), 7u);
    EXPECT_TRUE(s.RecentFilesChanged);
}

TEST(RecentProjects, ListAndWindowPlaceSurviveARestartBesideTheSystemValues)
{
    MemoryStore store(AllStored);
    AppSettings s = ReadSettings(store, Base, 0);
    EXPECT_TRUE(s.RecentFiles.empty());
    EXPECT_FALSE(s.Window.valid());
    AddRecentFile(s, "/p/a.prj");
    AddRecentFile(s, "/p/b.prj");
    // The window place needs its own mark to be written.
    s.Window = {{10, 20, 700, 500}, true};
    s.WindowChanged = true;
    WriteSettings(store, s);
    EXPECT_FALSE(s.anyChanged());
    // The system's values were not marked, so none of them is written again.
    EXPECT_EQ(store.written.front(), "Recent1");
    EXPECT_EQ(std::get<std::string>(store.values.at("Recent3")), "");

    AppSettings again = ReadSettings(store, Base, 0);
    EXPECT_EQ(again.RecentFiles, (std::vector<std::string>{"/p/b.prj", "/p/a.prj"}));
    EXPECT_EQ(again.Window, (WindowPlace{{10, 20, 700, 500}, true}));
    MemoryStore systemOnly(AllStored); // our values leave the system's as they were
    // A store holding only the system values reads the same values and marks, so the extra names
    // do not disturb them.
    EXPECT_EQ(seen(again), seen(ReadSettings(systemOnly, Base, 0)));

    // A shorter list clears the slots it no longer uses.
    RemoveRecentFile(again, "/p/b.prj");
    // The list now has one entry, and writing empties the slots it no longer uses.
    WriteSettings(store, again);
    EXPECT_EQ(ReadSettings(store, Base, 0).RecentFiles, (std::vector<std::string>{"/p/a.prj"}));
}

TEST(WindowPlace, FitsTheAvailableScreen)
{
    struct Case {
        const char* what;
        // A rectangle inside the room stays as it is. One running past the right or bottom edge
        // moves back in: 1920 - 700 = 1220 and 1040 - 500 = 540. One left of the room's x of 64
        // moves to 64. One larger than the room shrinks to it. An empty room leaves the rectangle
        // unchanged.
        ScreenRect wanted, room, fitted;
    } cases[] = {
        {"inside stays", {50, 60, 700, 500}, {0, 0, 1920, 1040}, {50, 60, 700, 500}},
        {"off the right and bottom moves in", {1800, 1000, 700, 500}, {0, 0, 1920, 1040}, {1220, 540, 700, 500}},
        {"left of a screen with a panel", {-300, 5, 700, 500}, {64, 0, 1856, 1080}, {64, 5, 700, 500}},
        // 1920x1080 at a scale factor of 2 leaves 960x540 device-independent pixels.
        {"larger than a scaled screen shrinks", {0, 0, 1900, 1000}, {0, 0, 960, 516}, {0, 0, 960, 516}},
        {"second screen", {-500, 100, 400, 300}, {-1280, 0, 1280, 1024}, {-500, 100, 400, 300}},
        {"no screen leaves it", {5, 5, 300, 200}, {0, 0, 0, 0}, {5, 5, 300, 200}},
    };
    for (const Case& c : cases) {
        const ScreenRect r = FitToScreen(c.wanted, c.room);
        EXPECT_EQ(r, c.fitted) << c.what << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}
