/*
 * The svcfg commands that make, show and convert project files: each reads the whole file, parses
 * its header, refuses kinds other than standard, RF network and Profibus bridge, and then
 * dispatches on the header kind to the matching loader. new and convert end in one of three save
 * overloads, and these turn the save functions' zero-on-success into ExitOk or ExitFailed. show
 * builds a tree of the loaded project and writes it as JSON or text, adding the configuration
 * fingerprint of the image a send would carry. Every failure is reported through the prompter and
 * returned as an exit code.
 */
#include "commands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/format.h"
#include "model/fingerprint.h"
#include "model/open_project.h"
#include "model/project_header.h"
#include "model/project_io.h"
#include "model/standard_project.h"
#include "project_view.h"
#include "rf/profibus_bridge.h"
#include "rf/rf_project.h"
#include "transfer_commands.h"
#include "tree_text.h"

namespace svcfg {

// Two steps can fail, the read and the header parse, and each reports its error with the path
// before returning nullopt; on success the bytes are moved into the result.
std::optional<OpenedProject> openProject(const std::filesystem::path& path, sv::Prompter& prompter)
{
    auto bytes = sv::readProjectFile(path);
    if (!bytes) {
        sv::errorMessage(prompter, bytes.error(), path.string());
        return std::nullopt;
    }
    auto header = sv::ReadProjectHeader(*bytes);
    if (!header) {
        sv::errorMessage(prompter, header.error(), path.string());
        return std::nullopt;
    }
    return OpenedProject{std::move(*bytes), *header, path.string()};
}

namespace {

// Why this version cannot go on with a file of this kind; empty for the standard and RF kinds.
std::string unsupportedKind(std::uint16_t kind, const char* doing)
{
    // Only these kinds continue; an empty string tells the caller to go on.
    if (sv::isStandardKind(kind) || kind == sv::ProjectKind::RfNetwork || kind == sv::ProjectKind::ProfibusBridge)
        return {};
    std::string_view name = sv::projectKindName(kind);
    // A kind without a name is reported by number, for example kind 0x12 as "Unknown project kind
    // 0x0012".
    if (name.empty())
        return sv::format("Unknown project kind 0x%04X", static_cast<unsigned>(kind));
    // With doing = "shown", a named kind gives "<name> projects can't be shown yet".
    return sv::format("%s projects can't be %s yet", std::string(name).c_str(), doing);
}

// Like the editor's Save: the named file is replaced, through a temporary file,
// only once the whole project was written.
int save(const std::filesystem::path& file, sv::StandardProject& project, std::uint16_t editorNumber,
         sv::Prompter& prompter)
{
    return sv::SaveStandardProject(file, project, prompter, editorNumber) == 0 ? ExitOk : ExitFailed;
}

int save(const std::filesystem::path& file, sv::RfNetwork& network, std::uint16_t editorNumber,
         sv::Prompter& prompter)
{
    return sv::SaveRfProject(file, network, prompter, editorNumber) == 0 ? ExitOk : ExitFailed;
}

// As the bridge window saves: the controls checked first; a refusal writes nothing.
int save(const std::filesystem::path& file, sv::ProfiBridge& bridge, const sv::BridgeSettings& settings,
         std::uint16_t editorNumber, sv::Prompter& prompter)
{
    // validate returns a refusal only when the settings are rejected; it is shown as an
    // Information message and no file is written.
    if (const auto refusal = bridge.validate(settings)) {
        prompter.message(refusal->text, refusal->caption, sv::Icon::Information);
        return ExitFailed;
    }
    return sv::SaveBridgeProject(file, bridge, settings, prompter, editorNumber) == 0 ? ExitOk : ExitFailed;
}

// A file that already has the current version keeps its editor number, so
// converting it again changes nothing; an older file is written by this editor.
std::uint16_t convertedEditorNumber(const sv::ProjectHeader& header)
{
    // For example, a file at ProjectVersion with editor number 10400 is rewritten with 10400; an
    // older file gets this build's number.
    return header.version == sv::ProjectVersion ? header.editorNumber : sv::thisEditorNumber();
}

void emit(const Tree& tree, OutputForm form, std::ostream& out)
{
    // JSON is indented by two spaces; any other form goes through renderText.
    if (form == OutputForm::Json)
        out << tree.dump(2) << '\n';
    else
        renderText(tree, out);
    out.flush();
}

// The fingerprint of the image a send of `file` carries (the base's for a
// network), or nothing where the send would be refused. Opened quietly: show
// has told what the file lost already.
std::optional<std::string> fingerprintOf(const std::filesystem::path& file)
{
    sv::SilentPrompter quiet;
    const auto p = projectImage(file, std::nullopt, quiet);
    if (!p)
        return std::nullopt;
    // An operation with no image kind is one a send would refuse, so it has no fingerprint.
    const auto kind = sv::imageKindOf(p->operation);
    if (!kind)
        return std::nullopt;
    // The fingerprint covers only the sections of that image kind.
    return sv::ConfigurationFingerprint(p->image, sv::imageSections(*kind));
}

// A project's tree with its fingerprint: "fingerprint" after the header in
// JSON, the system's "Configuration XXXXXXXX" as the first line of the text.
void emitShown(Tree tree, const std::filesystem::path& file, OutputForm form, std::ostream& out)
{
    const auto fingerprint = fingerprintOf(file);
    // In text, the fingerprint line comes before the tree and is left out when there is none.
    if (form == OutputForm::Text) {
        if (fingerprint)
            out << "Configuration " << *fingerprint << '\n';
        emit(tree, form, out);
        return;
    }
    if (!fingerprint)
        return emit(tree, form, out);
    Tree shown;
    // The tree is rebuilt key by key so that "fingerprint" lands right after "header"; values are
    // moved out of the by-value copy, which is not used again.
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        shown[it.key()] = std::move(it.value());
        if (it.key() == "header")
            shown["fingerprint"] = *fingerprint;
    }
    emit(shown, form, out);
}

} // namespace

