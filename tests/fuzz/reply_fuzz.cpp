// libFuzzer target: a unit's replies, first through every check the engine
// applies to one, then through the transfer engine's state machine. The first
// byte picks an operation (send, get, compare, unit information, flash) and the
// simulated unit; every exchange then takes a control byte that passes the
// unit's reply, mutates it, replaces it, drops it, fails the port or presses
// Abort. Once the input runs out the unit's replies pass, so an operation runs
// to its end. The link is played here without its thread: the engine fills the
// buffers and requests, and the request is answered as the link thread would
// (retries, giving up, short and oversized replies, the checksum). No real time
// passes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app_file.h"
#include "boot_file.h"
#include "link/frames.h"
#include "link/transfer_engine.h"
#include "link/unit_checks.h"
#include "model/image_sections.h"
#include "model/standard_image.h"
#include "unit.h"

namespace {

using namespace sv;

constexpr std::uint16_t FileAppVersion = 0x0200;
constexpr std::uint16_t OldAppVersion = 0x0104;
// The link gives up retrying only when the engine asked for retries; a silent
// unit otherwise keeps an exchange going until somebody presses Abort.
constexpr int MaxExchanges = 300;

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A download folder. The small one holds an application of one block and a
// boot loader of one chunk; the large one two of each, so that every firmware
// step repeats once. The simulated boot loader takes its frames a byte at a
// time, so large files cost most of an execution: few inputs pick them.
struct DownloadDir {
    explicit DownloadDir(bool large)
    {
        path = std::filesystem::temp_directory_path() /
               ("sv-reply-fuzz-" + std::to_string(::getpid()) + (large ? "-large" : "-small"));
        std::filesystem::create_directories(path);
        const std::size_t app = large ? sim::AppBlockSize + 100 : 100;
        writeFile(path / StandardAppFile, sim::makeAppFile(FileAppVersion, 0x02, app));
        writeFile(path / RfAppFile, sim::makeAppFile(FileAppVersion, 0x01, app));
        writeFile(path / BootLoaderFile, sim::makeBootFile(large ? sim::BootChunkSize + 100 : 300));
    }
    ~DownloadDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

std::vector<std::uint8_t> standardImage()
{
    StandardConfig cfg;
    cfg.ResetPort(0, ProtocolIndex::ModbusMaster);
    cfg.ResetPort(1, ProtocolIndex::ModbusTcpServer);
    cfg.description = "Fuzz";
    putLe16(cfg.dataMap, 394, 3);
    for (std::size_t i = 396; i < 396 + 64u * 3; ++i)
        cfg.dataMap[i] = static_cast<std::uint8_t>(i * 7);
    cfg.BuildImage();
    return {cfg.image.begin(), cfg.image.begin() + static_cast<std::ptrdiff_t>(cfg.imageLength())};
}

// An RF image made of the unit's own default sections, one byte changed.
std::vector<std::uint8_t> rfImage(const sim::UnitConfig& c, ImageKind kind)
{
    const sim::SectionMap s = sim::defaultSections(c);
    std::vector<std::uint8_t> image(imageSize(kind), 0);
    for (const ImageSection& sec : imageSections(kind)) {
        const auto found = s.find(sec.address);
        if (found != s.end())
            std::copy(found->second.begin(), found->second.end(), image.begin() + static_cast<std::ptrdiff_t>(sec.offset));
    }
    image[100] = 0x42;
    sim::finalizeBlock(Bytes(image).subspan(0, le16(image, 0)), SectionAddress::RfUnitHeader);
    return image;
}

// The fuzz input, taken a byte at a time; zeros once it is used up.
struct Input {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t take()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::uint16_t take16()
    {
        const std::uint16_t lo = take();
        return static_cast<std::uint16_t>(lo | take() << 8);
    }
    std::vector<std::uint8_t> take(std::size_t k)
    {
        k = std::min(k, n);
        std::vector<std::uint8_t> v(p, p + k);
        p += k;
        n -= k;
        return v;
    }
};

class OkPrompter : public Prompter {
public:
    void message(std::string_view, std::string_view, Icon) override {}
    Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Ok; }
};

// The checksum of a frame whose length it holds, rewritten.
void fixChecksum(std::vector<std::uint8_t>& f)
{
    if (f.size() < FrameOverhead)
        return;
    const std::uint64_t size = frameSize(f);
    if (size <= f.size())
        putLe16(f, static_cast<std::size_t>(size) - 2, FrameChecksum(CBytes(f).first(static_cast<std::size_t>(size))));
}

// What comes back on the line for one exchange, shaped by a control byte.
enum Action { Pass, Silence, PortError, SetByte, Replace, Cut, SetField, Abort };

class Session : public EngineTimers, public TransferUi {
public:
    Session(sim::UnitConfig config, Input in, const std::string& dir)
        : unit(std::move(config)), in_(in), engine(*this, *this, prompter), link(std::unique_ptr<SerialPort>(), "fuzz")
    {
        for (auto& [address, bytes] : sim::defaultSections(unit.config()))
            unit.setSection(address, bytes);
        link.setState(Link::Idle); // as the link thread does once the port is open
        engine.setLink(&link);
        engine.setDownloadDir(dir);
        // The unit answers at once or not at all: no read time-out, and so no
        // wait between probes, costs real time.
        engine.setReadTimeoutLimit(0);
    }

