#pragma once
// The simulated unit: what a gateway answers on its configuration port, in
// application mode (frames), in its boot ROM and in its boot loader.
//
// Behaviour a unit model needs beyond the frame table, decided here:
// - Sections are stored whole when their last block arrives; the block framing
//   (length word = bytes received, block checksum, block id = section address)
//   is checked first unless checkSections is off (0xFFF3 when it fails).
// - Block transfers: CmdOpenSection states address, block size (1..8192) and
//   count; CmdWriteBlock must follow with the same address, size and count and
//   index 0, 1, ... (0xFFF6 otherwise); a block longer than the block size, or a
//   block other than the last that is shorter, gives 0xFFF5; a section longer
//   than 65535 bytes gives 0xFFF2. An open with count 0 writes nothing.
// - Reading: the block size of a section header and of its block reads is the
//   request's block size when it is 1..8192, else 8192 (readBlockSize fixes it);
//   the count is the size divided by it, rounded up, at least 1. An unknown
//   section gives 0xFFF3, an index beyond the count 0xFFF6.
// - Firmware: CmdStartFwDownload is accepted and the unit restarts into its
//   boot ROM (whatever else it had received is lost). A unit started empty
//   (startInBootRom) is there from the start. The boot ROM answers nothing but
//   the probe "!DL\n", with "G\n"; then it takes a boot loader in the format of
//   boot_file.h: from the loader's magic on, the announced number of bytes are
//   loader bytes, never frames or probes. A loader whose header or CRC is wrong
//   is thrown away and the ROM waits for a probe again; so does a loader that
//   stops in the middle (resetReceiver: the line went idle).
// - The loaded boot loader takes CmdStartAppUpdate, CmdAppBlock and
//   CmdEndAppUpdate and is silent to every other frame; a good update returns
//   the unit to application mode with the descriptor's version. A probe between
//   frames restarts the boot ROM (answered "G\n"), so a unit whose update broke
//   off is recovered by the next probe and download. Before a loader is
//   complete, update frames get no answer at all; in application mode they give
//   0xFFF7. A descriptor that is not ours, for another family, or for an image
//   over 16 MiB gives 0xFFF3; a wrong block count 0xFFF5; a gap or wrong length
//   in the blocks 0xFFF6 or 0xFFF5; an image whose size or CRC differs at the
//   end 0xFFF2.
// - An unknown command gives 0xFFF1.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_file.h"
#include "boot_file.h"
#include "frame_parser.h"
#include "link/frames.h"
#include "link/unit_info.h"
#include "model/bytes.h"

namespace sv::sim {

inline constexpr std::uint32_t MaxBlockSize = 8192;
inline constexpr std::size_t MaxSectionSize = 0xFFFF;
inline constexpr std::uint32_t MaxAppImageSize = 16u << 20;
inline constexpr std::uint16_t RoleRemote = 0;
inline constexpr std::uint16_t RoleBase = 1;
inline constexpr std::size_t RequestLogSize = 4096;
// Faults name the boot loader probe like a command.
inline constexpr int ProbeCommand = 0x100;

struct UnitConfig {
    std::uint16_t productCode = 0x0203;
    std::uint16_t role = RoleRemote;
    std::uint16_t hardwareVersion = 0x0100;
    std::uint16_t appVersion = 0x0104;
    std::string hardwareName;
    std::string appName;
    std::array<ProtocolRecord, UnitProtocolCount> protocols{};
    std::uint32_t readBlockSize = 0; // 0: as requested (see above)
    std::size_t infoLength = UnitInfo::Size; // payload bytes of the unit information reply
    bool checkSections = true;
    bool startInBootRom = false; // an empty unit: only its boot ROM, silent to every frame

    // Names, versions and protocol records of a unit model.
    static UnitConfig forModel(std::uint16_t productCode, std::uint16_t role = RoleRemote);
};

// "D/E", "D/P", "E/P", "RF", "RF-EP", "RF-ED", "CE", "FF" or a number ("0x0203").
std::optional<std::uint16_t> parseModel(std::string_view text);
// Decimal or 0x-hexadecimal; empty on junk or overflow of `max`.
std::optional<std::uint32_t> parseNumber(std::string_view text, std::uint32_t max = 0xFFFFFFFFu);

enum class FaultKind {
    Silent,       // no reply; the request is not carried out
    Status,       // reply with `value` as status and no payload; the request is not carried out
    BadSync,      // first byte of the reply is `value` (default 0x00)
    BadChecksum,  // stored checksum off by one
    EchoCommand,  // command byte without the top bit
    EchoAddress,  // address + 1
    EchoIndex,    // block index - 1 (the previous block)
    Oversize,     // a header announcing a payload one byte too large for the link, and nothing more
    Short,        // the reply without its last byte
    BadProbe,     // the probe is answered "G" and `value` (default 0x00); for the probe only
};

// One configured fault. It applies to requests with `command` (-1: every
// command): the first `after` matches pass, then `count` matches are hit (-1:
// all). Faults combine: every fault that hits shapes the same reply.
struct Fault {
    FaultKind kind = FaultKind::Silent;
    int command = -1;
    std::uint16_t value = 0;
    int count = -1;
    int after = 0;
};

// "KIND[=VALUE][,cmd=C][,count=N][,after=N]", KIND one of silent, status,
// bad-sync, bad-checksum, echo-command, echo-address, echo-index, oversize,
// short, bad-probe; C a number or unit-info, open, write, header, read,
// fw-download, app-start, app-block, app-end, probe. On junk: empty, and
// `error` says why.
std::optional<Fault> parseFault(std::string_view text, std::string* error = nullptr);

enum class Mode { Application, BootRom, BootLoader };

// One request as it arrived, for tests and the log.
struct Request {
    FrameFields fields;
    std::size_t payloadSize = 0;
};

using SectionMap = std::map<std::uint16_t, std::vector<std::uint8_t>>;

// Plausible sections of an RF unit that was never configured: the unit header
// and the station, and for a base also the remote table (no remotes) and the
// data map (no transfers).
// Empty for other families.
SectionMap defaultSections(const UnitConfig& config);
// Length word, version 104, block id and checksum of a configuration block whose
// length is its size.
void finalizeBlock(Bytes block, std::uint16_t id);
// Does `block` carry its own length, checksum and `id`?
bool blockFramingOk(CBytes block, std::uint16_t id);

class Unit {
public:
    explicit Unit(UnitConfig config);