int runNew(std::string_view kindName, const std::filesystem::path& file, sv::Prompter& prompter,
           std::optional<std::uint32_t> proxyBaud)
{
    if (kindName == BridgeKindName) {
        sv::ProfiBridge bridge;
        // The bridge's default settings come from show(); only the proxy baud item is changed, and
        // only when a rate was given.
        sv::BridgeSettings settings = bridge.show();
        if (proxyBaud) {
            const auto item = sv::BridgeProxyItemOfRate(*proxyBaud);
            // A rate outside the listed set gives ExitUsage, and nothing is written.
            if (!item) {
                sv::errorMessage(prompter, sv::format("%u bit/s is not a Profibus baud rate (9600, 19200, 31250, "
                                                      "45450, 93750, 187500, 500000, 1500000, 3000000, 6000000 or "
                                                      "12000000)",
                                                      static_cast<unsigned>(*proxyBaud)));
                return ExitUsage;
            }
            settings.proxyBaudItem = *item;
        }
        return save(file, bridge, settings, sv::thisEditorNumber(), prompter);
    }
    if (kindName == RfKindName) {
        // The network a new RF window starts with.
        sv::RfNetwork network;
        return save(file, network, sv::thisEditorNumber(), prompter);
    }
    const auto kind = sv::standardKindFromName(kindName);
    // A name that is neither bridge, RF nor a standard kind returns ExitUsage without a message.
    if (!kind)
        return ExitUsage;
    sv::StandardProject project;
    project.kind = *kind;
    return save(file, project, sv::thisEditorNumber(), prompter);
}