    void run()
    {
        for (int ticks = 0; (linkTimer_ || progressTimer_) && ticks < 20 * MaxExchanges; ++ticks) {
            if (progressTimer_) {
                progressTimer_ = 0;
                engine.onProgressTimer();
            }
            if (!linkTimer_)
                continue;
            if (link.state() == Link::Requested)
                answer();
            engine.onLinkTimer();
        }
    }

    // EngineTimers
    void setLinkTimer(int ms) override { linkTimer_ = ms; }
    void setProgressTimer(int ms) override { progressTimer_ = ms; }
    // TransferUi
    void openProgress(const std::string&, const std::string&, const std::string&) override { progressOpen_ = true; }
    void setProgress(const std::string&, int) override {}
    void closeProgress() override
    {
        if (progressOpen_) {
            progressOpen_ = false;
            engine.progressClosed(2);
        }
    }
    void setLinkStatus(const std::string&) override {}
    void showUnitInformation(const UnitInfo&) override {}
    void handOverConfiguration(CBytes rx, const UnitInfo&) override
    {
        if (rx.size() != RxImageSize)
            std::abort();
    }
    void operationEnded(Operation, const Outcome&) override { ++ended; }

    sim::Unit unit;
    OkPrompter prompter;
    int ended = 0;

private:
    void publish(const std::vector<std::uint8_t>& rx, std::size_t length, int retries, bool noResponse, int result)
    {
        std::copy_n(rx.begin(), std::min(length, rx.size()), link.RxBuffer.begin());
        link.RetriesLeft = retries;
        link.NoResponse = noResponse;
        link.setState(result);
    }

