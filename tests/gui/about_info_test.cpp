// The About window (pictures and texts by Type and Model, splash closing, the
// web link) and the unit information window (row texts, removed rows and the
// heights they take off), driven offscreen. Also the JPEG decoder the pictures
// go through, against damaged data.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <random>

#include "app/about_form.h"
#include "app/info_form.h"
#include "model/project_file.h"
#include "platform/jpeg_image.h"

namespace {

// Closes modal windows a failed step left open, so exec() returns and the test can fail.
class Watchdog {
public:
    // Default of 4000 ms is below the 5000 ms splash interval, so a splash that never closes on
    // its own is still cut short by the watchdog.
    explicit Watchdog(int ms = 4000)
    {
        timer_.setSingleShot(true);
        // Sets fired first so the test can tell a forced close from a real one, then closes up to
        // five stacked modal windows, topmost first, so each nested exec() can return.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired = true;
            for (int i = 0; i < 5 && QApplication::activeModalWidget() != nullptr; ++i)
                QApplication::activeModalWidget()->close();
        });
        timer_.start(ms);
    }
    bool fired = false;

private:
    QTimer timer_;
};

// Runs `step` once the modal loop of the next exec() is running.
void whileModal(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// The directory comes from SV_TEST_TMP when set, else the system temp directory; grab() renders
// the widget even when it was never shown, so no window has to appear.
void saveShot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath());
    // A failed QVERIFY here returns only from this helper but still marks the calling test as
    // failed.
    QVERIFY(w.grab().save(dir + "/" + name + ".png"));
}

template <typename T>
T* named(const QWidget& parent, const char* name)
{
    // Aborting the whole run with qFatal keeps a renamed or missing widget from becoming a null
    // dereference further down the test.
    T* w = parent.findChild<T*>(name);
    if (w == nullptr)
        qFatal("no widget %s", name);
    return w;
}

// One protocol slot as the unit reports it: a code, a version shown as "v" plus the high byte and
// the low byte as two hex digits (0x0A0F gives "va.0f"), and a name.
struct Proto {
    std::uint16_t code;
    std::uint16_t version;
    std::string name;
};
// Code 0xFFFF marks an empty slot; the info tests expect it to show as "Not Configured" or to
// remove its row.
const Proto Unset{0xFFFF, 0, ""};
const Proto Modbus{0x0101, 0x0102, "Modbus RTU"};
const Proto Df1{0x0203, 0x0A0F, "DF1"};
const Proto Eip{0x0305, 0x0200, "EtherNet/IP"};
const Proto Pdp{0x0406, 0x0310, "Profibus DP"};

// Builds a unit with fixed product and application fields and fills protocol slots 0 up to
// protocols.size() - 1 only, leaving any later slot as UnitInfo defaults it.
sv::UnitInfo unit(const std::vector<Proto>& protocols)
{
    sv::UnitInfo u;
    u.setProductCode(0x4712);
    u.setHardwareVersion(0x0203);
    // The byte 0xE9 is read back as the Latin-1 character U+00E9, as the Product row comparison in
    // infoRowsAndRemovedRows expects.
    u.setHardwareName("SV Gateway \xE9"); // names are 8-bit text
    u.setAppVersion(0x0110);
    u.setAppName("SV Firmware");
    for (std::size_t i = 0; i < protocols.size(); ++i)
        u.setProtocol(i, {protocols[i].code, protocols[i].version, protocols[i].name});
    return u;
}

