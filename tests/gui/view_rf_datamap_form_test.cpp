// The RF data map listing window offscreen: the control nodes' display in its
// text box, and the print to a PDF file read back with poppler's pdftotext, so
// an empty-looking PDF (no fonts, texts off the sheet) fails. Also the RF
// editor's Print Data Map through the real window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "fake_prompter.h"
#include "model/project_header.h"
#include "print/listing_printer.h"
#include "rf/edit_nw_config_form.h"
#include "rf/rf_datamap.h"
#include "rf/rf_listing.h"
#include "rf/view_rf_datamap_form.h"
#include "rf_builder.h"

using sv::test::FakeHost;
using sv::test::FakePrompter;
using sv::test::Shown;

namespace {

// A Modbus control node on radio 1 reading `n` single registers from a
// Modbus master on radio 5, and a Modbus TCP data node the map leaves alone.
sv::RfNetwork reads(std::size_t n)
{
    sv::test::RfBuilder b;
    const std::size_t cn = b.unit(1, sv::ProductCode::ModbusRtu, "Tank Farm", 1);
    b.unit(5, sv::ProductCode::ModbusRtu, "Pump House", 0);
    b.control(cn, 7, 1000, 2000);
    std::vector<sv::MapModule> modules;
    for (std::size_t i = 0; i < n; i += 4)
        modules.push_back(sv::test::makeModule(
            std::vector<sv::test::ItemSpec>(std::min<std::size_t>(n - i, 4), {.count = 1})));
    b.add(cn, sv::test::makeDevice(5, sv::ProductCode::ModbusRtu, 3, modules));
    sv::Regenerate(b.net, nullptr);
    return b.net;
}

QString dir() { return qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath()); }

// Output of a poppler tool; fails the test when it is not installed.
std::optional<QString> poppler(const QString& tool, const QStringList& args)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) {
        qWarning("%s is missing: scripts/deps.sh installs poppler-utils", qPrintable(tool));
        return std::nullopt;
    }
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), p.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page of a PDF file.
QStringList pdfPages(const QString& pdf)
{
    const auto text = poppler("pdftotext", {"-layout", pdf, "-"});
    if (!text)
        return {};
    QStringList pages = text->split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A print dialog that picks a PDF file.
struct PdfDialog {
    explicit PdfDialog(QString pdf) : file(std::move(pdf)) {}
    QString file;
    int calls = 0;
    bool modalWindowUp = false;
    QString docName;

    TViewRFDataMapForm::PrintDialog fn()
    {
        return [this](QPrinter& printer, QWidget*) {
            ++calls;
            modalWindowUp = QApplication::activeModalWidget() != nullptr;
            docName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return true;
        };
    }
};

} // namespace

class ViewRfDataMapFormTest : public QObject {
    Q_OBJECT

    QTimer watchdog_;
    QTemporaryDir tmp_;
    FakePrompter prompts_;
    TViewRFDataMapForm::PrintDialog qtDialog_;

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        // A failed check inside a modal loop leaves the window open: close it.
        watchdog_.setInterval(5000);
        connect(&watchdog_, &QTimer::timeout, [] {
            while (QWidget* w = QApplication::activeModalWidget()) {
                qWarning("watchdog closes %s", qPrintable(w->windowTitle()));
                w->close();
                if (QApplication::activeModalWidget() == w)
                    w->hide();
            }
        });
    }
    void init()
    {
        prompts_.shown.clear();
        watchdog_.start();
    }
    void cleanup()
    {
        watchdog_.stop();
        if (qtDialog_)
            TViewRFDataMapForm::setPrintDialog(std::exchange(qtDialog_, {}));
    }

    void displayShowsTheControlNodesInAReadOnlyFixedPitchBox()
    {
        const sv::RfNetwork net = reads(3);
        TViewRFDataMapForm form(sv::MakeRfListingSource(net, "plant.prj"), TViewRFDataMapForm::Mode::Display,
                                sv::Brand::SondreVale, prompts_);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("View Data Map"));
        auto* memo = form.findChild<QPlainTextEdit*>("DataMapMemo");
        QVERIFY(memo != nullptr);
        QVERIFY(memo->isReadOnly());
        QVERIFY(QFontInfo(memo->font()).fixedPitch());
        QCOMPARE(form.findChild<QPushButton*>("PrintButton")->text(), QString("Print"));
        QCOMPARE(form.findChild<QPushButton*>("OkButton")->text(), QString("Ok"));

        const std::string text = form.listing().displayText();
        QVERIFY(text.starts_with("Control Node: [1],Tank Farm, Modbus Slave (Slave Id: 7)\n"));
        QCOMPARE(memo->toPlainText(), ListingText(text));
        QVERIFY(form.grab().save(dir() + "/view_rf_datamap.png"));

        // Ok, the close box and Escape all end with Ok.
        for (auto close : {+[](TViewRFDataMapForm& f) { f.findChild<QPushButton*>("OkButton")->click(); },
                           +[](TViewRFDataMapForm& f) { f.close(); },
                           +[](TViewRFDataMapForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }}) {
            form.setResult(-1);
            form.show();
            close(form);
            QVERIFY(form.isHidden());
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        QVERIFY(prompts_.shown.empty());
    }

    void editorPrintsEverySectionOverNumberedPages()
    {
        FakeHost host;
        TEditNWConfigForm editor(host);
        editor.editor().network = reads(200);
        editor.setCaption(tmp_.filePath("plant.prj")); // the listing takes the file name part
        // Kept beside the screenshots, to be looked at.
        QFile::remove(dir() + "/view_rf_datamap_print.pdf");
        PdfDialog dialog(dir() + "/view_rf_datamap_print.pdf");
        qtDialog_ = TViewRFDataMapForm::setPrintDialog(dialog.fn());

        editor.PrintDataMapClick();
        QCOMPARE(dialog.calls, 1);
        QVERIFY(!dialog.modalWindowUp); // no listing window shows
        QCOMPARE(dialog.docName, QString("SondreVale RF Configuration Editor - plant.prj"));
        QVERIFY(host.prompts.shown.empty());

        const QStringList pages = pdfPages(dialog.file);
        QVERIFY(pages.size() >= 3);
        for (const QString& text : {QString("SondreVale RF Configuration Editor"),
                                    "Version " + ListingText(sv::productVersion()), QString("Control Nodes"),
                                    QString("Data Nodes")}) {
            const bool anywhere = std::any_of(pages.begin(), pages.end(),
                                              [&](const QString& p) { return p.contains(text); });
            QVERIFY2(anywhere, qPrintable(text));
        }
        QVERIFY(pages[0].contains("SondreVale RF Configuration Editor"));
        // The long input group goes on over the page with its header and heading again.
        const QString header = "Control Node: [1],Tank Farm, Modbus Slave (Slave Id: 7)";
        QVERIFY(pages[0].contains(header));
        QVERIFY(pages[1].contains("Page 2"));
        QVERIFY(pages[1].contains("Control Node Data Map (cont):"));
        QVERIFY(pages[1].contains(header));
        QVERIFY(pages[1].contains("Input Data"));
        QVERIFY(pages[0].contains("[5],Pump House"));
    }
};

QTEST_MAIN(ViewRfDataMapFormTest)
#include "view_rf_datamap_form_test.moc"
