/*
 * Runs the listing command. It reads the file's bytes and header and passes RF networks to
 * runRfListing. A standard project is opened as the editor does, and one without a data map, or
 * with an empty one, is refused. The listing is then printed as text on stdout, or writeListingPdf
 * paints its pages into a PDF through QSaveFile, so an existing file is replaced only after a
 * successful commit. Each failure is reported through the Prompter and gives ExitFailed.
 */
#include "print_command.h"

#include <QPdfWriter>
#include <QSaveFile>

#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "common/format.h"
#include "datamap/page_layout.h"
#include "datamap/standard_listing.h"
#include "model/open_project.h"
#include "model/project_header.h"
#include "model/project_io.h"
#include "model/standard_rules.h"
#include "print/listing_printer.h"
#include "rf_commands.h"

namespace svcfg {

int runListing(const std::filesystem::path& file, const std::filesystem::path& pdf, bool dazarud,
             sv::Prompter& prompter)
{
    const auto bytes = sv::readProjectFile(file);
    if (!bytes) {
        sv::errorMessage(prompter, bytes.error(), file.string());
        return ExitFailed;
    }
    const auto header = sv::ReadProjectHeader(*bytes);
    if (!header) {
        sv::errorMessage(prompter, header.error(), file.string());
        return ExitFailed;
    }
    if (header->kind == sv::ProjectKind::RfNetwork)
        return runRfListing(*bytes, *header, file, pdf, dazarud, prompter);
    // Kinds that are neither RF nor standard. A code with no name is shown in hex, e.g. 0x1234
    // gives "Unknown project kind 0x1234"; a named kind says it can't be printed yet.
    if (!sv::isStandardKind(header->kind)) {
        const std::string_view name = sv::projectKindName(header->kind);
        sv::errorMessage(prompter, name.empty() ? sv::format("Unknown project kind 0x%04X",
                                                             static_cast<unsigned>(header->kind))
                                                : std::string(name) + " projects can't be printed yet");
        return ExitFailed;
    }
    const auto opened = sv::OpenStandardProject(*bytes, *header, prompter);
    if (!opened) {
        sv::errorMessage(prompter, opened.error(), file.string());
        return ExitFailed;
    }
    const sv::StandardProject& project = *opened;
    // The state comes from the protocol indices of both ports. displayEnabled false means neither
    // port set-up produces a data map.
    const sv::DataMapState state =
        sv::DataMapStateFor(project.config.protocolIndex(0), project.config.protocolIndex(1));
    // The window's text points at its buttons; here the project is described instead.
    if (!state.displayEnabled) {
        sv::errorMessage(prompter, NoDataMapText);
        return ExitFailed;
    }
    if (project.config.entryCount() == 0) {
        sv::errorMessage(prompter, EmptyDataMapText);
        return ExitFailed;
    }
    // Fonts are checked only when writing a PDF; the text listing needs none.
    if (!pdf.empty() && !ListingFontsAvailable()) {
        sv::errorMessage(prompter, NoFontsText);
        return ExitFailed;
    }

    // The listing source carries the file's name without its folder, as the heading shows it.
    const sv::StandardListing listing(sv::MakeListingSource(project.config, file.filename().string()));
    if (pdf.empty()) {
        std::cout << listing.displayText() << '\n';
        return ExitOk;
    }
    const sv::PrintHeading heading = sv::MakePrintHeading(listing.source(), dazarud);
    return writeListingPdf(pdf, sv::PrintDocumentTitle(heading.fileName, heading.dazarud),
                           [&](QPagedPaintDevice& device) { return PrintListing(listing, heading, device); },
                           prompter);
}

int writeListingPdf(const std::filesystem::path& pdf, std::string_view title,
                    const std::function<bool(QPagedPaintDevice&)>& print, sv::Prompter& prompter)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit.
    QSaveFile out(QString::fromStdString(pdf.string()));
    bool written = out.open(QIODevice::WriteOnly);
    if (written) {
        QPdfWriter writer(&out);
        writer.setTitle(ListingText(title));
        writer.setCreator(QStringLiteral("svcfg"));
        // The print callback returns false when a page could not be drawn, which counts as a
        // failed write.
        written = print(writer);
    }
    // Because of short-circuiting, commit is tried only after a successful open and print.
    // cancelWriting drops the temporary file on any failure, leaving an existing PDF untouched.
    if (!written || !out.commit()) {
        out.cancelWriting();
        sv::errorMessage(prompter, "Unable to write " + pdf.string());
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace svcfg