// Gives an empty array when the resource cannot be opened; callers treat an empty result as the
// failure.
QByteArray resource(const char* path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own form, so no window state carries over between test functions.
class AboutInfoTest : public QObject {
    Q_OBJECT
private slots:
    // Without this call the ":/about/..." resources are not found, and the picture checks and JPEG
    // tests fail.
    void initTestCase() { Q_INIT_RESOURCE(assets); } // svgui is a static library

    void aboutLayoutByTypeAndModel_data();
    void aboutLayoutByTypeAndModel();
    void aboutIsAFramelessSplashCentredOnTheScreen();
    void splashClosesOnItsTimer();
    void splashClosesOnAClick_data();
    void splashClosesOnAClick();
    void afterTheSplashTheWebLabelOpensTheAddress();
    void aboutScreenshots();

    void infoFormIsTheDesignedWindow();
    void infoRowsAndRemovedRows();
    void infoRowsComeBackWhenShownAgain();
    void showUnitInformationIsModalAndFreed();

    void jpegDecodesTheAboutPictures();
    void damagedJpegGivesANullImage();
};

// The table expects: Type 1 and 2 replace the web link and logo with their own picture; model 0
// and unknown models show "RF Series", model 1 shows "and <brand> RF", models 2 to 5 hide the
// series line, and models 3 to 5 add a suffix to the brand.
void AboutInfoTest::aboutLayoutByTypeAndModel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("shown"); // W web, L logo, 1 Cust1Image, 2 Cust2Image
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("series"); // empty: hidden

    QTest::newRow("type 0 model 0") << 0 << 0 << "WL" << "SondreVale" << "RF Series";
    QTest::newRow("type 0 model 1") << 0 << 1 << "WL" << "SondreVale" << "and SondreVale RF";
    QTest::newRow("type 1 model 0") << 1 << 0 << "1" << "SondreVale" << "RF Series";
    QTest::newRow("type 1 model 2") << 1 << 2 << "1" << "SondreVale" << "";
    QTest::newRow("type 0 model 3") << 0 << 3 << "WL" << "SondreVale D/E" << "";
    QTest::newRow("type 1 model 5") << 1 << 5 << "1" << "SondreVale E/P" << "";
    QTest::newRow("type 2 model 0") << 2 << 0 << "2" << "Dazarud" << "RF Series";
    QTest::newRow("type 2 model 1") << 2 << 1 << "2" << "Dazarud" << "and Dazarud RF";
    QTest::newRow("type 2 model 2") << 2 << 2 << "2" << "Dazarud" << "";
    QTest::newRow("type 2 model 3") << 2 << 3 << "2" << "Dazarud D/E" << "";
    QTest::newRow("type 2 model 4") << 2 << 4 << "2" << "Dazarud D/P" << "";
    QTest::newRow("type 2 model 5") << 2 << 5 << "2" << "Dazarud E/P" << "";
    QTest::newRow("type 2 other model") << 2 << 9 << "2" << "Dazarud" << "RF Series";
    // Any other Type is the SondreVale editor: the maker's logo, no private-label picture.
    QTest::newRow("other type, other model") << 7 << -1 << "WL" << "SondreVale" << "RF Series";
}