    // One request, answered as the link thread would; it stays requested only
    // while the link would still be retrying or after Abort.
    void answer()
    {
        std::size_t writeLength = 0;
        if (link.WriteMode == 0) {
            const std::uint64_t l = le32(link.TxBuffer, FrameOff::Length);
            if (l + FrameOverhead > Link::BufferSize) {
                publish({}, 0, link.RetriesLeft, link.NoResponse, Link::SerialError);
                return;
            }
            writeLength = static_cast<std::size_t>(l) + FrameOverhead;
        } else {
            if (link.RawWriteLength < 0 || static_cast<std::size_t>(link.RawWriteLength) > Link::BufferSize) {
                publish({}, 0, link.RetriesLeft, link.NoResponse, Link::SerialError);
                return;
            }
            writeLength = static_cast<std::size_t>(link.RawWriteLength);
        }
        const CBytes tx(link.TxBuffer.data(), writeLength);
        int retries = link.RetriesLeft;
        bool noResponse = link.NoResponse;
        for (;;) {
            if (exchanges_++ >= MaxExchanges) {
                engine.progressClosed(2); // nobody waits forever
                return;
            }
            const std::uint8_t c = in_.take();
            const Action action = static_cast<Action>(c & 7);
            if (action == Abort) {
                engine.progressClosed(2);
                return;
            }
            if (action == PortError) {
                publish({}, 0, retries, noResponse, Link::SerialError);
                return;
            }
            std::vector<std::uint8_t> reply;
            if (action != Silence)
                reply = unit.receive(tx);
            if (link.ReadMode != 0 && link.ReadMode != 1) {
                publish({}, 0, retries, noResponse, Link::Finished);
                return;
            }
            shape(reply, action, c);

            // The read: a framed reply (header, then its payload) or a fixed length.
            noResponse = false;
            std::size_t got = 0;
            bool ok = false, tooLarge = false;
            if (link.ReadMode == 0) {
                got = std::min(reply.size(), FrameOverhead);
                if (got == FrameOverhead && reply[FrameOff::Sync] == FrameSync) {
                    const std::uint32_t l = le32(reply, FrameOff::Length);
                    if (l > Link::BufferSize - FrameOverhead) {
                        tooLarge = true;
                    } else {
                        got = std::min<std::size_t>(reply.size(), FrameOverhead + l);
                        ok = got == FrameOverhead + l;
                    }
                }
            } else {
                const auto want = static_cast<std::size_t>(std::max(link.FixedReadLength, 0));
                if (want < 1 || want > Link::BufferSize) {
                    tooLarge = true;
                } else {
                    got = std::min(reply.size(), want);
                    ok = got == want && reply[0] == static_cast<std::uint8_t>(link.ExpectedFirstByte);
                }
            }
            if (got < reply.size() || !ok)
                unit.resetReceiver(); // the line went quiet before the unit was through
            reply.resize(std::max(got, FrameOverhead));
            if (tooLarge && retries == 0) {
                publish(reply, got, retries, noResponse, Link::TooLarge);
                return;
            }
            if (ok) {
                retries = 0;
                const bool good = link.ReadMode == 1 ||
                                  FrameChecksum(CBytes(reply).first(got)) == le16(reply, got - 2);
                publish(reply, got, retries, noResponse, good ? Link::Finished : Link::SerialError);
                return;
            }
            if (retries != 0 && --retries == 0) {
                publish(reply, got, retries, true, Link::Finished);
                return;
            }
            if (tooLarge) {
                publish(reply, got, retries, noResponse, Link::TooLarge);
                return;
            }
            // Short or wrong: the whole exchange again.
        }
    }

    void shape(std::vector<std::uint8_t>& reply, Action action, std::uint8_t c)
    {
        switch (action) {
        case SetByte: {
            const std::uint8_t at = in_.take(), value = in_.take();
            if (reply.empty())
                reply.push_back(value);
            else
                reply[at % reply.size()] = value;
            if (c & 0x08)
                fixChecksum(reply);
            break;
        }
        case Replace: {
            const std::size_t n = in_.take() | static_cast<std::size_t>(c & 0x70) << 4;
            reply = in_.take(n);
            if ((c & 0x08) && reply.size() >= FrameOverhead) {
                putLe32(reply, FrameOff::Length, static_cast<std::uint32_t>(reply.size() - FrameOverhead));
                fixChecksum(reply);
            }
            break;
        }
        case Cut: {
            const std::size_t drop = in_.take() + 1u;
            reply.resize(reply.size() > drop ? reply.size() - drop : 0);
            break;
        }
        case SetField: {
            if (reply.size() < FrameOverhead)
                break;
            static constexpr std::size_t fields[] = {FrameOff::Command,    FrameOff::Status,     FrameOff::Address,
                                                     FrameOff::BlockSize,  FrameOff::BlockIndex, FrameOff::BlockCount,
                                                     FrameOff::Length};
            const std::size_t at = fields[in_.take() % std::size(fields)];
            const std::uint16_t value = in_.take16();
            if (at == FrameOff::Command)
                reply[at] = static_cast<std::uint8_t>(value);
            else if (at == FrameOff::BlockSize || at == FrameOff::Length)
                putLe32(reply, at, value);
            else
                putLe16(reply, at, value);
            fixChecksum(reply);
            break;
        }
        default: break;
        }
    }

