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
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "app/brand.h"
#include "link/frames.h"
#include "link/operation.h"
#include "link/serial_link.h"
#include "link/unit_checks.h"
#include "link/unit_info.h"
#include "model/bytes.h"

namespace sv {

// The receive image of Get Configuration, laid out like an RF base's image.
inline constexpr std::size_t RxImageSize = imageSize(ImageKind::RfBase);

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
    // Every entry point ends here exactly once, after its last message.
    virtual void operationEnded(Operation op, const Outcome& outcome) = 0;

    // What we show beside the system's texts; nothing by default.
    // The unit has stopped answering and is asked again until it answers (true)
    // or the operation ends; false when it answers again.
    virtual void setWaiting(bool /*waiting*/) {}
    // Before a firmware update: "Updating the unit's application from v1.03 to v1.04".
    virtual void showUpdate(const std::string& /*text*/) {}
    // The boot loader or application block about to go (1-based); count 0 when
    // no block phase runs. Set before the status text it goes beside.
    virtual void setBlock(int /*block*/, int /*count*/) {}
    // The port a serial error concerns, set after the system's message.
    virtual void showLinkDetail(const std::string& /*text*/) {}
};

class TransferEngine {
public:
    TransferEngine(EngineTimers& timers, TransferUi& ui, Prompter& prompter);

    void setLink(TSerialThread* link) { link_ = link; }
    TSerialThread* link() const { return link_; }
    void setBrandType(int type) { type_ = type; }
    Brand brand() const { return brandOf(type_); }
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
    // kind: OpSendStandard, OpSendBase or OpSendRemote. The image is copied: the
    // editor may change its own afterwards.
    void SendConfiguration(CBytes image, Operation kind);
    // Reads every section of the image back (the send kind tells which) and compares.
    void CompareConfiguration(CBytes image, Operation kind);
    void FlashNewApp();

    // Inputs.
    void onLinkTimer();
    void onProgressTimer();
    void progressClosed(int result);
    // Watches a newly started link until it reports Ready or Offline.
    void watchLink();
    // How long the unit has been silent in the operation in progress: since it
    // last answered (or took a chunk that wants no answer), or since the start.
    std::chrono::steady_clock::duration silence() const { return std::chrono::steady_clock::now() - lastAnswer_; }

    // State, for the windows and the tests.
    Operation operation() const { return operation_; }
    int step() const { return step_; }
    bool busy() const { return operation_ != OpNone && !aborted_; }
    const UnitInfo& unitInfo() const { return unitInfo_; }
    CBytes rxImage() const { return rxImage_; }
    std::uint16_t appVersion() const { return appVersion_; }
    const std::string& appFileName() const { return appFileName_; }
    // The reply status that ended the last operation without a message (the
    // rules give none for it, such as 0x0001, or 0xFFF4 where the reply was
    // needed); nullopt when no such status ended it.
    std::optional<std::uint16_t> silentStatus() const { return silentStatus_; }

private:
    // The steps of the state machines. Each names what the step does when the
    // link reports the previous exchange finished. Get and Compare walk their
    // section table with two steps a section: Header + 2i and Block + 2i.
    enum class QueryStep : int { Start = 0, RequestUnitInfo = 1, UnitInfoAnswered = 2 };
    enum class ReadStep : int { HeaderAnswered = 3, BlockAnswered = 4 };
    // Sends: after a firmware update the unit information is read again (1);
    // Configure (41) goes on from the reply the firmware steps checked. Then
    // two steps a section: Open + 2i and Write + 2i.
    enum class SendStep : int { UnitInfoAnswered = 1, OpenAnswered = 2, WriteAnswered = 3, Configure = 41 };
    // The firmware steps of every send and of OpFlash.
    enum class FirmwareStep : int {
        RequestUnitInfo = 21,
        CheckApplication = 22,
        ProbeSilentUnit = 23,
        FwDownloadAnswered = 25,
        ProbeAnswered = 26,
        NextBootChunk = 27,
        StartAppUpdate = 28,
        StartAppAnswered = 29,
        AppBlockAnswered = 30,
        LastAppBlockAnswered = 31,
        EndAppAnswered = 42,
    };
    template <typename S>
    void go(S s, std::size_t section = 0)
    {
        step_ = static_cast<int>(s) + 2 * static_cast<int>(section);
    }
    template <typename S>
    bool at(S s) const
    {
        return step_ == static_cast<int>(s);
    }
    // The section of a two-steps-a-section walk, or nullopt when the step is
    // not one of that walk within `count` sections.
    std::optional<std::size_t> sectionOfStep(int first, std::size_t count) const;

