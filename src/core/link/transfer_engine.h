#pragma once
// The transfer engine: one operation with the attached unit at a time (get a
// configuration, compare, unit information, send a standard, base or remote
// configuration, flash firmware). It is a state machine driven by two timers:
// the link timer polls the link thread every 10 ms and runs one step whenever an
// exchange has finished; the one-shot progress timer opens the progress window.
// The GUI connects QTimers to onLinkTimer/onProgressTimer; svcfg and the tests
// run a loop of their own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "link/frames.h"
#include "link/serial_link.h"
#include "link/unit_checks.h"
#include "link/unit_info.h"
#include "model/bytes.h"

namespace sv {

enum Operation : int {
    OpNone = 0,
    OpGetConfig = 1,
    OpCompare = 2,
    OpUnitInfo = 3,
    OpFlash = 5,
    OpSendStandard = 8,
    OpSendBase = 9,
    OpSendRemote = 10,
};

// The receive image of Get Configuration, laid out like the RF configuration image.
inline constexpr std::size_t RxImageSize = 112042;
struct SectionPlace {
    std::uint16_t address;
    std::size_t offset;
    std::size_t room;
};
inline constexpr std::array<SectionPlace, 4> RxSections{{
    {0x8001, 0, 256}, {0x9001, 256, 512}, {0xA001, 768, 49436}, {0xB001, 50204, 61838}}};

inline constexpr const char* StandardAppFile = "sv_se.dnl";
inline constexpr const char* RfAppFile = "sv_rf.dnl";
inline constexpr const char* BootLoaderFile = "Sv_boot.sdb";

// Timer control: interval in ms, 0 stops the timer.
struct EngineTimers {
    virtual ~EngineTimers() = default;
    virtual void setLinkTimer(int intervalMs) = 0;
    virtual void setProgressTimer(int intervalMs) = 0;
};

// What the engine shows. openProgress may run a modal window; whoever closes the
// window reports it through TransferEngine::progressClosed.
struct TransferUi {
    virtual ~TransferUi() = default;
    virtual void openProgress(const std::string& title, const std::string& caption, const std::string& status) = 0;
    virtual void setProgress(const std::string& text, int position) = 0;
    // Closes the progress window with result 2.
    virtual void closeProgress() = 0;
    // Status panel 1: "Ready" or "Offline".
    virtual void setLinkStatus(const std::string& text) = 0;
    virtual void showUnitInformation(const UnitInfo& info) = 0;
    // A configuration read from an RF unit: the whole receive image and the unit's information.
    virtual void handOverConfiguration(CBytes rxImage, const UnitInfo& info) = 0;
};

class TransferEngine {
public:
    TransferEngine(EngineTimers& timers, TransferUi& ui, Prompter& prompter);

    void setLink(TSerialThread* link) { link_ = link; }
    TSerialThread* link() const { return link_; }
    void setBrandType(int type) { type_ = type; }
    void setDownloadDir(std::string dir) { downloadDir_ = std::move(dir); }
    // The application file that Flash New Firmware loads (a send sets it to its
    // own). Relative names are looked up in the download folder.
    void setAppFileName(std::string name) { appFileName_ = std::move(name); }
    // Caps every read time-out asked of the link, in ms (negative: no cap). For
    // a unit that answers at once, so that silence costs no real seconds.
    void setReadTimeoutLimit(int ms) { readTimeoutLimit_ = ms; }

    // Entry points; each returns at once and the operation runs from the timers.
    void GetConfiguration();
    void GetUnitInformation();
    // kind 8, 9 or 10. The image is copied: the editor may change its own afterwards.
    void SendConfiguration(CBytes image, int kind);
    // Reads every section of the image back (kind 8, 9 or 10 tells which) and compares.
    void CompareConfiguration(CBytes image, int kind);
    void FlashNewApp();

    // Inputs.
    void onLinkTimer();
    void onProgressTimer();
    void progressClosed(int result);
    // Watches a newly started link until it reports Ready or Offline.
    void watchLink();

    // State, for the windows and the tests.
    int operation() const { return operation_; }
    int step() const { return step_; }
    bool busy() const { return operation_ != OpNone && !aborted_; }
    const UnitInfo& unitInfo() const { return unitInfo_; }
    CBytes rxImage() const { return rxImage_; }
    std::uint16_t appVersion() const { return appVersion_; }
    const std::string& appFileName() const { return appFileName_; }

private:
    struct Section {
        std::uint16_t address;
        std::size_t offset; // in the image
        int pFirst, pMore;  // progress positions
    };

    void start(int op);
    void runStep();
    bool running(int op);
    void end();
    void readProjectInformation();
    std::string brand() const;
    std::string setupQuestion() const;
    bool readAppVersion();
    int readTimeout(int ms) const { return readTimeoutLimit_ >= 0 ? std::min(ms, readTimeoutLimit_) : ms; }

    // Requests.
    // readTimeoutMs 0: the command's own read time-out.
    void sendFrame(std::uint8_t command, std::uint16_t address, std::uint32_t blockSize, std::uint16_t index,
                   std::uint16_t count, CBytes payload = {}, int readTimeoutMs = 0);
    void requestUnitInfo() { sendFrame(0x01, 0, 0, 0, 0); }
    void requestHeader(std::uint16_t address, bool plain);
    void requestReadBlock(std::uint16_t address);
    void openSection(const Section& s);
    void writeBlock(const Section& s);
    void bootProbe();
    bool sendBootChunk();
    bool sendStartAppUpdate();
    bool sendAppBlock();

    // Checks; each ends the operation on failure.
    ReplyCheck replyCheck(std::uint8_t command);
    bool unitCheck();
    bool genericCheck(std::uint8_t command);
    bool headerCheck(std::uint16_t address, std::size_t room);
    bool readBlockCheck(std::uint16_t address, Bytes section);
    bool echoCheck(std::uint8_t command, std::uint16_t address);
    int bootReplyCheck();

    // Operations.
    void stepGetConfig();
    void stepCompare();
    void stepUnitInfo();
    void stepSend();
    bool stepFirmware();
    void startBootLoader();
    // After a boot chunk: 28 when it was the last, else 27.
    int stepAfterChunk() const { return bootChunkIndex_ == bootChunkCount_ ? 28 : 27; }
    void noResponseCountdown();
    std::vector<Section> sectionsOf(int kind) const;
    std::size_t sectionLength(const Section& s) const;

    EngineTimers& timers_;
    TransferUi& ui_;
    Prompter& prompter_;
    TSerialThread* link_ = nullptr;
    int type_ = 0;
    std::string downloadDir_;
    int readTimeoutLimit_ = -1;

    int operation_ = OpNone;
    int step_ = 0;
    int progressResult_ = 0;
    bool aborted_ = false;
    std::vector<std::uint8_t> image_;
    int compareKind_ = 0;
    std::string appFileName_;
    std::uint16_t appVersion_ = 0;
    UnitInfo unitInfo_;
    BlockCounters c_;
    std::size_t readLength_ = 0; // bytes of the section read so far
    std::vector<std::uint8_t> rxImage_;
    std::vector<std::uint8_t> readBack_ = std::vector<std::uint8_t>(61838); // one section read back by Compare
    std::size_t compareSection_ = 0;
    bool compareEqual_ = true;
    int noResponseCountdown_ = 0;
    std::uint16_t bootChunkIndex_ = 0;
    std::uint16_t bootChunkCount_ = 0;
    std::string title_, caption_, status_;
};

} // namespace sv
