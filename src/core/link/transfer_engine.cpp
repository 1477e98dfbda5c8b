/*
 * Runs each unit transfer (get configuration, verify, unit information, send configuration,
 * application flash) as a step machine that makes one exchange with the link thread per step. An
 * entry point asks the setup question, then start() resets the engine and sets the link to
 * StartOperation. From then on each link timer tick reads LinkState; once an exchange is finished,
 * runStep() checks the reply and issues the next request through sendFrame, bootProbe or
 * sendBootChunk, which fill the link's buffers and modes before request(). step_ records which
 * reply is awaited, and any failed check clears operation_ so that running() closes the progress
 * and reports the failure. Sends and the flash first pass through the firmware steps, which may
 * load the boot loader and a new application before any configuration is written.
 */
#include "link/transfer_engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>

#include "common/format.h"
#include "link/frames.h"
#include "link/unit_checks.h"
#include "link/unit_info.h"

namespace sv {

namespace {

// Payload size of one configuration or application block; openSection, writeBlock and the
// application update all split their data by it.
constexpr std::uint32_t SendBlockSize = 8192;
// Block size carried by a plain section header request, in place of the counters left by the
// section before.
constexpr std::uint32_t PlainHeaderBlockSize = 4096;
// One boot loader chunk is exactly Link::BufferSize, so sendBootChunk can read a whole chunk
// straight into the link's transmit buffer.
constexpr std::size_t BootChunkSize = 0x8000;
// Bytes in front of the application image in its file: two version bytes, read by readAppVersion,
// then the descriptor sent with CmdStartAppUpdate.
constexpr std::size_t AppHeaderSize = 26;
// Line time of one boot loader chunk at 115200 baud (10 bits a byte), rounded up.
constexpr int BootChunkLineMs = static_cast<int>((BootChunkSize * 10 * 1000 + 115199) / 115200);

// Texts the progress window opens with; runStep copies them at step 0 and onProgressTimer shows
// them.
struct OpTexts {
    const char* title;
    const char* caption;
    const char* status;
};

// An operation not listed gets the title "Transfer" and an empty caption and status.
OpTexts textsOf(Operation op)
{
    switch (op) {
    case OpGetConfig: return {"Get Configuration", "Getting Configuration", "Starting Receive..."};
    case OpCompare: return {"Verify Project", "Verifying Project", "Starting Verify..."};
    case OpUnitInfo: return {"Check Application", "Checking Application", "Starting Check..."};
    case OpFlash: return {"Flash RF Unit", "Flashing RF Unit", "Starting Flash..."};
    case OpSendStandard: return {"Send Configuration", "Sending Configuration", "Starting Transfer..."};
    case OpSendBase: return {"Send Configuration", "Sending Base Configuration", "Starting Transfer..."};
    case OpSendRemote: return {"Download Project", "Sending Remote Configuration", "Starting Transfer..."};
    default: return {"Transfer", "", ""};
    }
}

// Progress positions of a send, a pair for each section of its image: when the
// open was answered, and while more blocks follow.
struct SendProgress {
    int first, more;
};
// Example: a standard send shows 65 once section 0's open is answered and 72 while more of its
// blocks follow. Each array has one entry per section of its image kind, and stepSend indexes it
// by section number.
constexpr std::array<SendProgress, StandardSections.size()> StandardSendProgress{{{65, 72}, {79, 86}, {93, 93}}};
constexpr std::array<SendProgress, RfSections.size()> BaseSendProgress{{{65, 70}, {75, 80}, {85, 90}, {95, 95}}};
constexpr std::array<SendProgress, RfRemoteSectionCount> RemoteSendProgress{{{62, 70}, {80, 90}}};

// Only the three sends have a table; any other operation gets an empty span.
std::span<const SendProgress> sendProgress(Operation op)
{
    switch (op) {
    case OpSendStandard: return StandardSendProgress;
    case OpSendBase: return BaseSendProgress;
    case OpSendRemote: return RemoteSendProgress;
    default: return {};
    }
}

// How Get Configuration reads each RF section: the position when its header
// was answered and while more blocks follow, and whether the header request is
// the plain one or carries the counters of the section before.
struct GetProgress {
    int header, more;
    bool plainHeader;
};
// Only the first two sections use the plain header request; the third and fourth pass on the
// counters that c_ holds after the section before.
constexpr std::array<GetProgress, RfSections.size()> GetConfigProgress{
    {{30, 35, true}, {40, 45, true}, {50, 55, false}, {75, 80, false}}};

// Empty when imageKindOf gives no kind, which stepCompare treats as a failure.
std::span<const ImageSection> sectionsOf(Operation op)
{
    if (const auto kind = imageKindOf(op))
        return imageSections(*kind);
    return {};
}

} // namespace

// rxImage_ starts as RxImageSize zero bytes; Get Configuration zeroes it again before each read.
TransferEngine::TransferEngine(EngineTimers& timers, TransferUi& ui, Prompter& prompter)
    : timers_(timers), ui_(ui), prompter_(prompter), rxImage_(RxImageSize, 0)
{
}

std::string TransferEngine::setupQuestion() const
{
    const std::string b(brandWord(brand()));
    return "Connect the Configuration Cable from the PC to the RS232 of the \n" + b + ", and put switch 1 of the " + b +
           " in the ON position.\nPress Ok when ready.";
}

// --- entry points ----------------------------------------------------------------

void TransferEngine::GetConfiguration()
{
    // Ok starts the read; any other answer reports the operation aborted without touching the
    // link.
    if (prompter_.ask(setupQuestion(), "Setup Upload", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(OpGetConfig);
    else
        report(OpGetConfig, Outcome::aborted());
}

void TransferEngine::GetUnitInformation()
{
    if (prompter_.ask(setupQuestion(), "Setup Check App", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(OpUnitInfo);
    else
        report(OpUnitInfo, Outcome::aborted());
}

// The first two bytes of the application file become appVersion_. Each failure shows its message
// first, so callers can report prompter_.lastError; an empty appFileName_ counts as a missing
// file.
bool TransferEngine::readAppVersion()
{
    const std::filesystem::path file = std::filesystem::path(downloadDir_) / appFileName_;
    std::error_code ec;
    if (appFileName_.empty() || !std::filesystem::is_regular_file(file, ec)) {
        errorMessage(prompter_, "Application File Not Found");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errorMessage(prompter_, "Unable to open application file");
        return false;
    }
    std::uint8_t v[2] = {};
    // A file shorter than two bytes leaves gcount below 2 and is refused.
    in.read(reinterpret_cast<char*>(v), 2);
    if (in.gcount() < 2) {
        errorMessage(prompter_, "Invalid Application File!");
        return false;
    }
    appVersion_ = le16(v, 0);
    return true;
}

void TransferEngine::SendConfiguration(CBytes image, Operation kind)
{
    // A kind that is not a send fails at once with an empty message and no question.
    if (!isSendOperation(kind)) {
        report(kind, Outcome::failed({}));
        return;
    }
    // The standard send uses StandardAppFile; the base and remote sends share RfAppFile.
    appFileName_ = kind == OpSendStandard ? StandardAppFile : RfAppFile;
    if (!readAppVersion()) {
        report(kind, Outcome::failed(prompter_.lastError));
        return;
    }
    // The image is copied into image_ before the question, so the caller's span need not outlive
    // the operation.
    image_.assign(image.begin(), image.end());
    if (prompter_.ask(setupQuestion(), "Setup Transfer", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(kind);
    else
        report(kind, Outcome::aborted());
}

void TransferEngine::CompareConfiguration(CBytes image, Operation kind)
{
    image_.assign(image.begin(), image.end());
    // compareKind_ keeps the kind whose sections stepCompare reads back, because operation_ itself
    // becomes OpCompare.
    compareKind_ = kind;
    if (prompter_.ask(setupQuestion(), "Setup Verify", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(OpCompare);
    else
        report(OpCompare, Outcome::aborted());
}

void TransferEngine::FlashNewApp()
{
    // The flash asks no setup question; it starts as soon as the version of the file named by
    // appFileName_ is read.
    if (!readAppVersion()) {
        report(OpFlash, Outcome::failed(prompter_.lastError));
        return;
    }
    start(OpFlash);
}

// Clears unreported_ when it names this operation, so the guarded report calls on the timer and
// step paths do not report it a second time.
void TransferEngine::report(Operation op, const Outcome& outcome)
{
    if (unreported_ == op)
        unreported_ = OpNone;
    ui_.operationEnded(op, outcome);
}

void TransferEngine::start(Operation op)
{
    // A progress result of 2 left over from the last operation would otherwise abort this one on
    // its first tick.
    progressResult_ = 0;
    aborted_ = false;
    operation_ = op;
    unreported_ = op;
    prompter_.lastError.clear();
    silentStatus_.reset();
    probeWaiting_ = false;
    step_ = 0;
    lastAnswer_ = std::chrono::steady_clock::now();
    waiting_ = false;
    updating_ = false;
    announced_ = false;
    // StartOperation lets the next link timer tick call runStep without an exchange; at step 0
    // that picks the operation's first step.
    if (link_)
        link_->setState(Link::StartOperation);
    timers_.setLinkTimer(10);
}

// Restarts the 10 ms poll of LinkState without changing the step.
void TransferEngine::watchLink() { timers_.setLinkTimer(10); }

// --- timers ------------------------------------------------------------------------

void TransferEngine::onLinkTimer()
{
    // Without a link there is nothing to poll, so the timer stops.
    if (!link_) {
        timers_.setLinkTimer(0);
        return;
    }
    switch (link_->state()) {
    case Link::Requested:
        // A progress result of 2 aborts even while an exchange is in flight; a repeat count above
        // zero means the link thread sent the request again, so the UI shows the unit as silent.
        if (progressResult_ == 2)
            abortOperation();
        else if (link_->repeats() > 0 && operation_ != OpNone && !aborted_)
            setWaiting(true); // the link asks again: the unit is silent
        break;
    // Both states run the next step; only Finished has a reply to note, which is why the state is
    // read again before noteExchange.
    case Link::Finished:
    case Link::StartOperation:
        timers_.setLinkTimer(0);
        if (link_->state() == Link::Finished)
            noteExchange();
        runStep();
        break;
    case Link::Idle:
        timers_.setLinkTimer(0);
        // Idle after the port opened or after a cancel: the status shows Ready again.
        offline_ = false;
        ui_.setLinkStatus("Ready");
        break;
    case Link::SerialError:
    case Link::TooLarge: {
        timers_.setLinkTimer(0);
        // Both errors end the operation the same way; only the text differs.
        const char* text = link_->state() == Link::SerialError ? "Serial Error! Unexpected Error In Serial Data!"
                                                                 : "Serial Error! Receive Data Size Exceeds Input Buffer!";
        // The message box runs events: the editor may stop the link meanwhile.
        const std::string detail = portDetail();
        errorMessage(prompter_, text);
        linkFailed(detail);
        // link_ is tested again because the message box may have removed the link meanwhile.
        if (link_)
            link_->setState(Link::Idle);
        ui_.closeProgress();
        // Reported only when no other path has reported this operation already.
        if (unreported_ != OpNone)
            report(unreported_, Outcome::failed(text));
        break;
    }
    case Link::PortFailed: {
        timers_.setLinkTimer(0);
        // The port failed to open: the status goes Offline before the message, and the operation
        // fails with the initialization error.
        ui_.setLinkStatus("Offline");
        offline_ = true;
        const std::string detail = portDetail(); // before the box, as above
        errorMessage(prompter_, "Serial Initialization Error!");
        linkFailed(detail);
        ui_.closeProgress();
        if (unreported_ != OpNone)
            report(unreported_, Outcome::failed("Serial Initialization Error!"));
        break;
    }
    default: break;
    }
}

// Setting Idle cancels the link thread's exchange, which then stores no result; aborted_ keeps
// runStep and running() from going on.
void TransferEngine::abortOperation()
{
    // Drop the exchange; the link is idle again.
    timers_.setLinkTimer(0);
    progressResult_ = 0;
    aborted_ = true;
    probeWaiting_ = false;
    link_->setState(Link::Idle);
    if (updating_) {
        // The unit has left its application: it starts in the boot loader until
        // an update completes, and every send begins with one.
        updating_ = false;
        prompter_.message("The firmware update was aborted. The unit may now wait in its boot loader; "
                          "the next send will finish the update.",
                          "Warning", Icon::Warning);
    }
    if (unreported_ != OpNone)
        report(unreported_, Outcome::aborted());
}

// lastAnswer_ marks the last time the unit answered or a no-reply write went out; a request that
// drew no reply shows the waiting state instead, unless the operation has ended or was aborted.
void TransferEngine::noteExchange()
{
    // A chunk that wants no reply was taken by the line: progress too.
    if (!link_->NoResponse || link_->ReadMode == 2) {
        lastAnswer_ = std::chrono::steady_clock::now();
        setWaiting(false);
    } else if (operation_ != OpNone && !aborted_) {
        setWaiting(true);
    }
    // A port that opened again after being offline clears the Offline status.
    if (offline_ && link_->portOpen()) {
        offline_ = false;
        ui_.setLinkStatus("Ready");
    }
}

void TransferEngine::setWaiting(bool waiting)
{
    // Only changes reach the UI, so repeated calls with the same value do nothing.
    if (waiting == waiting_)
        return;
    waiting_ = waiting;
    ui_.setWaiting(waiting);
}

void TransferEngine::linkFailed(const std::string& detail)
{
    // Offline is shown once, and only while the port is closed; the detail line is shown every
    // time.
    if (link_ && !link_->portOpen() && !offline_) {
        offline_ = true;
        ui_.setLinkStatus("Offline");
    }
    ui_.showLinkDetail(detail);
}

std::string TransferEngine::portDetail() const
{
    // Builds "Port D went away: why" for device D; the system's reason is added only while the
    // port is closed.
    std::string d = "Port " + link_->device();
    if (link_->portLost())
        d += " went away";
    if (const std::string why = link_->portError(); !why.empty() && !link_->portOpen())
        d += ": " + why;
    return d;
}

void TransferEngine::onProgressTimer()
{
    // One-shot: it stops itself, then opens the progress window that runStep arms 10 ms after
    // choosing the first step.
    timers_.setProgressTimer(0);
    ui_.openProgress(title_, caption_, status_);
}

// The progress window's close result; 2 is read as Abort by onLinkTimer and runStep.
void TransferEngine::progressClosed(int result) { progressResult_ = result; }

// --- steps -------------------------------------------------------------------------

bool TransferEngine::running(Operation op)
{
    // True while op is still the running operation. A failed check clears operation_; this then
    // closes the progress and reports op failed with the last error message, if nothing reported
    // it yet.
    if (operation_ == op && !aborted_)
        return true;
    ui_.closeProgress();
    // A check cleared the operation after its message.
    if (unreported_ == op)
        report(op, Outcome::failed(prompter_.lastError));
    return false;
}

void TransferEngine::end(Outcome outcome)
{
    // operation_ is cleared before the progress closes, so no later step runs; the outcome is
    // reported only if nothing reported op first.
    const Operation op = operation_;
    operation_ = OpNone;
    ui_.closeProgress();
    if (op != OpNone && unreported_ == op)
        report(op, outcome);
}

std::optional<std::size_t> TransferEngine::sectionOfStep(int first, std::size_t count) const
{
    // Steps of one kind lie two apart, one per section: with first = 20, step_ 24 gives section 2,
    // step_ 25 gives none, and a section at or past count gives none.
    if (step_ < first || (step_ - first) % 2 != 0)
        return std::nullopt;
    const auto i = static_cast<std::size_t>(step_ - first) / 2;
    return i < count ? std::optional<std::size_t>(i) : std::nullopt;
}

void TransferEngine::runStep()
{
    // An ended or aborted operation takes no further step, even when a late Finished state
    // arrives.
    if (operation_ == OpNone || aborted_)
        return;
    if (probeWaiting_) {
        // No exchange is outstanding while the probe waits, so Abort is seen here.
        if (progressResult_ == 2)
            abortOperation();
        else
            probeAgain();
        return;
    }
    // Step 0 makes no request: it picks the first step, sets noResponseCountdown_ to 10 and arms
    // both timers; the next tick, still in StartOperation, runs that step.
    if (step_ == 0) {
        const OpTexts t = textsOf(operation_);
        title_ = t.title;
        caption_ = t.caption;
        status_ = t.status;
        // Sends and the flash go through the firmware steps first; the queries start with their
        // own unit information request.
        if (isSendOperation(operation_) || operation_ == OpFlash)
            go(FirmwareStep::RequestUnitInfo);
        else
            go(QueryStep::RequestUnitInfo);
        noResponseCountdown_ = 10;
        timers_.setProgressTimer(10);
        timers_.setLinkTimer(10);
        return;
    }
    // Every step numbered from FirmwareStep::RequestUnitInfo upward belongs to stepFirmware,
    // except SendStep::Configure, which stepSend handles once the application was found up to
    // date.
    if (step_ >= static_cast<int>(FirmwareStep::RequestUnitInfo) && !at(SendStep::Configure)) {
        stepFirmware();
        return;
    }
    switch (operation_) {
    case OpGetConfig: stepGetConfig(); break;
    case OpCompare: stepCompare(); break;
    case OpUnitInfo: stepUnitInfo(); break;
    case OpSendStandard:
    case OpSendBase:
    case OpSendRemote: stepSend(); break;
    // An operation without a step function fails with an empty message.
    default: end(Outcome::failed({})); break;
    }
}

// --- requests ----------------------------------------------------------------------

void TransferEngine::sendFrame(std::uint8_t command, std::uint16_t address, std::uint32_t blockSize,
                               std::uint16_t index, std::uint16_t count, CBytes payload, int readTimeoutMs)
{
    FrameFields f;
    f.command = command;
    f.address = address;
    f.blockSize = blockSize;
    f.blockIndex = index;
    f.blockCount = count;
    const std::vector<std::uint8_t> frame = BuildFrame(f, payload);
    // The built frame is copied to the front of TxBuffer; WriteMode 0 sends it as a frame and
    // ReadMode 0 waits for a framed reply.
    std::copy(frame.begin(), frame.end(), link_->TxBuffer.begin());
    // A positive readTimeoutMs replaces the command's own read time; either passes through
    // readTimeout().
    link_->ReadTimeout = readTimeout(readTimeoutMs > 0 ? readTimeoutMs : commandReadTimeout(command));
    link_->WriteMode = 0;
    link_->ReadMode = 0;
    // request() comes last, after every field the link thread reads has been set.
    link_->request();
    timers_.setLinkTimer(10);
}

void TransferEngine::requestHeader(std::uint16_t address, bool plain)
{
    // The plain request asks with block size 4096 and zero counters; the other passes on c_ as the
    // section before left it.
    if (plain)
        sendFrame(CmdGetSectionHeader, address, PlainHeaderBlockSize, 0, 0);
    else
        sendFrame(CmdGetSectionHeader, address, c_.blockSize, c_.blockIndex, c_.blockCount);
}

void TransferEngine::requestReadBlock(std::uint16_t address)
{
    sendFrame(CmdReadBlock, address, c_.blockSize, c_.blockIndex, c_.blockCount);
}

std::size_t TransferEngine::sectionLength(const ImageSection& s) const { return sentSection(image_, s).size(); }

// Example: a 20000-byte section gives 20000 / 8192 + 1 = 3 blocks, and an empty section still gets
// one. c_ restarts at block 0 for the write steps.
void TransferEngine::openSection(const ImageSection& s)
{
    const std::size_t n = sectionLength(s);
    c_.blockCount = static_cast<std::uint16_t>(n / SendBlockSize + 1);
    c_.blockIndex = 0;
    c_.blockSize = SendBlockSize;
    sendFrame(CmdOpenSection, s.address, SendBlockSize, 0, c_.blockCount);
}

// Sends block c_.blockIndex: from index × 8192 to the section's end, at most 8192 bytes; at or
// past the end the payload is empty and its start is held at the section's end. The index is not
// moved here; stepSend writes again while it stays below blockCount after the echo check.
void TransferEngine::writeBlock(const ImageSection& s)
{
    const std::size_t n = sectionLength(s);
    const std::size_t from = static_cast<std::size_t>(c_.blockIndex) * SendBlockSize;
    const std::size_t len = from >= n ? 0 : std::min<std::size_t>(SendBlockSize, n - from);
    sendFrame(CmdWriteBlock, s.address, SendBlockSize, c_.blockIndex, c_.blockCount,
              CBytes(image_).subspan(s.offset + std::min(from, n), len));
}

void TransferEngine::bootProbe()
{
    // The probe is four raw bytes (WriteMode 1); the reply is read as exactly two bytes whose
    // first must be 0x47, and bootReplyCheck then checks both.
    const std::uint8_t probe[4] = {'!', 'D', 'L', '\n'};
    std::copy(probe, probe + 4, link_->TxBuffer.begin());
    link_->RawWriteLength = 4;
    link_->WriteMode = 1;
    link_->ReadMode = 1;
    link_->FixedReadLength = 2;
    link_->ExpectedFirstByte = 0x47;
    link_->ReadTimeout = readTimeout(500);
    // One attempt an exchange: the link would repeat a wrong answer at once,
    // so the engine decides when to ask again.
    link_->RetriesLeft = 1;
    // The next probe may go no earlier than one read time after this one, even when an answer
    // comes back at once.
    nextProbeAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(link_->ReadTimeout);
    link_->request();
    timers_.setLinkTimer(10);
}

// Probes again once nextProbeAt_ has passed; before that it sets probeWaiting_ and polls in 1 to
// 10 ms, e.g. 37 ms left waits 10, 3 ms waits 3, 0.2 ms rounds up to 1. While probeWaiting_ is
// set, runStep calls back here on each tick, or aborts.
void TransferEngine::probeAgain()
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextProbeAt_) {
        probeWaiting_ = false;
        bootProbe();
        return;
    }
    probeWaiting_ = true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextProbeAt_ - now).count();
    timers_.setLinkTimer(static_cast<int>(std::clamp<long long>(left, 1, 10)));
}

// The file is opened afresh for each chunk; on any failure the message is shown, the operation
// ended, and false returned.
bool TransferEngine::sendBootChunk()
{
    const std::filesystem::path file = std::filesystem::path(downloadDir_) / BootLoaderFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        errorMessage(prompter_, "BootLoader not found.");
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errorMessage(prompter_, "Unable to open BootLoader");
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file, ec));
    // Both counters at zero mark the first chunk: the count comes from the file size and chunks
    // are numbered from 1. Example: 70000 bytes gives 3 chunks; chunk 3 starts at 65536 and holds
    // 4464 bytes.
    if (bootChunkIndex_ == 0 && bootChunkCount_ == 0) {
        bootChunkCount_ = static_cast<std::uint16_t>((size + BootChunkSize - 1) / BootChunkSize);
        bootChunkIndex_ = 1;
    }
    const std::size_t from = static_cast<std::size_t>(bootChunkIndex_ - 1) * BootChunkSize;
    const std::size_t len = from >= size ? 0 : std::min(BootChunkSize, size - from);
    in.seekg(static_cast<std::streamoff>(from));
    in.read(reinterpret_cast<char*>(link_->TxBuffer.data()), static_cast<std::streamsize>(len));
    // A chunk past the file's end reads nothing and fails like a short read.
    if (len == 0 || static_cast<std::size_t>(in.gcount()) != len) {
        errorMessage(prompter_, "File Read Error!");
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    link_->ReadTimeout = readTimeout(500);
    // ReadMode 2 wants no reply, so the exchange finishes once the bytes are written, and
    // noteExchange counts that as progress.
    link_->ReadMode = 2;
    link_->WriteMode = 2;
    link_->RawWriteLength = static_cast<int>(len);
    link_->request();
    timers_.setLinkTimer(10);
    return true;
}

// Opens the application file for CmdStartAppUpdate and CmdAppBlock; false after the message.
static bool openAppFile(const std::filesystem::path& file, Prompter& prompter, std::ifstream& in, std::size_t& size)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        errorMessage(prompter, "Application File Not Found");
        return false;
    }
    in.open(file, std::ios::binary);
    const auto s = std::filesystem::file_size(file, ec);
    // The size comes from the file system, not the stream; a failure of either gives the same
    // message.
    if (!in || ec) {
        errorMessage(prompter, "Unable to open Application");
        return false;
    }
    size = static_cast<std::size_t>(s);
    return true;
}

// `length` bytes from `offset`; false after "Application File Read Error!" when fewer are there.
static bool readAppBytes(std::ifstream& in, std::size_t offset, std::size_t length, Prompter& prompter,
                         std::vector<std::uint8_t>& bytes)
{
    // bytes is sized and zeroed first, so it holds length bytes even when the read fails.
    bytes.assign(length, 0);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    if (!in || static_cast<std::size_t>(in.gcount()) != length) {
        errorMessage(prompter, "Application File Read Error!");
        return false;
    }
    return true;
}

// Sends the 24 descriptor bytes after the version and the number of 8192-byte blocks to follow;
// e.g. a 50026-byte file holds a 50000-byte image, 7 blocks. The read time is the command's own
// plus BootChunkLineMs, 2845 ms: 32768 bytes of 10 bits at 115200 baud, rounded up.
bool TransferEngine::sendStartAppUpdate()
{
    std::ifstream in;
    std::size_t size = 0;
    std::vector<std::uint8_t> descriptor;
    if (!openAppFile(std::filesystem::path(downloadDir_) / appFileName_, prompter_, in, size) ||
        !readAppBytes(in, 2, AppHeaderSize - 2, prompter_, descriptor)) {
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    if (size < AppHeaderSize) { // it grew after it was measured
        errorMessage(prompter_, "Application File Read Error!");
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    const std::size_t image = size - AppHeaderSize;
    c_.blockCount = static_cast<std::uint16_t>((image + SendBlockSize - 1) / SendBlockSize);
    c_.blockIndex = 0;
    c_.blockSize = SendBlockSize;
    // The boot loader chunks went without replies: a port that buffers may still
    // be sending the last of them, and the unit answers only after it has them.
    // Waiting no longer than usual would send this request again and again, and
    // the late answers would then be taken for the replies to the blocks.
    sendFrame(CmdStartAppUpdate, 0, SendBlockSize, 0, c_.blockCount, descriptor,
              commandReadTimeout(CmdStartAppUpdate) + BootChunkLineMs);
    return true;
}

// Reads block c_.blockIndex from offset 26 + index × 8192; e.g. with a 50026-byte file block 6
// starts at 49178 and holds the last 848 bytes. A start past the file's end asks for a whole
// block, which readAppBytes refuses.
bool TransferEngine::sendAppBlock()
{
    std::ifstream in;
    std::size_t size = 0;
    if (!openAppFile(std::filesystem::path(downloadDir_) / appFileName_, prompter_, in, size)) {
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    const std::size_t from = AppHeaderSize + static_cast<std::size_t>(c_.blockIndex) * SendBlockSize;
    const std::size_t len = from > size ? SendBlockSize : std::min<std::size_t>(SendBlockSize, size - from);
    std::vector<std::uint8_t> block;
    if (!readAppBytes(in, from, len, prompter_, block)) {
        end(Outcome::failed(prompter_.lastError));
        return false;
    }
    sendFrame(CmdAppBlock, 0, SendBlockSize, c_.blockIndex, c_.blockCount, block);
    return true;
}

// --- checks --------------------------------------------------------------------------

ReplyCheck TransferEngine::replyCheck(std::uint8_t command)
{
    // CheckReply shows any message itself; on Failed the status is kept when it had no message,
    // and operation_ is cleared so the next running() call ends the operation.
    const ReplyCheck r = CheckReply(link_->RxBuffer, command, prompter_);
    if (r == ReplyCheck::Failed) {
        noteSilentStatus(command);
        operation_ = OpNone;
    }
    return r;
}

void TransferEngine::noteSilentStatus(std::uint8_t command)
{
    const CBytes rx(link_->RxBuffer);
    const FrameFields f = frameFields(rx);
    // Only an intact reply to this very command counts, and accepted or not-taken statuses are
    // never kept.
    if (frameChecksumOk(rx) && f.command == static_cast<std::uint8_t>(command | ReplyBit) &&
        f.status != StatusAccepted && f.status != StatusNotTaken && replyStatusMessage(f.status).empty())
        silentStatus_ = f.status;
}

bool TransferEngine::refuseNotTaken()
{
    // The rules give 0xFFF4 no message: the operation ends as for any such status.
    silentStatus_ = StatusNotTaken;
    operation_ = OpNone;
    return false;
}

// True unless the reply failed; a skipped reply passes.
bool TransferEngine::genericCheck(std::uint8_t command) { return replyCheck(command) != ReplyCheck::Failed; }

bool TransferEngine::unitCheck()
{
    const ReplyCheck r = CheckUnitReply(link_->RxBuffer, link_->NoResponse, unitInfo_, prompter_);
    if (r == ReplyCheck::Failed) {
        noteSilentStatus(CmdGetUnitInfo);
        operation_ = OpNone;
        return false;
    }
    // Without the information every later check would judge a unit it does not know.
    if (r == ReplyCheck::Skipped && !link_->NoResponse)
        return refuseNotTaken();
    return true;
}

bool TransferEngine::headerCheck(std::uint16_t address, std::size_t room)
{
    const ReplyCheck r = replyCheck(CmdGetSectionHeader);
    if (r == ReplyCheck::Failed)
        return false;
    // Without the header the section's blocks are unknown.
    if (r == ReplyCheck::Skipped)
        return refuseNotTaken();
    if (!CheckSectionHeader(link_->RxBuffer, address, room, c_, prompter_)) {
        operation_ = OpNone;
        return false;
    }
    // A new section's read starts with nothing stored; readBlockCheck then counts readLength_ up.
    readLength_ = 0;
    return true;
}

bool TransferEngine::readBlockCheck(std::uint16_t address, Bytes section)
{
    const ReplyCheck r = replyCheck(CmdReadBlock);
    // Only an accepted reply is stored; a skipped one passes and leaves readLength_ as it was.
    if (r != ReplyCheck::Accepted)
        return r != ReplyCheck::Failed;
    // The index is taken before CheckReadBlock, which is given c_, so the length below counts the
    // block just received.
    const std::uint16_t index = c_.blockIndex;
    if (!CheckReadBlock(link_->RxBuffer, address, c_, section, prompter_)) {
        operation_ = OpNone;
        return false;
    }
    // Every block but the last fills blockSize bytes; the last stores its frame length. Example:
    // blockSize 4096 and a last block at index 2 holding 100 bytes give readLength_ 8292.
    const std::size_t stored = index + 1 == c_.blockCount ? frameLength(link_->RxBuffer) : c_.blockSize;
    readLength_ = static_cast<std::size_t>(index) * c_.blockSize + stored;
    return true;
}

bool TransferEngine::echoCheck(std::uint8_t command, std::uint16_t address)
{
    const ReplyCheck r = replyCheck(command);
    if (r != ReplyCheck::Accepted)
        return r != ReplyCheck::Failed;
    if (!CheckEcho(link_->RxBuffer, command, address, c_, prompter_)) {
        operation_ = OpNone;
        return false;
    }
    return true;
}

int TransferEngine::bootReplyCheck()
{
    // 5: no reply; 4: the two bytes the boot loader answers with; 0: anything else, after the
    // message and with operation_ cleared. Callers test only for 5 and leave 0 to running().
    if (link_->NoResponse)
        return 5;
    if (link_->RxBuffer[0] == 0x47 && link_->RxBuffer[1] == 0x0A)
        return 4;
    errorMessage(prompter_, "Invalid FW Download Response!");
    operation_ = OpNone;
    return 0;
}

// --- operations ------------------------------------------------------------------------

// Step 1 of get, compare and unit information: ask the unit who it is.
void TransferEngine::readProjectInformation()
{
    ui_.setProgress("Reading Project Information...", 0);
    requestUnitInfo();
    go(QueryStep::UnitInfoAnswered);
}

void TransferEngine::stepUnitInfo()
{
    // Two steps: ask, then check and show the answer; any other step fails.
    if (at(QueryStep::RequestUnitInfo)) {
        readProjectInformation();
        return;
    }
    if (!at(QueryStep::UnitInfoAnswered)) {
        end(Outcome::failed({}));
        return;
    }
    unitCheck();
    if (!running(OpUnitInfo))
        return;
    ui_.setProgress("Reading Complete", 100);
    ui_.showUnitInformation(unitInfo_);
    end();
}

// Reads the RF sections into the receive image: the unit header and station of
// any unit, and the remote table and data map of a base.
void TransferEngine::stepGetConfig()
{
    // The family test comes after the upload message, so a read that succeeds for another project
    // type still ends failed.
    auto receiveDone = [this] {
        ui_.setProgress("Receive Configuration Complete", 100);
        prompter_.message("Upload Complete!", "Information", Icon::Information);
        if (unitInfo_.family() != 0x01) {
            errorMessage(prompter_, "Project is not a SondreVale Project Type!");
            end(Outcome::failed(prompter_.lastError));
            return;
        }
        ui_.handOverConfiguration(rxImage_, unitInfo_);
        end();
    };
    auto requestSectionHeader = [this](std::size_t i) {
        // Requests section i's header and waits at section i's header step.
        requestHeader(RfSections[i].address, GetConfigProgress[i].plainHeader);
        go(ReadStep::HeaderAnswered, i);
    };
    if (at(QueryStep::RequestUnitInfo)) {
        readProjectInformation();
        return;
    }
    if (at(QueryStep::UnitInfoAnswered)) {
        unitCheck();
        if (!running(OpGetConfig))
            return;
        // Zeroed once per operation, so the parts of sections that are not read stay zero.
        std::fill(rxImage_.begin(), rxImage_.end(), 0);
        ui_.setProgress("Reading Configuration...", 25);
        requestSectionHeader(0);
        return;
    }
    if (const auto i = sectionOfStep(static_cast<int>(ReadStep::HeaderAnswered), RfSections.size())) {
        const ImageSection& s = RfSections[*i];
        headerCheck(s.address, s.room);
        if (!running(OpGetConfig))
            return;
        ui_.setProgress("Reading Configuration...", GetConfigProgress[*i].header);
        requestReadBlock(s.address);
        go(ReadStep::BlockAnswered, *i);
        return;
    }
    if (const auto i = sectionOfStep(static_cast<int>(ReadStep::BlockAnswered), RfSections.size())) {
        const ImageSection& s = RfSections[*i];
        readBlockCheck(s.address, Bytes(rxImage_).subspan(s.offset, s.room));
        if (!running(OpGetConfig))
            return;
        // More blocks of this section follow while the index is below the count.
        if (c_.blockIndex < c_.blockCount) {
            ui_.setProgress("Reading Configuration...", GetConfigProgress[*i].more);
            requestReadBlock(s.address);
            return;
        }
        // A base reads every RF section; any other role reads only the first ones, as many as the
        // remote image has.
        const std::size_t sections =
            unitInfo_.unitRole() == UnitRoleBase ? RfSections.size() : imageSections(ImageKind::RfRemote).size();
        if (*i + 1 < sections)
            requestSectionHeader(*i + 1);
        else
            receiveDone();
        return;
    }
    end(Outcome::failed({}));
}

// Compare reads each section of the image back (header, then blocks) and compares it.
void TransferEngine::stepCompare()
{
    const std::span<const ImageSection> sections = sectionsOf(compareKind_);
    auto readSection = [this, &sections](std::size_t i) {
        std::fill(readBack_.begin(), readBack_.end(), 0);
        // Each section reads into a zeroed readBack_; progress rises from 25 in even parts, e.g.
        // section 2 of 4 shows 25 + 70 × 2 / 4 = 60.
        ui_.setProgress("Reading Configuration ...",
                        25 + static_cast<int>(70 * i / std::max<std::size_t>(sections.size(), 1)));
        requestHeader(sections[i].address, true);
        go(ReadStep::HeaderAnswered, i);
    };
    if (at(QueryStep::RequestUnitInfo)) {
        readProjectInformation();
        return;
    }
    if (at(QueryStep::UnitInfoAnswered)) {
        unitCheck();
        if (!running(OpCompare))
            return;
        if (sections.empty()) {
            end(Outcome::failed({}));
            return;
        }
        compareEqual_ = true;
        readSection(0);
        return;
    }
    if (const auto i = sectionOfStep(static_cast<int>(ReadStep::HeaderAnswered), sections.size())) {
        // The whole readBack_ is the room, since sections are compared one at a time.
        headerCheck(sections[*i].address, readBack_.size());
        if (!running(OpCompare))
            return;
        requestReadBlock(sections[*i].address);
        go(ReadStep::BlockAnswered, *i);
        return;
    }
    if (const auto i = sectionOfStep(static_cast<int>(ReadStep::BlockAnswered), sections.size())) {
        const ImageSection& s = sections[*i];
        readBlockCheck(s.address, readBack_);
        if (!running(OpCompare))
            return;
        if (c_.blockIndex < c_.blockCount) {
            requestReadBlock(s.address);
            return;
        }
        const std::size_t n = sectionLength(s);
        // A section matches only when its read length equals its sent length, fits readBack_, lies
        // inside the image and every byte agrees; after a mismatch the other sections are still
        // read.
        if (readLength_ != n || n > readBack_.size() || s.offset + n > image_.size() ||
            !std::equal(readBack_.begin(), readBack_.begin() + static_cast<std::ptrdiff_t>(n),
                        image_.begin() + static_cast<std::ptrdiff_t>(s.offset)))
            compareEqual_ = false;
        if (*i + 1 < sections.size()) {
            readSection(*i + 1);
            return;
        }
        ui_.setProgress("Project Information Complete", 100);
        if (compareEqual_) {
            prompter_.message("Project Verified!", "Information", Icon::Information);
            end();
        } else {
            errorMessage(prompter_, "Verify Failed");
            end(Outcome::failed(prompter_.lastError));
        }
        return;
    }
    end(Outcome::failed({}));
}

void TransferEngine::stepSend()
{
    // op is kept locally because a failing check clears operation_ before running(op) is asked.
    const Operation op = operation_;
    const std::span<const ImageSection> sections = sectionsOf(op);
    const std::span<const SendProgress> progress = sendProgress(op);
    if (at(SendStep::UnitInfoAnswered) || at(SendStep::Configure)) {
        // At Configure the firmware steps have checked the reply already.
        if (at(SendStep::UnitInfoAnswered))
            unitCheck();
        if (!running(op))
            return;
        const bool modelOk = op == OpSendStandard ? CheckStandardModel(unitInfo_, image_, type_, prompter_)
                                                  : CheckRFModel(unitInfo_, image_, type_, prompter_);
        // A failed model or family check clears operation_ so the running() call below ends the
        // send.
        if (!modelOk || !CheckSendFamily(unitInfo_, prompter_))
            operation_ = OpNone;
        if (!running(op))
            return;
        ui_.setProgress("Starting Configuration Mode...", op == OpSendRemote ? 60 : 62);
        openSection(sections[0]);
        go(SendStep::OpenAnswered, 0);
        return;
    }
    if (const auto i = sectionOfStep(static_cast<int>(SendStep::OpenAnswered), sections.size())) {
        const ImageSection& s = sections[*i];
        echoCheck(CmdOpenSection, s.address);
        if (!running(op))
            return;
        ui_.setProgress("Writing Configuration...", progress[*i].first);
        writeBlock(s);
        go(SendStep::WriteAnswered, *i);
        return;
    }
    if (const auto i = sectionOfStep(static_cast<int>(SendStep::WriteAnswered), sections.size())) {
        const ImageSection& s = sections[*i];
        echoCheck(CmdWriteBlock, s.address);
        if (!running(op))
            return;
        // More blocks go while the index stays below the count; then the next section opens, and
        // after the last one the send is done.
        if (c_.blockIndex < c_.blockCount) {
            ui_.setProgress("Writing Configuration...", progress[*i].more);
            writeBlock(s);
            return;
        }
        if (*i + 1 < sections.size()) {
            openSection(sections[*i + 1]);
            go(SendStep::OpenAnswered, *i + 1);
            return;
        }
        ui_.setProgress("Configuration Complete", 100);
        prompter_.message("Configuration Complete!", "Information", Icon::Information);
        end();
        return;
    }
    end(Outcome::failed({}));
}

void TransferEngine::noResponseCountdown()
{
    // The message first comes on the tenth call after start(), then on every fiftieth.
    if (--noResponseCountdown_ > 0)
        return;
    const std::string b(brandWord(brand()));
    prompter_.message("No Response from " + b +
                          ".\n Please check serial cable.  If the serial cable is\n correctly installed, turn the " + b +
                          " off and on\n before continuing.",
                      "Information", Icon::Question);
    noResponseCountdown_ = 50;
}

// Before the first step of an update: which application replaces which. A
// unit that never answered has no version to show.
void TransferEngine::announceUpdate(bool unitAnswered)
{
    // Shown once per operation; start() clears announced_.
    if (announced_)
        return;
    announced_ = true;
    auto version = [](std::uint16_t v) {
        std::string t = versionText("", v); // as the unit information shows versions
        // Keeps the text from its first 'v' on, or an empty string when there is none.
        return t.substr(std::min(t.find('v'), t.size()));
    };
    if (unitAnswered)
        ui_.showUpdate("Updating the unit's application from " + version(unitInfo_.appVersion()) + " to " +
                       version(appVersion_));
    else
        ui_.showUpdate("Updating the unit's application to " + version(appVersion_));
}

int TransferEngine::bootBlocks() const
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::filesystem::path(downloadDir_) / BootLoaderFile, ec);
    // The boot loader's chunk count for the UI, rounded up; 0 when the size cannot be read.
    return ec ? 0 : static_cast<int>((size + BootChunkSize - 1) / BootChunkSize);
}

// The boot loader answered the probe: its first chunk goes.
void TransferEngine::startBootLoader()
{
    announceUpdate(false);
    // From here on an abort warns that the unit may stay in its boot loader.
    updating_ = true;
    ui_.setBlock(1, bootBlocks());
    ui_.setProgress("Loading BootLoader", 8);
    // Zero counters let sendBootChunk work out the count and start at chunk 1.
    bootChunkIndex_ = 0;
    bootChunkCount_ = 0;
    if (sendBootChunk())
        goAfterChunk();
}

void TransferEngine::goAfterChunk()
{
    // After the last chunk the application update starts; before it, another chunk goes.
    go(bootChunkIndex_ == bootChunkCount_ ? FirmwareStep::StartAppUpdate : FirmwareStep::NextBootChunk);
}

void TransferEngine::stepFirmware()
{
    const Operation op = operation_;
    auto goAfterAppBlock = [this] {
        // Decided after block i was sent: when i is the last index, the next reply is the last
        // block's.
        go(c_.blockCount == c_.blockIndex + 1 ? FirmwareStep::LastAppBlockAnswered : FirmwareStep::AppBlockAnswered);
    };
    switch (static_cast<FirmwareStep>(step_)) {
    case FirmwareStep::RequestUnitInfo:
        ui_.setProgress("Reading Unit Information...", 0);
        // RetriesLeft goes back to 3 for this request, since an earlier probe may have left it at
        // 1.
        link_->RetriesLeft = 3;
        requestUnitInfo();
        go(FirmwareStep::CheckApplication);
        return;
    case FirmwareStep::CheckApplication: {
        // A silent unit has no reply to check; CheckApplicationFile then decides with NoResponse
        // set.
        if (!link_->NoResponse)
            unitCheck();
        if (!running(op))
            return;
        switch (CheckApplicationFile(op, unitInfo_, link_->NoResponse, appVersion_, type_, prompter_)) {
        case AppFileCheck::UpToDate:
            go(SendStep::Configure);
            // No exchange is made: the next tick runs the Configure step, which stepSend handles.
            timers_.setLinkTimer(10);
            break;
        case AppFileCheck::UpdateNeeded:
            announceUpdate(true);
            updating_ = true;
            ui_.setProgress("Sending Start FW Download", 3);
            link_->RetriesLeft = 3;
            sendFrame(CmdStartFwDownload, 0, 0, 0, 0);
            go(FirmwareStep::FwDownloadAnswered);
            break;
        case AppFileCheck::NoAnswer:
            // Three probes in a row test whether the boot loader is waiting silently.
            probesLeft_ = 3;
            ui_.setProgress("Reading Unit Information...", 0);
            bootProbe();
            go(FirmwareStep::ProbeSilentUnit);
            break;
        case AppFileCheck::Refused: end(Outcome::failed(prompter_.lastError)); break;
        }
        return;
    }
    case FirmwareStep::ProbeSilentUnit: {
        const int r = bootReplyCheck();
        if (!running(op))
            return;
        // With probesLeft_ at 3, the first and second silent probes try again and the third gives
        // up.
        if (r == 5 && --probesLeft_ > 0) {
            probeAgain();
            return;
        }
        if (r == 5) {
            // After three silent probes a silent round is counted and the unit information asked
            // again, so the loop goes on until something answers or the user aborts.
            ui_.setProgress("Reading Unit Information...", 0);
            noResponseCountdown();
            if (!running(op))
                return;
            link_->RetriesLeft = 3;
            requestUnitInfo();
            go(FirmwareStep::CheckApplication);
        } else {
            // r is 4 here, since 0 has already cleared operation_.
            startBootLoader();
        }
        return;
    }
    case FirmwareStep::FwDownloadAnswered:
        if (link_->NoResponse) {
            // The reply was lost, but the unit restarts into its boot ROM before
            // it answers, and the boot ROM answers only the probe.
            ui_.setProgress("Start Update", 5);
            probesLeft_ = 3;
            bootProbe();
            go(FirmwareStep::ProbeSilentUnit);
            return;
        }
        genericCheck(CmdStartFwDownload);
        if (!running(op))
            return;
        ui_.setProgress("Start Update", 5);
        // The reply was good: the boot ROM is probed, and at ProbeAnswered probing goes on without
        // limit while it stays silent.
        bootProbe();
        go(FirmwareStep::ProbeAnswered);
        return;
    case FirmwareStep::ProbeAnswered: {
        const int r = bootReplyCheck();
        if (!running(op))
            return;
        if (r == 5) {
            probeAgain(); // no answer does not end the operation: ask again
            return;
        }
        startBootLoader();
        return;
    }
    case FirmwareStep::NextBootChunk:
        ui_.setBlock(bootChunkIndex_ + 1, bootChunkCount_);
        // Progress shows 10 plus the number of the chunk last sent; the index rises before the
        // next chunk is read.
        ui_.setProgress("Loading BootLoader", 10 + bootChunkIndex_);
        ++bootChunkIndex_;
        if (sendBootChunk())
            goAfterChunk();
        return;
    case FirmwareStep::StartAppUpdate:
        ui_.setBlock(0, 0);
        ui_.setProgress("Start Application Update", 18);
        if (sendStartAppUpdate())
            go(FirmwareStep::StartAppAnswered);
        return;
    case FirmwareStep::StartAppAnswered:
        echoCheck(CmdStartAppUpdate, 0);
        if (!running(op))
            return;
        // From here on the UI counts the application's blocks instead of the boot loader's chunks.
        ui_.setBlock(1, c_.blockCount);
        ui_.setProgress("Updating Application", 20);
        if (sendAppBlock())
            goAfterAppBlock();
        return;
    case FirmwareStep::AppBlockAnswered:
        echoCheck(CmdAppBlock, 0);
        if (!running(op))
            return;
        ui_.setBlock(c_.blockIndex + 1, c_.blockCount);
        ui_.setProgress("Updating Application", 21 + (c_.blockIndex % 256));
        if (sendAppBlock())
            goAfterAppBlock();
        return;
    case FirmwareStep::LastAppBlockAnswered:
        echoCheck(CmdAppBlock, 0);
        if (!running(op))
            return;
        ui_.setBlock(0, 0);
        ui_.setProgress("Application Update Complete", 58);
        // The last block was echoed: the update ends with a request that carries no counters.
        sendFrame(CmdEndAppUpdate, 0, 0, 0, 0);
        go(FirmwareStep::EndAppAnswered);
        return;
    case FirmwareStep::EndAppAnswered:
        genericCheck(CmdEndAppUpdate);
        if (!running(op))
            return;
        // The unit has left the update, so an abort no longer warns about the boot loader.
        updating_ = false;
        if (op == OpFlash) {
            end();
            return;
        }
        ui_.setProgress("Reading Project Information...", 60);
        // A send reads the unit information again and goes on as a send whose first reply arrived,
        // with the model and family checks.
        requestUnitInfo();
        go(SendStep::UnitInfoAnswered);
        return;
    }
    // A step stepFirmware does not know fails with an empty message.
    end(Outcome::failed({}));
}

} // namespace sv