int runShow(const std::filesystem::path& file, OutputForm form, std::ostream& out, sv::Prompter& prompter)
{
    auto opened = openProject(file, prompter);
    if (!opened)
        return ExitFailed;

    const sv::ProjectHeader& header = opened->header;
    // Even for an unsupported kind the header is written first, so the output still says what the
    // file is before the error.
    if (std::string why = unsupportedKind(header.kind, "shown"); !why.empty()) {
        Tree tree;
        tree["header"] = headerTree(header, header.kind);
        emit(tree, form, out);
        sv::errorMessage(prompter, why);
        return ExitFailed;
    }

    if (header.kind == sv::ProjectKind::RfNetwork) {
        auto project = sv::LoadRfProject(opened->bytes, header);
        if (!project) {
            sv::errorMessage(prompter, project.error(), opened->file);
            return ExitFailed;
        }
        // Unread devices are warned about after a successful load and before any output.
        sv::warnUnreadDevices(prompter, project->unreadDevices);
        emitShown(rfProjectTree(*project), file, form, out);
        return ExitOk;
    }
    if (header.kind == sv::ProjectKind::ProfibusBridge) {
        auto bridge = sv::LoadBridgeProject(opened->bytes, header);
        if (!bridge) {
            sv::errorMessage(prompter, bridge.error(), opened->file);
            return ExitFailed;
        }
        sv::warnUnreadDevices(prompter, bridge->unreadDevices);
        // A bridge is shown through the RF tree: its network is wrapped in an RfProject with this
        // header and 0.
        emitShown(rfProjectTree(sv::RfProject{bridge->network, header, 0}), file, form, out);
        return ExitOk;
    }

    // Any other supported kind is a standard kind.
    auto project = sv::LoadStandardProject(opened->bytes, header);
    if (!project) {
        sv::errorMessage(prompter, project.error(), opened->file);
        return ExitFailed;
    }
    sv::warnUnreadDevices(prompter, project->unreadDevices);
    emitShown(standardProjectTree(*project), file, form, out);
    return ExitOk;
}

int runConvert(const std::filesystem::path& in, const std::filesystem::path& out, sv::Prompter& prompter)
{
    auto opened = openProject(in, prompter);
    if (!opened)
        return ExitFailed;

    const sv::ProjectHeader& header = opened->header;
    if (std::string why = unsupportedKind(header.kind, "converted"); !why.empty()) {
        sv::errorMessage(prompter, why);
        return ExitFailed;
    }

    // The three branches match those of runShow, but each ends in a save to `out` with the editor
    // number chosen by convertedEditorNumber.
    if (header.kind == sv::ProjectKind::RfNetwork) {
        // Opening an RF project takes the data map as stored; only the editor regenerates it.
        auto project = sv::LoadRfProject(opened->bytes, header);
        if (!project) {
            sv::errorMessage(prompter, project.error(), opened->file);
            return ExitFailed;
        }
        sv::warnUnreadDevices(prompter, project->unreadDevices);
        return save(out, project->network, convertedEditorNumber(header), prompter);
    }
    if (header.kind == sv::ProjectKind::ProfibusBridge) {
        auto bridge = sv::LoadBridgeProject(opened->bytes, header);
        if (!bridge) {
            sv::errorMessage(prompter, bridge.error(), opened->file);
            return ExitFailed;
        }
        sv::warnUnreadDevices(prompter, bridge->unreadDevices);
        // The bridge is saved with the settings its own show() returns, so the saved settings pass
        // validate again, as in the bridge window.
        return save(out, *bridge, bridge->show(), convertedEditorNumber(header), prompter);
    }

    // Standard projects go through OpenStandardProject, which is given the prompter; this branch
    // makes no warnUnreadDevices call of its own.
    auto project = sv::OpenStandardProject(opened->bytes, header, prompter);
    if (!project) {
        sv::errorMessage(prompter, project.error(), opened->file);
        return ExitFailed;
    }
    return save(out, *project, convertedEditorNumber(header), prompter);
}

} // namespace svcfg