void AboutInfoTest::aboutLayoutByTypeAndModel()
{
    // sv::brandOf maps the integer Type to a brand; the last row checks that an unknown Type falls
    // back to SondreVale.
    QFETCH(int, type);
    QFETCH(int, model);
    QFETCH(QString, shown);
    QFETCH(QString, brand);
    QFETCH(QString, series);

    TAboutForm form(sv::brandOf(type), model);
    auto* web = named<QLabel>(form, "WWWLinkLabel");
    auto* logo = named<QLabel>(form, "MorwenAxImage");
    auto* cust1 = named<QLabel>(form, "Cust1Image");
    auto* cust2 = named<QLabel>(form, "Cust2Image");
    auto* seriesText = named<QLabel>(form, "SeriesText");

    // isHidden is tested rather than isVisible because the form is never shown, so isVisible would
    // be false for every label.
    QCOMPARE(!web->isHidden(), shown.contains('W'));
    QCOMPARE(!logo->isHidden(), shown.contains('L'));
    QCOMPARE(!cust1->isHidden(), shown.contains('1'));
    QCOMPARE(!cust2->isHidden(), shown.contains('2'));
    QCOMPARE(named<QLabel>(form, "SondreValeText")->text(), brand);
    QCOMPARE(!seriesText->isHidden(), !series.isEmpty());
    if (!series.isEmpty())
        QCOMPARE(seriesText->text(), series);
    QCOMPARE(named<QLabel>(form, "EditorText")->text(), QString("Configuration Editor"));
    QCOMPARE(named<QLabel>(form, "VersionText")->text(),
             "v" + QString::fromLatin1(sv::productVersion().data(), qsizetype(sv::productVersion().size())));

    // The window loses exactly the heights of what is hidden.
    QCOMPARE(web->height(), 40);
    // Sums the designed heights of the hidden labels; for type 1 model 2 that is the web link,
    // logo, Cust2Image and series line.
    int lost = 0;
    for (QLabel* w : {web, logo, cust1, cust2, seriesText})
        lost += w->isHidden() ? w->height() : 0;
    // Hiding a label shrinks the window by that label's height, so nothing is left as empty space.
    QCOMPARE(form.height(), TAboutForm::DesignHeight - lost);

    // What is shown is stacked top to bottom without gaps or overlaps, inside the window.
    int bottom = -1;
    // Names are in their expected top-to-bottom order, and a hidden label is skipped without
    // breaking the chain.
    for (const char* name : {"WWWLinkLabel", "MorwenAxImage", "Cust1Image", "Cust2Image", "EditorText",
                             "VersionText", "SondreValeText", "SeriesText"}) {
        auto* w = named<QLabel>(form, name);
        if (w->isHidden())
            continue;
        // mapTo gives the label's top-left in window coordinates even when it sits inside nested
        // frames such as Bevel1 or Panel1.
        const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
        QVERIFY2(form.rect().contains(r), name);
        if (bottom >= 0)
            QCOMPARE(r.top(), bottom);
        // QRect::bottom() is top + height - 1, hence the + 1 for the next label's expected top.
        bottom = r.bottom() + 1;
    }
    // After the last shown label, only the bevel and panel margins may remain before the window's
    // bottom edge.
    QCOMPARE(bottom, form.height() - TAboutForm::BevelMargin - TAboutForm::PanelMargin);

    // The pictures come from the resources, whole.
    for (QLabel* picture : {logo, cust1, cust2}) {
        // The loop covers every picture label, hidden or not, so every brand's picture must load
        // at the designed size.
        const QPixmap pm = picture->pixmap();
        QVERIFY(!pm.isNull());
        QCOMPARE(pm.size(), QSize(TAboutForm::PictureWidth, TAboutForm::PictureHeight));
    }
}

void AboutInfoTest::aboutIsAFramelessSplashCentredOnTheScreen()
{
    // Flags and link text are checked before any splash runs; they are set when the form is built.
    TAboutForm form(sv::Brand::SondreVale, 1);
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(named<QLabel>(form, "WWWLinkLabel")->text(), TAboutForm::makerUrl().toString());

    Watchdog dog;
    bool splash = false;
    QPoint centre, screenCentre;
    // Reads the geometry during runSplash, while the form is actually on screen, then closes it to
    // end the modal loop.
    whileModal([&] {
        splash = form.isSplash();
        centre = form.frameGeometry().center();
        screenCentre = form.screen()->availableGeometry().center();
        form.close();
    });
    form.runSplash();
    QVERIFY(!dog.fired);
    QVERIFY(splash);
    // A tolerance of 2 pixels allows for integer halving when the window or screen size is odd.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2, "not centred on the screen");
}

void AboutInfoTest::splashClosesOnItsTimer()
{
    // The Dazarud brand hides the web label, yet its cursor is still set and restored.
    TAboutForm form(sv::Brand::Dazarud, 4);
    auto* web = named<QLabel>(form, "WWWLinkLabel");
    Watchdog dog;
    bool active = false;
    int interval = 0;
    Qt::CursorShape cursorDuringSplash = Qt::PointingHandCursor;
    // The arrow cursor during the splash shows the link is not clickable until the splash ends.
    whileModal([&] {
        active = form.timer()->isActive();
        interval = form.timer()->interval();
        cursorDuringSplash = web->cursor().shape();
        // Restarting the running timer with 20 ms fires the same timeout slot without waiting the
        // full 5000 ms.
        form.timer()->start(20); // the same timeout, sooner
    });
    const int result = form.runSplash();
    QVERIFY(!dog.fired);
    QVERIFY(active);
    QCOMPARE(interval, 5000);
    QCOMPARE(cursorDuringSplash, Qt::ArrowCursor);
    // A splash that ends on its timer still counts as Accepted.
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!form.isSplash());
    QVERIFY(!form.timer()->isActive());
    QCOMPARE(web->cursor().shape(), Qt::PointingHandCursor);
}

