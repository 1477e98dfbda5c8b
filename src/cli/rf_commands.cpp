/*
 * Implements the two RF commands that rf_commands.h declares. runRegenerate reads the file and its
 * header itself, refuses every kind but RfNetwork, loads the project, regenerates its data map in
 * place and saves it. runRfListing starts from bytes and a header the caller has already read and
 * loads them without regenerating. It then prints the listing text to stdout or writes the printed
 * pages to a PDF.
 */
#include "rf_commands.h"

#include <iostream>
#include <string>

#include "commands.h"
#include "common/format.h"
#include "datamap/page_layout.h"
#include "model/project_file.h"
#include "model/project_io.h"
#include "print/listing_printer.h"
#include "print_command.h"
#include "rf/rf_datamap.h"
#include "rf/rf_listing.h"
#include "rf/rf_project.h"

namespace svcfg {

int runRegenerate(const std::filesystem::path& in, const std::filesystem::path& out, sv::Prompter& prompter)
{
    const auto bytes = sv::readProjectFile(in);
    if (!bytes) {
        sv::errorMessage(prompter, bytes.error(), in.string());
        return ExitFailed;
    }
    const auto header = sv::ReadProjectHeader(*bytes);
    if (!header) {
        sv::errorMessage(prompter, header.error(), in.string());
        return ExitFailed;
    }
    // Only RfNetwork projects carry an RF data map. A kind that projectKindName has no name for is
    // reported by its raw value in hex. A named kind starts the message with that name.
    if (header->kind != sv::ProjectKind::RfNetwork) {
        const std::string_view name = sv::projectKindName(header->kind);
        sv::errorMessage(prompter, name.empty() ? sv::format("Unknown project kind 0x%04X",
                                                             static_cast<unsigned>(header->kind))
                                                : std::string(name) + " projects have no RF data map");
        return ExitFailed;
    }
    auto project = sv::LoadRfProject(*bytes, *header);
    if (!project) {
        sv::errorMessage(prompter, project.error(), in.string());
        return ExitFailed;
    }
    // The network is changed in place before saving, and the prompter receives the notes that
    // Regenerate produces.
    sv::Regenerate(project->network, &prompter);
    // As convert: a file of the current version keeps its editor number, an older one is written by this editor.
    const std::uint16_t editor =
        header->version == sv::ProjectVersion ? header->editorNumber : sv::thisEditorNumber();
    // SaveRfProject returns 0 on success; any other value becomes ExitFailed.
    return sv::SaveRfProject(out, project->network, prompter, editor) == 0 ? ExitOk : ExitFailed;
}

int runRfListing(const std::vector<std::uint8_t>& bytes, const sv::ProjectHeader& header,
                 const std::filesystem::path& file, const std::filesystem::path& pdf, bool dazarud,
                 sv::Prompter& prompter)
{
    // The editor lists the data map as opened; only an edit regenerates it.
    auto project = sv::LoadRfProject(bytes, header);
    if (!project) {
        sv::errorMessage(prompter, project.error(), file.string());
        return ExitFailed;
    }
    // Fonts matter only for PDF output. They are checked before the listing is built, so a PDF run
    // without fonts fails before doing any work.
    if (!pdf.empty() && !ListingFontsAvailable()) {
        sv::errorMessage(prompter, NoFontsText);
        return ExitFailed;
    }
    // The listing source is named by the file's base name only, so the heading and the PDF title
    // show no directory.
    const sv::RfListing listing(sv::MakeRfListingSource(project->network, file.filename().string()));
    if (pdf.empty()) {
        std::cout << listing.displayText() << std::flush;
        return ExitOk;
    }
    const sv::PrintHeading heading{listing.source().fileName, "", sv::TodayText(),
                                   std::string(sv::productVersion()), dazarud};
    return writeListingPdf(pdf, sv::RfPrintDocumentTitle(heading.fileName, dazarud),
                           [&](QPagedPaintDevice& device) { return PrintRfListing(listing, heading, device); },
                           prompter);
}

} // namespace svcfg
