// The settings store on QSettings, in a private XDG_CONFIG_HOME: where the file
// lands, what a first start creates, and that every value survives a round trip.

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/settings.h"
#include "platform/settings_store.h"

namespace {

// Path of the temporary directory that main exports as XDG_CONFIG_HOME; every path the tests
// expect is built on it, so it must be set before any store or QSettings object is made.
QString configHome;

// The file the store is expected to use under that home, checked against
// QtSettingsStore::location() in the first test.
QString iniPath() { return configHome + "/Morwen-Ax/Editor.conf"; }

void writeIni(const QByteArray& text)
{
    // The directory may not exist yet, because init only removes the file.
    QDir().mkpath(configHome + "/Morwen-Ax");
    QFile f(iniPath());
    // Truncate makes each call replace the whole file, so the second call in the hand-edit test
    // leaves no trace of the Other group.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so each one starts without a settings file; removing a file that is
    // not there just returns false.
    void init() { QFile::remove(iniPath()); }

    void firstStartCreatesTheKeyWithTheMarkedValues()
    {
        sv::platform::QtSettingsStore store;
        QCOMPARE(store.location(), iniPath());
        QVERIFY(!store.keyExists());
        sv::AppSettings s = sv::ReadSettings(store, "/opt/sv", 0);
        QVERIFY(!QFile::exists(iniPath())); // reading creates nothing
        sv::WriteSettings(store, s);
        QVERIFY(QFile::exists(iniPath()));

        // Reads the written file directly in INI format, so the check covers the layout on disk
        // rather than the store's own reading.
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.childGroups(), QStringList{"SondreVale"});
        ini.beginGroup("SondreVale");
        QStringList keys = ini.childKeys();
        // childKeys() promises no order, so the keys are sorted before the compare; EDSPath and
        // PromptOnOpen must be absent after a first start.
        keys.sort();
        QCOMPARE(keys, (QStringList{"GSDPath", "Model", "Port", "ProjPath", "Type"}));
        QCOMPARE(ini.value("Model").toInt(), 1);
        QCOMPARE(ini.value("ProjPath").toString(), QString("/opt/sv/Projects"));
        QCOMPARE(ini.value("GSDPath").toString(), QString("/opt/sv/Gsd"));
    }

    void everyValueSurvivesARoundTrip()
    {
        sv::AppSettings s;
        s.Type = 2;
        s.Model = 5;
        s.Port = 7;
        // The strings carry spaces, a comma, a non-ASCII letter and a backslash, all of which an
        // INI file has to escape or quote.
        s.ProjPath = "/home/ana/My Projects, old";
        s.GSDPath = "/data/Gerät/gsd";
        s.EDSPath = "C:\\Eds files";
        s.PromptOnOpen = 0;
        s.TypeChanged = s.ModelChanged = s.PortChanged = s.ProjPathChanged = s.GSDPathChanged = s.EDSPathChanged =
            s.PromptOnOpenChanged = true;
        {
            // The writing store is destroyed at the end of this block before a second store reads,
            // so the values must come back through the file.
            sv::platform::QtSettingsStore store;
            sv::WriteSettings(store, s);
        }
        sv::platform::QtSettingsStore store;
        QVERIFY(store.keyExists());
        sv::AppSettings r = sv::ReadSettings(store, "/opt/sv", 0);
        QCOMPARE(r.Type, 2);
        QCOMPARE(r.Model, 5);
        QCOMPARE(r.Port, 7);
        QCOMPARE(r.ProjPath, s.ProjPath);
        QCOMPARE(r.GSDPath, s.GSDPath);
        QCOMPARE(r.EDSPath, s.EDSPath);
        QCOMPARE(r.PromptOnOpen, 0);
        // Every Changed flag was raised before writing, yet values loaded from the file must leave
        // all of them clear.
        QVERIFY(!r.anyChanged());
    }

    void handEditedValuesFallBackToTheirDefaults()
    {
        writeIni("[Other]\nType=2\n");
        QVERIFY(!sv::platform::QtSettingsStore().keyExists()); // only the SondreVale group counts

        // Type is not a number, Port does not fit in 32 bits, ProjPath holds a comma and GSDPath
        // is empty.
        writeIni("[SondreVale]\nType=abc\nModel=2\nPort=99999999999\nProjPath=/a, b\nGSDPath=\n");
        sv::platform::QtSettingsStore store;
        QVERIFY(store.keyExists());
        QCOMPARE(store.readInt("Type"), std::nullopt);
        QCOMPARE(store.readInt("Port"), std::nullopt);
        QCOMPARE(store.readInt("Model"), std::optional<std::int32_t>(2));
        // Unquoted, QSettings INI reads "/a, b" as a two-item list; the store must still return
        // the one string.
        QCOMPARE(store.readString("ProjPath"), std::optional<std::string>("/a, b"));
        // Unreadable values fall back and are marked changed: Type and Port to 0, the empty
        // GSDPath to the base plus "/Gsd".
        sv::AppSettings r = sv::ReadSettings(store, "/opt/sv", 0);
        QCOMPARE(r.Type, 0);
        QVERIFY(r.TypeChanged);
        QCOMPARE(r.Port, 0);
        QVERIFY(r.PortChanged);
        QCOMPARE(r.GSDPath, std::string("/opt/sv/Gsd"));
        QVERIFY(r.GSDPathChanged);
    }
};

int main(int argc, char** argv)
{
    // QSettings fixes its paths on first use, so the private home is set first.
    QTemporaryDir home;
    // Without a private home the run ends with exit code 1 before any test can touch the real
    // settings.
    if (!home.isValid())
        return 1;
    configHome = home.path();
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    QCoreApplication app(argc, argv);
    SettingsStoreTest test;
    // Runs each private slot as a test, calling init before each one.
    return QTest::qExec(&test, argc, argv);
}

#include "settings_store_test.moc"