    Input in_;

public:
    TransferEngine engine;
    TSerialThread link;

private:
    int linkTimer_ = 0, progressTimer_ = 0;
    bool progressOpen_ = false;
    int exchanges_ = 0;
};

// The reply checks on their own, with the whole input as one reply.
void checkReply(CBytes reply)
{
    SilentPrompter quiet;
    for (std::uint8_t cmd : {CmdGetUnitInfo, CmdOpenSection, CmdWriteBlock, CmdGetSectionHeader, CmdReadBlock,
                             CmdAppBlock})
        (void)CheckReply(reply, cmd, quiet);
    UnitInfo info;
    (void)CheckUnitReply(reply, false, info, quiet);
    std::vector<std::uint8_t> room(512);
    BlockCounters c;
    if (CheckSectionHeader(reply, 0x9001, room.size(), c, quiet))
        (void)CheckReadBlock(reply, 0x9001, c, room, quiet);
    (void)CheckEcho(reply, CmdWriteBlock, 0x8011, c, quiet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DownloadDir small(false), large(true);
    static const std::vector<std::uint8_t> standard = standardImage();
    static const sim::UnitConfig base = sim::UnitConfig::forModel(0x0101, sim::RoleBase);
    static const sim::UnitConfig remote = sim::UnitConfig::forModel(0x0101, sim::RoleRemote);
    static const std::vector<std::uint8_t> baseImage = rfImage(base, ImageKind::RfBase);
    static const std::vector<std::uint8_t> remoteImage = rfImage(remote, ImageKind::RfRemote);

    checkReply(CBytes(data, size));

    Input in{data, size};
    const std::uint8_t pick = in.take();
    // Bit 6: the unit runs an older application (a send updates it first) or,
    // for Flash, only its boot ROM. Bit 7: for a compare, a unit whose sections
    // differ from the image; with bits 3-5 all set, the large download folder.
    const bool older = pick & 0x40;
    const bool largeFiles = (pick & 0xB8) == 0xB8;
    const std::uint8_t variant = (pick >> 3) & 7;
    sim::UnitConfig config = sim::UnitConfig::forModel(0x0203);
    const std::vector<std::uint8_t>* image = &standard;
    Operation kind = OpSendStandard;
    if (variant % 3 == 1) {
        config = base;
        image = &baseImage;
        kind = OpSendBase;
    } else if (variant % 3 == 2) {
        config = remote;
        image = &remoteImage;
        kind = OpSendRemote;
    }
    config.appVersion = older ? OldAppVersion : FileAppVersion;
    const int op = pick & 7;
    if (op == 5)
        config.startInBootRom = older;

    Session s(config, in, (largeFiles ? large : small).path.string());
    switch (op) {
    case 0:
    case 1: s.engine.SendConfiguration(*image, kind); break;
    case 2: s.engine.GetConfiguration(); break;
    case 3: {
        // The unit holds the image, with one byte changed when bit 7 says so.
        for (const ImageSection& sec : imageSections(*imageKindOf(kind))) {
            const std::size_t n = std::min<std::size_t>(le16(*image, sec.offset), sec.room);
            std::vector<std::uint8_t> bytes(image->begin() + static_cast<std::ptrdiff_t>(sec.offset),
                                            image->begin() + static_cast<std::ptrdiff_t>(sec.offset + n));
            if ((pick & 0x80) && !bytes.empty())
                bytes.back() ^= 1;
            s.unit.setSection(sec.address, std::move(bytes));
        }
        s.engine.CompareConfiguration(*image, kind);
        break;
    }
    case 4: s.engine.GetUnitInformation(); break;
    case 5:
        s.engine.setAppFileName(kind == OpSendStandard ? StandardAppFile : RfAppFile);
        s.engine.FlashNewApp();
        break;
    default:
        // Two operations in a row on the same engine and unit: a send, then a compare.
        s.engine.SendConfiguration(*image, kind);
        s.run();
        s.engine.CompareConfiguration(*image, kind);
        break;
    }
    s.run();
    // Every entry point ends exactly once; Abort or a port error included.
    if (s.ended != (op >= 6 ? 2 : 1))
        std::abort();
    return 0;
}
