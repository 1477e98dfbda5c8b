/*
 * Runs unit transfers from the command line. Each command wraps svcfg's prompter in
 * TransferPrompter and builds a CliTransfer, which serves the engine as both its timers and its
 * progress UI. Each command then hands withEngine a lambda that starts one engine operation.
 * withEngine starts the serial link thread and runs the timer loop until the link is watched, then
 * runs the lambda and the loop again until no timer is pending. Ctrl-C and the optional silence
 * time-out both abort the way closing the progress window does. projectImage turns a project file
 * into the bytes and operation that send and compare transmit.
 */
#include "transfer_commands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "commands.h"
#include "common/format.h"
#include "link/transfer_engine.h"
#include "link/unit_info.h"
#include "model/open_project.h"
#include "model/project_file.h"
#include "rf/profibus_bridge.h"
#include "rf/rf_editing.h"
#include "rf/rf_project.h"
#include "platform/com_ports.h"
#include "platform/qt_serial_port.h"

namespace svcfg {

namespace {

// Set from the signal handler and by the silence time-out. run() consumes it with exchange(false),
// so each request aborts at most once.
std::atomic<bool> interrupted{false}; // taken by the timer loop
// withEngine reads this after the loop to tell a user abort from other failures.
std::atomic<bool> ctrlC{false};        // stays set: svcfg ends "Aborted."

// The handler only stores into atomics. It sets both flags: one is a request that run() consumes,
// the other a record that persists.
extern "C" void onInterrupt(int)
{
    interrupted = true;
    ctrlC = true;
}

using Clock = std::chrono::steady_clock;

// Timers as deadlines; the progress "window" is the terminal.
class CliTransfer : public sv::EngineTimers, public sv::TransferUi {
public:
    // The engine receives this object twice, once as its EngineTimers and once as its TransferUi,
    // together with the wrapping prompter.
    explicit CliTransfer(sv::Prompter& prompter) : engine(*this, *this, prompter) {}

    sv::TransferEngine engine;
    std::optional<sv::Outcome> outcome; // how the operation ended
    std::vector<std::uint8_t> received;
    sv::UnitInfo receivedInfo;
    bool progressOpen = false;
    int timeoutSeconds = 0; // of silence; 0: none
    // Set by run() when the silence limit is passed. It stays set, so withEngine can report the
    // time-out instead of a plain failure.
    bool timedOut = false;

    // A missing outcome counts as failure, so success requires that operationEnded was called with
    // an ok outcome.
    bool succeeded() const { return outcome && outcome->ok(); }

    // A value of 0 or less clears the timer, which is how the engine stops it. run() returns once
    // both timers are cleared.
    void setLinkTimer(int ms) override { link_ = deadline(ms); }
    void setProgressTimer(int ms) override { progress_ = deadline(ms); }

