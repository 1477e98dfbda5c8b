#pragma once
// svcfg's unit commands: the editor's transfer engine on a serial device,
// driven by a timer loop of its own, progress printed line by line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "link/operation.h"

namespace svcfg {

// Exit status of a unit command ended by Ctrl-C, as a shell reports SIGINT.
inline constexpr int ExitInterrupted = 130;

struct LinkOptions {
    std::string port;          // a device path or COM1..COM8
    std::string downloadDir;   // firmware files; default: ./Download
    int type = 0;              // brand: 2 = Dazarud
    // Silence, not the whole operation: a firmware update that goes on is not cut.
    int timeoutSeconds = 60;   // 0: wait for ever
};

int runInfo(const LinkOptions& link, sv::Prompter& prompter);

// `remote`: none for the base (or a standard project), a radio address for an
// RF network's remote, TheRemote for a Profibus bridge's remote (--remote alone).
inline constexpr int TheRemote = -1;
std::optional<int> parseRadioAddress(const std::string& text);

// What a project sends to a unit, and with which operation.
struct ProjectImage {
    std::vector<std::uint8_t> image;
    sv::Operation operation = sv::OpNone;
    bool emptyMap = false;
};

// Opens a project as the editor does and builds the image its send hands to
// the engine: a standard project's, an RF network's base image, or with
// `remote` the image of the remote with that radio address. Send, compare and
// show's fingerprint take their image from here.
std::optional<ProjectImage> projectImage(const std::filesystem::path& file, std::optional<int> remote,
                                         sv::Prompter& prompter);

// A standard project, an RF network's base or one remote, or a Profibus bridge's base or remote.
int runSend(const std::filesystem::path& project, std::optional<int> remote, const LinkOptions& link,
            sv::Prompter& prompter);
int runCompare(const std::filesystem::path& project, std::optional<int> remote, const LinkOptions& link,
               sv::Prompter& prompter);
// An RF project as the editor makes it of what the unit sent; `raw`: the receive image itself.
int runGet(const std::filesystem::path& out, bool raw, const LinkOptions& link, sv::Prompter& prompter);
// Flash New Firmware with `app` (empty: sv_se.dnl in the download folder). Only a
// unit that does not answer is flashed; one that answers is refused.
int runFlash(const std::filesystem::path& app, const LinkOptions& link, sv::Prompter& prompter);

} // namespace svcfg
