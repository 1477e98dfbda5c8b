// The data map listing window offscreen: the display of port 1 in its text
// box, and printing both ports to a PDF file read back with poppler's
// pdftotext, so an empty-looking PDF (no fonts, texts off the sheet) fails.
// Also the editor's Display and Print Data Map through the real window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <utility>

#include "datamap/page_layout.h"
#include "datamap/standard_listing.h"
#include "fake_host.h"
#include "fake_prompter.h"
#include "model/project_file.h"
#include "model/standard_rules.h"
#include "print/listing_printer.h"
#include "standard/edit_sv_config_form.h"
#include "standard/view_datamap_form.h"

using sv::test::FakeHost;
using sv::test::FakePrompter;
using sv::test::Shown;
using PI = sv::ProtocolIndex;

namespace {

// A Modbus Master on port 1 facing a Modbus Slave: `items` items of 2 registers,
// alternately read and written, on devices of 64 items with slave ids 5, 6, ...
sv::StandardConfig masterAndSlave(int items)
{
    sv::StandardConfig cfg;
    cfg.description = "Line 3 gateway";
    cfg.ResetPort(0, PI::ModbusMaster);
    cfg.ResetPort(1, PI::ModbusSlave);
    for (int i = 0; i < items; ++i) {
        if (i % 64 == 0) {
            sv::MapDevice d;
            d.setName("Press");
            d.setProtocol(sv::ProductCode::ModbusRtu);
            d.setSlaveId(static_cast<std::uint8_t>(5 + i / 64));
            cfg.deviceList.devices.push_back(d);
        }
        auto& modules = cfg.deviceList.devices.back().modules;
        if (i % 4 == 0)
            modules.emplace_back();
        sv::MapModule& m = modules.back();
        sv::MapItem it = m.item(static_cast<std::size_t>(i % 4));
        it.setType(i % 2 == 1, sv::ItemUnit::Words);
        it.setRegisterType(4);
        it.setFirst(static_cast<std::uint16_t>(1 + 2 * (i % 64)));
        it.setCount(2);
        m.setItemCount(static_cast<std::uint8_t>(i % 4 + 1));
    }
    sv::EvaluateDataMap(cfg);
    return cfg;
}

QString dir() { return qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath()); }

// QVERIFY here only returns from this helper, so a failed save is recorded but the calling test
// goes on with its next line.
void saveShot(QWidget& w, const QString& name) { QVERIFY(w.grab().save(dir() + "/" + name + ".png")); }

// Collapses every run of whitespace, line breaks included, into one space and trims the ends, so
// texts still match however pdftotext breaks or pads a line: "Input   Data\n" becomes "Input
// Data".
QString normalised(QString s) { return s.replace(QRegularExpression("\\s+"), " ").trimmed(); }

// Output of a poppler tool; fails the test when it is not installed.
std::optional<QString> poppler(const QString& tool, const QStringList& args)
{
    // An empty path means the tool is not on PATH; callers then get no pages or an empty title,
    // and the checks that follow fail.
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) {
        qWarning("%s is missing: scripts/deps.sh installs poppler-utils", qPrintable(tool));
        return std::nullopt;
    }
    QProcess p;
    p.start(path, args);
    // A run that takes over 30 seconds and a non-zero exit are both treated as no output; the
    // tool's error text is logged.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), p.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page of a PDF file.