    // If an abort arrived before any window existed, the engine is told at once that the window
    // closed, using the same code that run() passes on abort. Otherwise the open window is
    // recorded, and a later abort closes it.
    void openProgress(const std::string& title, const std::string& caption, const std::string& status) override
    {
        std::cout << title << ": " << caption << '\n' << "[  0%] " << status << std::endl;
        // Ctrl-C or the time-out before there was a window to close.
        if (ctrlC || timedOut)
            engine.progressClosed(2);
        else
            progressOpen = true;
    }
    void setProgress(const std::string& text, int position) override
    {
        char pct[16];
        // The display is clamped to 0..100, so 130 prints "[100%]". The unclamped position is what
        // gets compared with the last line.
        std::snprintf(pct, sizeof pct, "[%3d%%] ", std::clamp(position, 0, 100));
        const std::string block = blocks_ > 0 ? sv::format(" (block %d of %d)", block_, blocks_) : std::string();
        // A line is printed only when the text, position or block suffix changed, so repeated
        // identical updates from the engine print once.
        if (text != lastText_ || position != lastPosition_ || block != lastBlock_)
            std::cout << pct << text << block << std::endl;
        lastText_ = text;
        lastPosition_ = position;
        lastBlock_ = block;
    }
    void setWaiting(bool waiting) override
    {
        // Only the switch into waiting prints a line; the return from waiting prints nothing.
        if (!waiting)
            return;
        // With the progress: a unit that is flashed is silent at first.
        if (timeoutSeconds > 0)
            std::cout << sv::format("The unit does not answer; still asking (for at most %d s, Ctrl-C stops).",
                                    timeoutSeconds)
                      << std::endl;
        else
            std::cout << "The unit does not answer; still asking (Ctrl-C stops)." << std::endl;
    }
    void showUpdate(const std::string& text) override { std::cout << text << std::endl; }
    void setBlock(int block, int count) override
    {
        block_ = block;
        blocks_ = count;
    }
    // Link details go to stderr, so stdout carries only progress, notices and results.
    void showLinkDetail(const std::string& text) override { std::cerr << text << std::endl; }
    void closeProgress() override
    {
        // The progress timer is cleared in every case. progressClosed is sent only for a window
        // still open; run() clears progressOpen on abort, so an abort followed by a close does not
        // report the window closed twice.
        progress_.reset();
        if (progressOpen) {
            progressOpen = false;
            engine.progressClosed(2);
        }
    }
    void setLinkStatus(const std::string&) override {}
    void showUnitInformation(const sv::UnitInfo& info) override
    {
        const sv::UnitInfoTexts t = sv::unitInfoTexts(info);
        static const char* const labels[sv::InfoRowCount] = {"Product", "Application", "Protocol 1",
                                                             "Protocol 2", "Protocol 3", "Protocol 4"};
        // Labels are indexed in the same order as the rows of unitInfoTexts, and rows marked
        // removed are skipped.
        for (std::size_t i = 0; i < sv::InfoRowCount; ++i)
            if (!t.removed[i])
                std::cout << labels[i] << ": " << t.rows[i] << '\n';
        std::cout.flush();
    }
    void handOverConfiguration(sv::CBytes rxImage, const sv::UnitInfo& info) override
    {
        // This copy is what runGet checks and writes after the loop ends.
        received.assign(rxImage.begin(), rxImage.end());
        receivedInfo = info;
    }
    void operationEnded(sv::Operation, const sv::Outcome& o) override { outcome = o; }

    // The link thread has stored a result: the link timer runs at once.
    void linkSettled()
    {
        {
            std::lock_guard lock(wakeMutex_);
            ++settled_;
        }
        wake_.notify_one();
    }