// Type 0 is used for most targets because its web link and logo are shown; Cust1Image and
// Cust2Image are shown only for Types 1 and 2.
void AboutInfoTest::splashClosesOnAClick_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("throughWindow"); // hit-tested at the window instead of sent to the widget

    for (const char* name : {"AboutForm", "Bevel1", "Panel1", "WWWLinkLabel", "MorwenAxImage", "EditorText",
                             "VersionText", "SondreValeText", "SeriesText"})
        QTest::newRow(name) << 0 << QString(name) << false;
    QTest::newRow("Cust1Image") << 1 << "Cust1Image" << false;
    QTest::newRow("Cust2Image") << 2 << "Cust2Image" << false;
    // Clicking at window coordinates lets Qt deliver the click to whatever widget lies under that
    // point, not to a chosen widget.
    QTest::newRow("EditorText via window") << 0 << "EditorText" << true;
    QTest::newRow("WWWLinkLabel via window") << 0 << "WWWLinkLabel" << true;
}

void AboutInfoTest::splashClosesOnAClick()
{
    QFETCH(int, type);
    QFETCH(QString, target);
    QFETCH(bool, throughWindow);

    TAboutForm form(sv::brandOf(type), 1);
    int opened = 0;
    form.setUrlOpener([&](const QUrl&) { ++opened; });
    // "AboutForm" is the form's own objectName, so that row clicks the window itself.
    QWidget* w = target == form.objectName() ? &form : form.findChild<QWidget*>(target);
    // A hidden target could not take the click, and the splash would only end on the watchdog.
    QVERIFY(w != nullptr && (w == &form || !w->isHidden()));
    Watchdog dog;
    whileModal([&] {
        if (throughWindow)
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, w->mapTo(&form, w->rect().center()));
        else
            QTest::mouseClick(w, Qt::LeftButton);
    });
    const int result = form.runSplash();
    QVERIFY(!dog.fired);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!form.isSplash());
    QVERIFY(!form.timer()->isActive());
    // A click during the splash closes it, even on the web label, and must not open the address.
    QCOMPARE(opened, 0);
    QCOMPARE(named<QLabel>(form, "WWWLinkLabel")->cursor().shape(), Qt::PointingHandCursor);
}

void AboutInfoTest::afterTheSplashTheWebLabelOpensTheAddress()
{
    TAboutForm form(sv::Brand::SondreVale, 1);
    QList<QUrl> opened;
    form.setUrlOpener([&](const QUrl& url) { opened << url; });
    auto* web = named<QLabel>(form, "WWWLinkLabel");
    Watchdog dog;

    // Closed by a click well before its 5 s.
    whileModal([&] { QTest::mouseClick(named<QLabel>(form, "EditorText"), Qt::LeftButton); });
    // First use of the form: the splash is ended by the click above, before its timer.
    form.runSplash();
    QVERIFY(opened.isEmpty());

    // Help, About...: the web label opens the address and leaves the window open;
    // the splash timer is not left running to close it.
    bool openAfterLinkClick = false;
    // Starts true so the check below fails if the lambda never runs.
    bool timerRunning = true;
    // Second use of the same form: showAbout, where the web label acts as a link.
    whileModal([&] {
        QTest::mouseClick(web, Qt::LeftButton);
        openAfterLinkClick = form.isVisible();
        timerRunning = form.timer()->isActive();
        // Clicking a text label still closes the About window, which lets showAbout return.
        QTest::mouseClick(named<QLabel>(form, "VersionText"), Qt::LeftButton);
    });
    const int result = form.showAbout();
    QVERIFY(!dog.fired);
    QCOMPARE(result, int(QDialog::Accepted));
    // Exactly one address is opened, the maker's, through the injected opener rather than a real
    // browser.
    QCOMPARE(opened, QList<QUrl>{QUrl("https://www.morwen-ax.example")});
    QVERIFY(openAfterLinkClick);
    QVERIFY(!timerRunning);
    QVERIFY(!form.isVisible());
}

void AboutInfoTest::aboutScreenshots()
{
    // One screenshot per brand: SondreVale, Type 1 and Dazarud.
    for (auto [type, model] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 4}}) {
        TAboutForm form(sv::brandOf(type), model);
        saveShot(form, QString("about_type%1_model%2").arg(type).arg(model));
    }
}