    // Records the last error shown, for the outcome of a failed operation.
    struct WatchedPrompter : Prompter {
        explicit WatchedPrompter(Prompter& p) : inner(p) {}
        void message(std::string_view text, std::string_view caption, Icon icon) override
        {
            if (icon == Icon::Error)
                lastError.assign(text);
            inner.message(text, caption, icon);
        }
        Answer ask(std::string_view text, std::string_view caption, Buttons b, Icon icon) override
        {
            return inner.ask(text, caption, b, icon);
        }
        Prompter& inner;
        std::string lastError;
    };

    void start(Operation op);
    void runStep();
    // Abort pressed: drop the exchange, leave the link idle, report the abort.
    void abortOperation();
    bool running(Operation op);
    void end(Outcome outcome = Outcome::completed());
    void report(Operation op, const Outcome& outcome);
    void readProjectInformation();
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
    void openSection(const ImageSection& s);
    void writeBlock(const ImageSection& s);
    void bootProbe();
    // The probe again, but not sooner than one read time-out after the last
    // one: a unit that answers junk at once is not flooded.
    void probeAgain();
    bool sendBootChunk();
    bool sendStartAppUpdate();
    bool sendAppBlock();

    // Checks; each ends the operation on failure.
    ReplyCheck replyCheck(std::uint8_t command);
    // Notes a status the rules give no message for, after a failed check.
    void noteSilentStatus(std::uint8_t command);
    // Ends the operation on a reply whose contents are needed but were not given (0xFFF4).
    bool refuseNotTaken();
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
    void stepFirmware();
    void startBootLoader();
    // After a boot chunk: the last one goes on to the application update.
    void goAfterChunk();
    void noResponseCountdown();
    // After a finished exchange: did the unit answer?
    void noteExchange();
    void setWaiting(bool waiting);
    void linkFailed(const std::string& detail);
    std::string portDetail() const;
    void announceUpdate(bool unitAnswered);
    int bootBlocks() const;
    std::size_t sectionLength(const ImageSection& s) const;

    EngineTimers& timers_;
    TransferUi& ui_;
    WatchedPrompter prompter_;
    TSerialThread* link_ = nullptr;
    int type_ = 0;
    std::string downloadDir_;
    int readTimeoutLimit_ = -1;

    Operation operation_ = OpNone;
    Operation unreported_ = OpNone; // started and not yet reported as ended
    int step_ = 0;
    int progressResult_ = 0;
    bool aborted_ = false;
    std::vector<std::uint8_t> image_;
    Operation compareKind_ = OpNone;
    std::string appFileName_;
    std::uint16_t appVersion_ = 0;
    UnitInfo unitInfo_;
    BlockCounters c_;
    std::size_t readLength_ = 0; // bytes of the section read so far
    std::vector<std::uint8_t> rxImage_;
    std::vector<std::uint8_t> readBack_ = std::vector<std::uint8_t>(largestSectionRoom()); // one section read back
    bool compareEqual_ = true;
    int noResponseCountdown_ = 0;
    std::uint16_t bootChunkIndex_ = 0;
    std::uint16_t bootChunkCount_ = 0;
    int probesLeft_ = 0; // probes of the silent-unit cycle still to send
    std::chrono::steady_clock::time_point nextProbeAt_{};
    bool probeWaiting_ = false; // a probe is due at nextProbeAt_
    std::optional<std::uint16_t> silentStatus_;
    std::string title_, caption_, status_;
    std::chrono::steady_clock::time_point lastAnswer_ = std::chrono::steady_clock::now();
    bool waiting_ = false;   // the window says the unit does not answer
    bool offline_ = false;   // status panel 1 shows "Offline"
    bool updating_ = false;  // the unit's firmware is being replaced
    bool announced_ = false; // the update's versions were shown
};

} // namespace sv