QStringList pdfPages(const QString& pdf)
{
    // "-" sends the text to standard output; pdftotext ends each page with a form feed, so
    // splitting on it leaves a blank piece after the last page, which is dropped so the count
    // equals the number of pages.
    const auto text = poppler("pdftotext", {pdf, "-"});
    if (!text)
        return {};
    QStringList pages = text->split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfTitle(const QString& pdf)
{
    const auto info = poppler("pdfinfo", {pdf});
    // pdfinfo prints one "Title:" line among others; with the tool missing the text is empty,
    // nothing matches and an empty title comes back.
    const auto m = QRegularExpression("^Title:\\s*(.*)$", QRegularExpression::MultilineOption).match(info.value_or(""));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// A print dialog that picks a PDF file and remembers the printer's layout of the listing.
struct PdfDialog {
    // Without a listing the dialog only redirects the output; with one it also works out the page
    // layout that printing that listing should give.
    explicit PdfDialog(QString pdf, const sv::StandardListing* measured = nullptr)
        : file(std::move(pdf)), listing(measured)
    {
    }
    QString file;
    const sv::StandardListing* listing = nullptr;
    // Set to false to answer the dialog as if Cancel were pressed: the form is then expected to
    // print nothing.
    bool accept = true;
    int calls = 0;
    // Whether any modal window was up while the dialog ran; the editor's Print Data Map is
    // expected to show no listing window first.
    bool modalWindowUp = false;
    QString docName;
    sv::PageLayout layout;

    // The lambda captures this, so the PdfDialog must stay alive while the hook is installed;
    // cleanup puts the earlier hook back before the test's locals go.
    TViewSEDataMapForm::PrintDialog fn()
    {
        return [this](QPrinter& printer, QWidget*) {
            ++calls;
            modalWindowUp = QApplication::activeModalWidget() != nullptr;
            docName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            if (listing != nullptr) {
                // The layout uses this printer's page geometry and font metrics after the switch
                // to PDF output, so the page count and placed texts can be compared with what
                // pdftotext reads back.
                const ListingFontMetrics metrics(&printer);
                layout = sv::LayoutDataMapPages(*listing, sv::MakePrintHeading(listing->source(), false),
                                                ListingPageGeometry(printer), metrics);
            }
            return accept;
        };
    }
};

} // namespace

class ViewDataMapFormTest : public QObject {
    Q_OBJECT

    QTimer watchdog_;
    // Holds the files that are not kept; the printout meant to be looked at goes to dir() instead.
    QTemporaryDir tmp_;
    FakePrompter prompts_;
    // The hook setPrintDialog gave back when a test first installed its own, put back by cleanup
    // so the next test starts with the form's own dialog.
    TViewSEDataMapForm::PrintDialog qtDialog_;

    QString pdfPath(const QString& name) const { return tmp_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        // A failed check inside a modal loop leaves the window open: close it.
        watchdog_.setInterval(5000);
        // Runs every five seconds during a test; each modal window still up is closed, and hidden
        // when closing leaves it modal, so the blocked modal loop returns and the test can fail
        // instead of hanging.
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
        // Each test checks only the messages shown during its own run.
        prompts_.shown.clear();
        watchdog_.start();
    }
    void cleanup()
    {
        watchdog_.stop();
        // std::exchange leaves qtDialog_ empty, so a test that installs no hook does not restore a
        // stale one.
        if (qtDialog_)
            TViewSEDataMapForm::setPrintDialog(std::exchange(qtDialog_, {}));
    }

    void displayShowsPort1InAReadOnlyFixedPitchBox()
    {
        // Two items give one device with slave id 5 and one module: item 0 at registers 1-2, item
        // 1 at 3-4.
        const sv::StandardConfig cfg = masterAndSlave(2);
        TViewSEDataMapForm form(sv::MakeListingSource(cfg, "plant.prj"), TViewSEDataMapForm::Mode::Display,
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

        // Every column is padded to a fixed width: " Input Data" is 11 characters plus 29 spaces,
        // 40 in all; " Output Data" is 12 plus 28; "40003 - 40004" is 13 plus 27; the Data
        // Reference column is 15 plus 19, 34 in all.
        const QString sp = " ";
        // Item 1 is written to the device (an input of port 1), item 0 read from
        // it; the output group of the same node leaves its heading out.
        const QStringList expected{
            "For Modbus Master (Slave Id: 5) to Modbus Slave",
            " Input Data" + sp.repeated(29) + " Data Reference" + sp.repeated(19),
            "40003 - 40004" + sp.repeated(27) + "Slv 1, 42000 - 42001",
            "",
            " Output Data" + sp.repeated(28) + " Data Reference" + sp.repeated(19),
            "40001 - 40002" + sp.repeated(27) + "Slv 1, 41000 - 41001",
            "",
        };
        // Every line, the last blank one included, ends with a line break.
        QCOMPARE(memo->toPlainText(), expected.join('\n') + '\n');
        // The widest lines fit without scrolling sideways.
        QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
        saveShot(form, "view_datamap");

        // Ok, the close box and Escape all end with Ok.
        for (auto close : {+[](TViewSEDataMapForm& f) { f.findChild<QPushButton*>("OkButton")->click(); },
                           +[](TViewSEDataMapForm& f) { f.close(); },
                           +[](TViewSEDataMapForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }}) {
            // Clearing the result first keeps an Accepted left over from the previous pass from
            // satisfying the check.
            form.setResult(-1);
            form.show();
            close(form);
            QVERIFY(form.isHidden());
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        QVERIFY(prompts_.shown.empty());
    }

    void printButtonPrintsEveryPageWithItsTexts()
    {
        // Over 300 entries on four nodes: several pages with continuation headings.
        const sv::StandardConfig cfg = masterAndSlave(320);
        // One entry for each item, so 320 items give 320 entries.
        QCOMPARE(cfg.entryCount(), 320u);
        TViewSEDataMapForm form(sv::MakeListingSource(cfg, "plant.prj"), TViewSEDataMapForm::Mode::Display,
                                sv::Brand::SondreVale, prompts_);
        form.show();
        // Kept beside the screenshots, to be looked at.
        QFile::remove(dir() + "/view_datamap_print.pdf");
        PdfDialog dialog(dir() + "/view_datamap_print.pdf", &form.listing());
        qtDialog_ = TViewSEDataMapForm::setPrintDialog(dialog.fn());

        // True only when the dialog was accepted and the printout made; the hook is called exactly
        // once.
        QVERIFY(form.PrintButtonClick());
        QCOMPARE(dialog.calls, 1);
        QCOMPARE(dialog.docName, QString("SondreVale Configuration Editor - plant.prj"));
        QVERIFY(form.isVisible()); // printing keeps the listing open
        QVERIFY(prompts_.shown.empty());

        const QStringList pages = pdfPages(dialog.file);
        // More than two pages, so page 2 is a continuation page that is not the last one.
        QVERIFY(dialog.layout.pages.size() > 2);
        // Each text the layout placed on a page must be found on the same page of the PDF, with
        // whitespace normalised on both sides.
        QCOMPARE(pages.size(), qsizetype(dialog.layout.pages.size()));
        for (std::size_t p = 0; p < dialog.layout.pages.size(); ++p) {
            const QString page = normalised(pages[qsizetype(p)]);
            for (const sv::PlacedText& t : dialog.layout.pages[p].texts)
                QVERIFY2(page.contains(normalised(ListingText(t.text))),
                         qPrintable(QString("page %1 lacks \"%2\"").arg(p + 1).arg(ListingText(t.text))));
        }
        QVERIFY(pages[0].contains("SondreVale Configuration Editor"));
        QVERIFY(pages[0].contains("Version " + ListingText(sv::productVersion())));
        QVERIFY(pages[0].contains("Line 3 gateway"));
        QVERIFY(pages[0].contains("Modbus Master Port"));
        QVERIFY(pages[1].contains("Data Map (cont):"));
        QVERIFY(pages[1].contains("Page 2"));
        QCOMPARE(pdfTitle(dialog.file), QString("SondreVale Configuration Editor - plant.prj"));

        // Where the words land on the sheet (points): the continuation heading
        // spans the margins of 3/34 of the width, starting at the top margin.
        const auto bbox = poppler("pdftotext", {"-bbox", "-f", "2", "-l", "2", dialog.file, "-"});
        QVERIFY(bbox.has_value());
        const auto sheet = QRegularExpression("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\"").match(*bbox);
        QVERIFY(sheet.hasMatch());
        const double width = sheet.captured(1).toDouble(), height = sheet.captured(2).toDouble();
        // Takes the first word with exactly this text; a word that is absent gives a null
        // rectangle, which the next check rejects.
        auto word = [&](const QString& text) {
            const auto m = QRegularExpression("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                              "yMax=\"([\\d.]+)\">" +
                                              QRegularExpression::escape(text) + "</word>")
                               .match(*bbox);
            return m.hasMatch() ? QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))
                                : QRectF();
        };
        const QRectF left = word("Sondrvale"), right = word("2");
        QVERIFY(!left.isNull() && !right.isNull());
        // On a sheet 612 points wide the expected left edge is 612 × 3 / 34 = 54 and the right
        // edge 612 × 31 / 34 = 558; on one 792 points high the top is 792 / 22 = 36; each check
        // allows 2 points either way.
        QVERIFY2(qAbs(left.left() - width * 3 / 34) < 2, qPrintable(QString::number(left.left())));
        QVERIFY2(qAbs(right.right() - width * 31 / 34) < 2, qPrintable(QString::number(right.right())));
        QVERIFY2(qAbs(left.top() - height / 22) < 2, qPrintable(QString::number(left.top())));
    }

    void cancelledOrFailedPrint()
    {
        const sv::StandardConfig cfg = masterAndSlave(2);
        TViewSEDataMapForm form(sv::MakeListingSource(cfg, "plant.prj"), TViewSEDataMapForm::Mode::Display,
                                sv::Brand::SondreVale, prompts_);
        form.show();

        // Cancelling the print dialog prints nothing and says nothing.
        PdfDialog cancel(pdfPath("cancelled.pdf"));
        cancel.accept = false;
        qtDialog_ = TViewSEDataMapForm::setPrintDialog(cancel.fn());
        // False is returned for a cancelled dialog; the hook still runs exactly once.
        QVERIFY(!form.PrintButtonClick());
        QCOMPARE(cancel.calls, 1);
        QVERIFY(!QFile::exists(cancel.file));
        QVERIFY(prompts_.shown.empty());

        // A file that cannot be written is reported instead of printing nothing in silence.
        PdfDialog failing(tmp_.filePath("no-such-folder/x.pdf"));
        // The hook given back here is the cancel one and is not stored, so qtDialog_ keeps the one
        // cleanup must put back.
        TViewSEDataMapForm::setPrintDialog(failing.fn());
        QVERIFY(!form.PrintButtonClick());
        QCOMPARE(failing.calls, 1);
        // Exactly one error message, with its caption and error icon.
        QCOMPARE(prompts_.shown,
                 (std::vector<Shown>{{"Unable to print the Data Map.", "Error Printing Data Map", sv::Icon::Error}}));
        QVERIFY(form.isVisible());
    }

    void printModeOpensQtsPrintDialogAtOnce()
    {
        const sv::StandardConfig cfg = masterAndSlave(2);
        TViewSEDataMapForm form(sv::MakeListingSource(cfg, "plant.prj"), TViewSEDataMapForm::Mode::Print,
                                sv::Brand::SondreVale, prompts_);
        QString dialogClass;
        // No hook is installed here, so the form's own dialog comes up inside exec(); this timer
        // fires in that dialog's loop, records its class and dismisses it with Escape.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                dialogClass = w->metaObject()->className();
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        // Even with the print dialog dismissed, exec() is expected to end with Accepted and the
        // form hidden.
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QCOMPARE(dialogClass, QString("QPrintDialog"));
        QVERIFY(form.isHidden());
        QVERIFY(prompts_.shown.empty());
    }

    void editorDisplaysAndPrintsTheWorkingMap()
    {
        FakeHost host;
        host.type = 2; // "Dazarud"
        sv::StandardProject project;
        project.config = masterAndSlave(2);
        // The project goes through its byte form and header, as opening a saved file would.
        const std::vector<std::uint8_t> bytes = sv::SerializeStandardProject(project);
        const auto header = sv::ReadProjectHeader(bytes);
        QVERIFY(header.has_value());
        TEditSVConfigForm editor(sv::ProjectKind::StandardDE, host);
        editor.show();
        // 0 is the result the test expects from a successful open.
        QCOMPARE(editor.OpenProject(tmp_.filePath("plant.prj"), bytes, *header), 0);
        QCOMPARE(editor.project().config.entryCount(), 2u);

        // Display: the listing window, modal, with the editor's working map.
        QString shown;
        bool modal = false;
        // DisplayDataMapClick blocks in the modal listing window; this timer reads it and presses
        // Ok. Any other modal window leaves modal false, failing the check, and the watchdog
        // closes it.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TViewSEDataMapForm*>(QApplication::activeModalWidget());
            if (w == nullptr)
                return;
            modal = w->isModal() && w->mode() == TViewSEDataMapForm::Mode::Display;
            shown = w->findChild<QPlainTextEdit*>("DataMapMemo")->toPlainText();
            w->findChild<QPushButton*>("OkButton")->click();
        });
        editor.DisplayDataMapClick();
        QVERIFY(modal);
        QVERIFY(shown.startsWith("For Modbus Master (Slave Id: 5) to Modbus Slave\n"));
        QVERIFY(shown.contains("40001 - 40002"));

        // Print: no window shows, the print dialog comes at once; the texts
        // carry the brand and the file name part of the caption.
        PdfDialog dialog(pdfPath("editor.pdf"));
        qtDialog_ = TViewSEDataMapForm::setPrintDialog(dialog.fn());
        editor.PrintDataMapClick();
        QCOMPARE(dialog.calls, 1);
        // Print goes straight to the print dialog, so no modal window is up when the hook runs.
        QVERIFY(!dialog.modalWindowUp);
        QCOMPARE(dialog.docName, QString("DazaRud Configuration Editor - plant.prj"));
        const QStringList pages = pdfPages(dialog.file);
        // Two items fit on one page.
        QCOMPARE(pages.size(), 1);
        const QString page = normalised(pages[0]);
        for (const char* text :
             {"Dazarud Configuration Editor", "plant.prj", "Line 3 gateway", "Modbus Master Port",
              "For Modbus Master (Slave Id: 5) to Modbus Slave", "Modbus Slave Port",
              "For Modbus Slave (Slave Id: 1) to Modbus Master", "Output Data", "Data Reference",
              "Slv 5, 40003 - 40004"})
            QVERIFY2(page.contains(text), qPrintable(text));
        // The listing shows only the file name part of the caption, never the folder it lies in.
        QVERIFY(!page.contains(tmp_.path()));
        QVERIFY(host.prompts.shown.empty());
    }
};

QTEST_MAIN(ViewDataMapFormTest)
#include "view_datamap_form_test.moc"