void AboutInfoTest::infoFormIsTheDesignedWindow()
{
    TInfoForm form;
    QCOMPARE(form.windowTitle(), QString("Unit Information"));
    QCOMPARE(form.toolTip(), QString("SondreVale Unit Information"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Each row is the label's object name, the edit's object name and the label's expected text.
    const char* rows[][3] = {{"HardwareText", "HwNameEdit", "Product"},  {"ApplicationText", "AppNameEdit", "Application"},
                             {"Prot1Text", "Prot1NameEdit", "Protocol 1"}, {"Prot2Text", "Prot2NameEdit", "Protocol 2"},
                             {"Prot3Text", "Prot3NameEdit", "Protocol 3"}, {"Prot4Text", "Prot4NameEdit", "Protocol 4"}};
    auto* bevel = named<QFrame>(form, "InfoBevel");
    for (auto& r : rows) {
        QCOMPARE(named<QLabel>(form, r[0])->text(), QString(r[2]));
        auto* edit = named<QLineEdit>(form, r[1]);
        QVERIFY(edit->isReadOnly());
        // Every edit must lie within the bevel frame in its parent's coordinates.
        QVERIFY2(bevel->geometry().contains(edit->geometry()), r[1]);
    }
    auto* ok = named<QPushButton>(form, "OkButton");
    auto* more = named<QPushButton>(form, "MoreButton");
    QCOMPARE(ok->text(), QString("Ok"));
    QCOMPARE(more->text(), QString("More >>"));
    QVERIFY(more->isHidden());
    QVERIFY(ok->geometry().top() > bevel->geometry().bottom());
    QVERIFY(form.rect().contains(ok->geometry()));
    // Size is checked before any showInfo, which may remove rows and shrink the form.
    QCOMPARE(form.size(), QSize(TInfoForm::FormWidth, TInfoForm::FormHeight));

    // Screenshots of a full form and of one with two rows removed, for visual inspection.
    form.showInfo(unit({Modbus, Df1, Eip, Pdp}));
    saveShot(form, "info_all_rows");
    form.showInfo(unit({Modbus, Df1, Unset, Unset}));
    saveShot(form, "info_two_protocols");
    // Names use their whole 31 characters; the widest version text must still fit.
    const std::string longName = "Modbus TCP Server / RTU Gateway";
    // Version 0xFFFF gives "vff.ff", the widest version text the format can produce.
    form.showInfo(unit({{0x0101, 0xFFFF, longName}, Df1, Eip, Pdp}));
    const QLineEdit* edit = form.rowEdit(sv::InfoRow::Protocol1);
    // The 8 pixels leave room for the edit's frame and inner padding.
    QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) < edit->width() - 8);
    saveShot(form, "info_long_name");
}