    // Runs the timers until nothing is pending; Ctrl-C aborts like the Abort button.
    // The link timer ticks every 10 ms while it runs, and also at once when the
    // link settles an exchange, so a reply is acted on when it is complete.
    void run()
    {
        // The loop ends only when the engine has cleared both timers.
        while (link_ || progress_) {
            // The silence limit applies only while the engine is busy, and it fires once. It
            // raises the same request as Ctrl-C but leaves ctrlC unset.
            if (timeoutSeconds > 0 && !timedOut && engine.busy() &&
                engine.silence() >= std::chrono::seconds(timeoutSeconds)) {
                timedOut = true; // aborted as by Ctrl-C
                interrupted = true;
            }
            // The request is consumed even when no window is open. An abort that comes before
            // openProgress is then caught there through ctrlC or timedOut.
            if (interrupted.exchange(false) && progressOpen) {
                progressOpen = false;
                engine.progressClosed(2);
            }
            const auto now = Clock::now();
            // The progress timer is one-shot. It is cleared before the call, so the engine may
            // re-arm it from inside onProgressTimer.
            if (progress_ && *progress_ <= now) {
                progress_.reset();
                engine.onProgressTimer();
            }
            std::uint64_t settled = 0;
            {
                std::lock_guard lock(wakeMutex_);
                settled = settled_;
            }
            // The link timer runs at its deadline or as soon as an unhandled result exists. It is
            // re-armed before the call, so the engine can stop it from inside onLinkTimer. The
            // continue skips the wait, so a further result is handled at once.
            if (link_ && (*link_ <= now || settled != seen_)) {
                seen_ = settled;
                link_ = deadline(10); // a periodic timer until the engine stops it
                engine.onLinkTimer();
                continue;
            }
            // Until the next tick (Ctrl-C is looked at on every one) or the link settles.
            auto until = now + std::chrono::milliseconds(10);
            if (link_)
                until = std::min(until, *link_);
            if (progress_)
                until = std::min(until, *progress_);
            std::unique_lock lock(wakeMutex_);
            // The predicate ends the wait early only for a new settled result while the link timer
            // runs. A spurious wakeup re-checks it and goes back to waiting.
            wake_.wait_until(lock, until, [this] { return link_ && settled_ != seen_; });
        }
    }

private:
    static std::optional<Clock::time_point> deadline(int ms)
    {
        if (ms <= 0)
            return std::nullopt;
        return Clock::now() + std::chrono::milliseconds(ms);
    }
    std::optional<Clock::time_point> link_, progress_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::uint64_t settled_ = 0; // results the link stored, under wakeMutex_
    std::uint64_t seen_ = 0;    // of those, the ones the link timer has run for
    std::string lastText_, lastBlock_;
    // The -1 start lets the first update always print, since no position equals it.
    int lastPosition_ = -1;
    // Set by setBlock; a count of 0 leaves the progress line without a block suffix.
    int block_ = 0, blocks_ = 0;
};

// The engine's notices (information icon: an operation's closing words) belong
// with the progress on stdout; errors and questions go to svcfg's prompter.
class TransferPrompter : public sv::Prompter {
public:
    explicit TransferPrompter(sv::Prompter& inner) : inner_(inner) {}
    void message(std::string_view text, std::string_view caption, sv::Icon icon) override
    {
        // On stdout the caption is dropped and only the text is printed.
        if (icon == sv::Icon::Information)
            std::cout << text << std::endl;
        else
            inner_.message(text, caption, icon);
    }
    sv::Answer ask(std::string_view text, std::string_view caption, sv::Buttons b, sv::Icon icon) override
    {
        return inner_.ask(text, caption, b, icon);
    }

private:
    sv::Prompter& inner_;
};

std::string devicePath(const std::string& port)
{
    // Exactly "COM1" to "COM8" map to platform device indexes 0 to 7, so "COM3" becomes
    // comDevice(2). Anything else, such as "COM10" or a device path, is opened as given.
    if (port.size() == 4 && port.rfind("COM", 0) == 0 && port[3] >= '1' && port[3] <= '8')
        return sv::platform::comDevice(port[3] - '1').toStdString();
    return port;
}

// An empty option falls back to the relative folder "Download".
std::string downloadDir(const LinkOptions& opts) { return opts.downloadDir.empty() ? "Download" : opts.downloadDir; }

// Ctrl-C: the operation is aborted and the link has stopped.
int interruptedExit()
{
    std::cerr << "Aborted." << std::endl;
    return ExitInterrupted;
}

// Starts the link, waits until it is ready, runs `begin`, then the timers.
// ExitOk when the operation that `begin` started completed.
template <typename Begin>
int withEngine(const LinkOptions& opts, CliTransfer& t, sv::Prompter& prompter, Begin begin)
{
    // The handler is installed for each run and remains installed after withEngine returns.
    std::signal(SIGINT, onInterrupt);
    t.timeoutSeconds = opts.timeoutSeconds;
    // The link thread opens the Qt serial port for the mapped device. setOnSettled wires its
    // results to linkSettled, which wakes run().
    sv::TSerialThread link(sv::platform::makeQtSerialPort, devicePath(opts.port));
    link.setOnSettled([&t] { t.linkSettled(); });
    link.start();
    t.engine.setLink(&link);
    t.engine.setBrandType(opts.type);
    t.engine.setDownloadDir(downloadDir(opts));
    t.engine.watchLink();
    // This first loop lasts until the engine, after watchLink, stops its timers. Only then is the
    // link's state known and begin may start an operation.
    t.run();
    if (ctrlC) {
        link.stop();
        return interruptedExit();
    }
    // A port that failed to open ends the run before any operation starts.
    if (link.state() == sv::Link::PortFailed)
        return ExitFailed; // "Serial Initialization Error!" was shown
    begin();
    t.run();
    link.stop();
    // A Ctrl-C that comes after the operation succeeded still returns ExitOk, because the abort
    // path is taken only when the outcome is not ok.
    if (ctrlC && !t.succeeded())
        return interruptedExit();
    if (t.timedOut && !t.succeeded()) {
        sv::errorMessage(prompter, sv::format("No response from the unit within %d s.", opts.timeoutSeconds));
        return ExitFailed;
    }
    // A failed outcome without a message gets the unit's status word if the engine holds one, so
    // the failure is not reported silently.
    if (t.outcome && t.outcome->kind == sv::Outcome::Kind::Failed && t.outcome->message.empty())
        if (const auto status = t.engine.silentStatus())
            sv::errorMessage(prompter, sv::format("Unit reported status 0x%04X.", unsigned{*status}));
    return t.succeeded() ? ExitOk : ExitFailed;
}

} // namespace

int runInfo(const LinkOptions& opts, sv::Prompter& prompter)
{
    TransferPrompter p(prompter);
    CliTransfer t(p);
    return withEngine(opts, t, prompter, [&] { t.engine.GetUnitInformation(); });
}

std::optional<ProjectImage> projectImage(const std::filesystem::path& file, std::optional<int> remote,
                                         sv::Prompter& prompter)
{
    const auto opened = openProject(file, prompter);
    if (!opened)
        return std::nullopt;
    const std::vector<std::uint8_t>* bytes = &opened->bytes;
    const sv::ProjectHeader* header = &opened->header;
    ProjectImage out;
    // With --remote, a standard project does not take this branch and goes on to the kind checks
    // below.
    if (sv::isStandardKind(header->kind) && !remote) {
        auto p = sv::OpenStandardProject(*bytes, *header, prompter);
        if (!p) {
            sv::errorMessage(prompter, p.error(), file.string());
            return std::nullopt;
        }
        // The image is built from the configuration first. Only the first imageLength() bytes of
        // the buffer are sent.
        p->config.BuildImage();
        out.image.assign(p->config.image.begin(),
                         p->config.image.begin() + static_cast<std::ptrdiff_t>(p->config.imageLength()));
        out.operation = sv::OpSendStandard;
        // emptyMap lets runSend print a note. Sending still goes ahead.
        out.emptyMap = p->config.entryCount() == 0;
        return out;
    }
    if (header->kind == sv::ProjectKind::ProfibusBridge) {
        auto bridge = sv::LoadBridgeProject(*bytes, *header);
        if (!bridge) {
            sv::errorMessage(prompter, bridge.error(), file.string());
            return std::nullopt;
        }
        sv::warnUnreadDevices(prompter, bridge->unreadDevices);
        const sv::BridgeSettings settings = bridge->show();
        // The bridge's remote is the unit with radio address 2.
        if (remote && *remote != TheRemote && *remote != sv::BridgeRemoteAddress) {
            sv::errorMessage(prompter, sv::format("No remote with radio address %d in this project", *remote));
            return std::nullopt;
        }
        // The second argument tells prepareSend whether a remote was requested. A refusal is shown
        // as information and ends the command as a failure.
        const auto send = bridge->prepareSend(settings, remote.has_value());
        if (send.refusal) {
            prompter.message(send.refusal->text, send.refusal->caption, sv::Icon::Information);
            return std::nullopt;
        }
        out.image.assign(send.image.begin(), send.image.end());
        out.operation = send.operation;
        return out;
    }
    if (header->kind != sv::ProjectKind::RfNetwork) {
        sv::errorMessage(prompter, remote ? "--remote is for RF network and Profibus bridge projects"
                                          : "Only standard, RF network and Profibus bridge projects can be sent");
        return std::nullopt;
    }
    // TheRemote is accepted for bridges, but an RF network needs an explicit radio address to pick
    // the unit.
    if (remote == TheRemote) {
        sv::errorMessage(prompter, "--remote needs the radio address of the remote in an RF network");
        return std::nullopt;
    }
    auto p = sv::LoadRfProject(*bytes, *header);
    if (!p) {
        sv::errorMessage(prompter, p.error(), file.string());
        return std::nullopt;
    }
    sv::warnUnreadDevices(prompter, p->unreadDevices);
    sv::RfEditor editor;
    editor.takeOpened(std::move(p->network));
    // Unit 0 is what is sent when no --remote is given, and only for that unit is emptyMap
    // reported.
    std::size_t unit = 0;
    if (remote) {
        // An address outside 0..255 counts as not found and is not narrowed; otherwise 258 would
        // wrongly select address 2.
        const auto found = remote >= 0 && remote <= 255
                               ? editor.remoteWithAddress(static_cast<std::uint8_t>(*remote))
                               : std::nullopt;
        if (!found) {
            sv::errorMessage(prompter, sv::format("No remote with radio address %d in this project", *remote));
            return std::nullopt;
        }
        unit = *found;
    }
    const auto send = editor.prepareSend(unit);
    out.image.assign(send->image.begin(), send->image.end());
    out.operation = send->operation;
    out.emptyMap = unit == 0 && editor.network.entryCount() == 0;
    return out;
}

std::optional<int> parseRadioAddress(const std::string& text)
{
    // Only one to three digits are accepted, so stoi cannot throw and signs or spaces are refused.
    // "007" gives 7, and "256" gives nullopt.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::stoi(text);
    return v <= 255 ? std::optional<int>(v) : std::nullopt;
}

int runSend(const std::filesystem::path& project, std::optional<int> remote, const LinkOptions& opts,
            sv::Prompter& prompter)
{
    const auto p = projectImage(project, remote, prompter);
    if (!p)
        return ExitFailed;
    if (p->emptyMap)
        std::cerr << "Note: the data map of this project has no entries.\n";
    TransferPrompter tp(prompter);
    CliTransfer t(tp);
    return withEngine(opts, t, prompter, [&] { t.engine.SendConfiguration(p->image, p->operation); });
}

int runCompare(const std::filesystem::path& project, std::optional<int> remote, const LinkOptions& opts,
               sv::Prompter& prompter)
{
    const auto p = projectImage(project, remote, prompter);
    if (!p)
        return ExitFailed;
    TransferPrompter tp(prompter);
    CliTransfer t(tp);
    return withEngine(opts, t, prompter, [&] { t.engine.CompareConfiguration(p->image, p->operation); });
}

int runGet(const std::filesystem::path& out, bool raw, const LinkOptions& opts, sv::Prompter& prompter)
{
    TransferPrompter tp(prompter);
    CliTransfer t(tp);
    // withEngine's code is passed through unchanged, so an interrupted get still ends with
    // ExitInterrupted.
    if (const int rc = withEngine(opts, t, prompter, [&] { t.engine.GetConfiguration(); }); rc != ExitOk)
        return rc;
    // Only an image of exactly RxImageSize bytes goes on to be written.
    if (t.received.size() != sv::RxImageSize)
        return ExitFailed;
    std::vector<std::uint8_t> bytes;
    if (raw) {
        bytes = t.received;
    } else {
        // As the editor takes it: a base's whole network, or a remote with a base derived from it.
        sv::RfEditor editor;
        const sv::CBytes rx(t.received);
        // The role the unit reported picks the conversion. A remote's upload is rebuilt from the
        // first two RF sections, each taken at its offset and room.
        const bool ok = t.receivedInfo.unitRole() == sv::UnitRoleBase
                            ? editor.NewUpload(rx)
                            : editor.NewRemoteUpload(rx.subspan(sv::RfSections[0].offset, sv::RfSections[0].room),
                                                     rx.subspan(sv::RfSections[1].offset, sv::RfSections[1].room));
        if (!ok) {
            sv::errorMessage(prompter, "Invalid Project File!");
            return ExitFailed;
        }
        // Without --raw, the file written is a serialized RF project rather than the received
        // image.
        bytes = sv::SerializeRfProject(editor.network);
    }
    // Written like a project file: an existing file is replaced only when all was written.
    const sv::WriteFailure f = sv::writeFileReplacing(out, bytes);
    sv::reportWriteFailure(f, prompter);
    return f == sv::WriteFailure::None ? ExitOk : ExitFailed;
}

int runFlash(const std::filesystem::path& app, const LinkOptions& opts, sv::Prompter& prompter)
{
    TransferPrompter tp(prompter);
    CliTransfer t(tp);
    // Without a given file, the standard application file is looked for in the download folder.
    const std::filesystem::path file = app.empty() ? std::filesystem::path(downloadDir(opts)) / sv::StandardAppFile : app;
    const int rc = withEngine(opts, t, prompter, [&] {
        // Absolute, so that the engine does not look for it in the download folder.
        t.engine.setAppFileName(std::filesystem::absolute(file).string());
        t.engine.FlashNewApp();
    });
    // The confirmation is printed only when withEngine returned ExitOk.
    if (rc == ExitOk)
        std::cout << "Firmware updated." << std::endl;
    return rc;
}

} // namespace svcfg