    // Bytes from the line in any pieces; returns what the unit writes back.
    std::vector<std::uint8_t> receive(CBytes bytes);
    // One whole request frame; returns the reply bytes (empty: silence).
    std::vector<std::uint8_t> handleFrame(CBytes frame);
    // Drops a partial request or boot loader (the line has been idle).
    void resetReceiver();
    bool receiving() const { return parser_.buffered() > 0 || loaderStarted(); }

    void addFault(const Fault& fault) { faults_.push_back(fault); }
    void clearFaults() { faults_.clear(); }

    // False (and nothing stored) for more than MaxSectionSize bytes.
    bool setSection(std::uint16_t address, std::vector<std::uint8_t> bytes);
    const SectionMap& sections() const { return sections_; }
    const std::vector<std::uint8_t>* section(std::uint16_t address) const;
    // Called with every section stored from the line.
    void onSectionStored(std::function<void(std::uint16_t, CBytes)> sink) { sink_ = std::move(sink); }
    // Called with every request frame that arrives.
    void onRequest(std::function<void(const Request&)> observer) { observer_ = std::move(observer); }

    UnitInfo info() const;
    const UnitConfig& config() const { return config_; }
    Mode mode() const { return mode_; }
    // The latest requests (at most RequestLogSize), oldest first.
    const std::vector<Request>& requests() const { return requests_; }
    const FrameParser& parser() const { return parser_; }
    // Probes heard, boot loaders taken, and boot loaders thrown away.
    int probes() const { return probes_; }
    int bootLoads() const { return bootLoads_; }
    int badBootLoads() const { return badBootLoads_; }

private:
    struct Reply {
        FrameFields fields;
        std::vector<std::uint8_t> payload;
    };
    struct Transfer {
        std::uint16_t address = 0;
        std::uint32_t blockSize = 0;
        std::uint16_t count = 0;
        std::uint16_t next = 0;
        std::vector<std::uint8_t> data;
    };

    Reply execute(const FrameFields& req, CBytes payload);
    Reply unitInfoReply(const FrameFields& req) const;
    Reply openSection(const FrameFields& req);
    Reply writeBlock(const FrameFields& req, CBytes payload);
    Reply sectionHeader(const FrameFields& req) const;
    Reply readBlock(const FrameFields& req) const;
    Reply startAppUpdate(const FrameFields& req, CBytes payload);
    Reply appBlock(const FrameFields& req, CBytes payload);
    Reply endAppUpdate(const FrameFields& req);
    std::uint32_t readBlockSize(std::uint32_t requested) const;
    std::vector<const Fault*> hits(int command);
    // Each takes bytes in its mode and returns how many it used; it stops
    // early only when the mode changed.
    std::size_t applicationReceive(CBytes bytes, std::vector<std::uint8_t>& out);
    std::size_t bootRomReceive(CBytes bytes, std::vector<std::uint8_t>& out);
    std::size_t bootLoaderReceive(CBytes bytes, std::vector<std::uint8_t>& out);
    // One byte outside frames and loaders; true when it completed a probe that was answered.
    bool probeByte(std::uint8_t b, std::vector<std::uint8_t>& out);
    bool loaderStarted() const { return loader_.has_value() || !loaderHead_.empty(); }
    void dropLoader();
    void enterBootRom();

    UnitConfig config_;
    Mode mode_;
    FrameParser parser_;
    SectionMap sections_;
    std::optional<Transfer> write_;
    std::optional<Transfer> update_;
    std::uint16_t updateVersion_ = 0;
    std::uint32_t updateCrc_ = 0;
    std::uint32_t updateSize_ = 0;
    std::vector<Fault> faults_;
    std::vector<Request> requests_;
    std::function<void(std::uint16_t, CBytes)> sink_;
    std::function<void(const Request&)> observer_;
    std::string probeTail_;
    bool probed_ = false; // the boot ROM answered a probe and waits for a loader
    std::vector<std::uint8_t> loaderHead_;
    std::optional<BootHeader> loader_;
    std::uint32_t loaderGot_ = 0;
    Crc32 loaderCrc_;
    int probes_ = 0;
    int bootLoads_ = 0;
    int badBootLoads_ = 0;
};

} // namespace sv::sim