void AboutInfoTest::infoRowsAndRemovedRows()
{
    const QString nc = "Not Configured";
    struct Case {
        const char* what;
        std::vector<Proto> protocols;
        QStringList rows; // protocol rows 1..4; hidden rows are not compared
        int removed;      // rows taken off from the bottom
    } cases[] = {
        {"protocols 1 and 2 only", {Modbus, Df1, Unset, Unset}, {"Modbus RTU   v1.02", "DF1   va.0f", "", ""}, 2},
        {"protocol 3, no protocol 4", {Modbus, Df1, Eip, Unset},
         {"Modbus RTU   v1.02", "DF1   va.0f", "EtherNet/IP   v2.00", ""}, 1},
        {"protocol 4, no protocol 3", {Modbus, Df1, Unset, Pdp},
         {"Modbus RTU   v1.02", "DF1   va.0f", nc, "Profibus DP   v3.10"}, 0},
        {"all four", {Modbus, Df1, Eip, Pdp},
         {"Modbus RTU   v1.02", "DF1   va.0f", "EtherNet/IP   v2.00", "Profibus DP   v3.10"}, 0},
        {"code 0 with names", {{0, 0x0102, "Serial A"}, {0, 0x0304, "Serial B"}, Eip, {0, 0x0506, "Serial D"}},
         {"Serial A", "Serial B", "EtherNet/IP   v2.00", ""}, 1},
        {"nothing configured", {Unset, Unset, Unset, Unset}, {nc, nc, "", ""}, 2},
    };
    for (const Case& c : cases) {
        // QVERIFY2 messages are C strings, so the case name is held as a QByteArray to build them.
        const QByteArray what = c.what;
        // A fresh form per case, so rows removed by one case do not carry into the next.
        TInfoForm form;
        form.showInfo(unit(c.protocols));
        QCOMPARE(form.rowEdit(sv::InfoRow::Product)->text(), QString("SV Gateway \u00E9   v2.03"));
        QCOMPARE(form.rowEdit(sv::InfoRow::Application)->text(), QString("SV Firmware   v1.10"));
        for (int i = 0; i < 4; ++i) {
            const auto row = static_cast<sv::InfoRow>(int(sv::InfoRow::Protocol1) + i);
            // Removed rows are the last c.removed protocol rows; for removed 2, i >= 2 marks
            // Protocol3 and Protocol4.
            const bool removed = i >= 4 - c.removed;
            QVERIFY2(form.rowEdit(row)->isHidden() == removed, what + " edit " + QByteArray::number(i + 1));
            QVERIFY2(form.rowLabel(row)->isHidden() == removed, what + " label " + QByteArray::number(i + 1));
            if (!removed)
                QVERIFY2(form.rowEdit(row)->text() == c.rows[i], what + ": " + form.rowEdit(row)->text().toUtf8());
        }
        // Each removed row takes 32 pixels off the form, the bevel and the Ok button's top;
        // removing two rows takes 64.
        const int dy = 32 * c.removed;
        QVERIFY2(form.height() == TInfoForm::FormHeight - dy, what);
        QVERIFY2(form.infoBevel()->height() == TInfoForm::BevelHeight - dy, what);
        QVERIFY2(form.okButton()->y() == TInfoForm::OkTop - dy, what);
        // The Ok button must still fit inside the shrunken form.
        QVERIFY2(form.okButton()->geometry().bottom() < form.height(), what);
        QVERIFY2(form.moreButton()->isHidden(), what);
    }
}

// A later showInfo must bring back rows hidden by an earlier one and restore the designed height,
// not shrink again from the reduced size.
void AboutInfoTest::infoRowsComeBackWhenShownAgain()
{
    TInfoForm form;
    form.showInfo(unit({Modbus, Df1, Unset, Unset}));
    form.showInfo(unit({Modbus, Df1, Eip, Pdp}));
    QVERIFY(!form.rowEdit(sv::InfoRow::Protocol3)->isHidden());
    QVERIFY(!form.rowEdit(sv::InfoRow::Protocol4)->isHidden());
    QCOMPARE(form.height(), TInfoForm::FormHeight);
    QCOMPARE(form.okButton()->y(), TInfoForm::OkTop);
    QCOMPARE(form.rowEdit(sv::InfoRow::Protocol4)->text(), QString("Profibus DP   v3.10"));
}

void AboutInfoTest::showUnitInformationIsModalAndFreed()
{
    // A parent widget that is never shown; ShowUnitInformation runs its modal loop inside the
    // call.
    QWidget parent;
    Watchdog dog;
    // QPointer becomes null when the form is destroyed, which the last check relies on.
    QPointer<TInfoForm> shown;
    QString row3;
    whileModal([&] {
        // If no TInfoForm is modal yet, the step does nothing; row3 then stays empty and the
        // comparison below fails.
        shown = qobject_cast<TInfoForm*>(QApplication::activeModalWidget());
        if (shown == nullptr)
            return;
        row3 = shown->rowEdit(sv::InfoRow::Protocol3)->text();
        QTest::mouseClick(shown->okButton(), Qt::LeftButton);
    });
    // Protocol 4 is Unset here, so the form removes row 4 but keeps row 3.
    ShowUnitInformation(&parent, unit({Modbus, Df1, Eip, Unset}));
    QVERIFY(!dog.fired);
    QCOMPARE(row3, QString("EtherNet/IP   v2.00"));
    // The form has been destroyed by the time ShowUnitInformation returns.
    QVERIFY(shown.isNull()); // freed when closed
}

void AboutInfoTest::jpegDecodesTheAboutPictures()
{
    for (const char* path : {":/about/morwen_ax_logo.jpg", ":/about/cust1.jpg", ":/about/cust2.jpg"}) {
        const QByteArray bytes = resource(path);
        QVERIFY2(!bytes.isEmpty(), path);
        // Keeps each embedded picture under 16 KiB.
        QVERIFY2(bytes.size() < 16 * 1024, path);
        const QImage image = sv::platform::decodeJpeg(bytes);
        // Each picture decodes to 280 by 84, the size the About labels expect.
        QCOMPARE(image.size(), QSize(280, 84));
    }
    // The Dazarud picture is a dark red band: red dominates its first pixel.
    const QColor c = sv::platform::decodeJpeg(resource(":/about/cust2.jpg")).pixelColor(2, 2);
    // Thresholds leave room for JPEG colour loss while still requiring red to dominate.
    QVERIFY(c.red() > 100 && c.green() < 60 && c.blue() < 60);

    // What the encoder writes, the decoder reads back.
    QImage square(16, 8, QImage::Format_RGB32);
    // A single flat colour, so lossy encoding should change it very little.
    square.fill(QColor(30, 160, 90));
    // Quality 95 is high enough that the green channel stays within 6 of 160 at the centre pixel.
    const QImage back = sv::platform::decodeJpeg(sv::platform::encodeJpeg(square, 95));
    QCOMPARE(back.size(), square.size());
    QVERIFY(qAbs(back.pixelColor(8, 4).green() - 160) < 6);
    // A null image encodes to no bytes rather than to a JPEG header.
    QVERIFY(sv::platform::encodeJpeg(QImage()).isEmpty());
}

void AboutInfoTest::damagedJpegGivesANullImage()
{
    const QByteArray good = resource(":/about/morwen_ax_logo.jpg");
    QVERIFY(!good.isEmpty());

    // The frame header (SOF0) holds height and width after its length and precision.
    QByteArray huge = good;
    // indexOf finds the first FF C0 marker in the good picture; after it come the 2-byte length,
    // 1-byte precision, then height at +5 and +6 and width at +7 and +8.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    QVERIFY(sof > 0);
    huge[sof + 5] = char(0xEA); // height 60000
    huge[sof + 6] = char(0x60);
    huge[sof + 7] = char(0xEA); // width 60000
    huge[sof + 8] = char(0x60);
    // Same offsets as above, with only the width set to zero.
    QByteArray zeroWidth = good;
    zeroWidth[sof + 7] = 0;
    zeroWidth[sof + 8] = 0;

    // Each case is named so a failing QVERIFY2 reports which damage the decoder accepted.
    const QList<QPair<const char*, QByteArray>> damaged{
        {"empty", QByteArray()},
        {"start marker only", QByteArray("\xFF\xD8", 2)},
        {"header only", good.left(sof + 20)},
        {"cut in half", good.left(good.size() / 2)},
        {"end marker missing", good.left(good.size() - 2)},
        {"not a JPEG", QByteArray("GIF89a this is not a picture at all")},
        {"60000 x 60000", huge},
        {"zero width", zeroWidth},
    };
    for (const auto& [what, bytes] : damaged)
        QVERIFY2(sv::platform::decodeJpeg(bytes).isNull(), what);
    // A null pointer with a nonzero size must also give a null image.
    QVERIFY(sv::platform::decodeJpeg(nullptr, 10).isNull());

    // Random damage anywhere: never a crash, and a picture that comes out is whole.
    std::mt19937 rng(1234);
    // The generator is seeded with a fixed value, so the same 2000 damaged inputs are tried on
    // every run and a failure can be repeated.
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = good;
        // Changes 1 to 4 bytes at random positions; two changes may hit the same byte.
        const int changes = 1 + int(rng() % 4);
        for (int k = 0; k < changes; ++k)
            bytes[qsizetype(rng() % std::uint32_t(bytes.size()))] = char(rng());
        const QImage image = sv::platform::decodeJpeg(bytes);
        if (!image.isNull())
            QVERIFY(image.width() <= sv::platform::MaxJpegSide && image.height() <= sv::platform::MaxJpegSide);
    }
}

// QTEST_MAIN creates the QApplication the widgets need, and the moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AboutInfoTest)
#include "about_info_test.moc"
