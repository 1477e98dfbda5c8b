#include "link/transfer_engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/format.h"
#include "link/frames.h"
#include "link/unit_checks.h"

namespace sv {

namespace {

constexpr std::uint32_t SendBlockSize = 8192;
constexpr std::uint32_t PlainHeaderBlockSize = 4096;
constexpr std::size_t BootChunkSize = 0x8000;
constexpr std::size_t AppHeaderSize = 26;
// Line time of one boot loader chunk at 115200 baud (10 bits a byte), rounded up.
constexpr int BootChunkLineMs = static_cast<int>((BootChunkSize * 10 * 1000 + 115199) / 115200);

struct OpTexts {
    const char* title;
    const char* caption;
    const char* status;
};

OpTexts textsOf(int op)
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

bool isSend(int op) { return op == OpSendStandard || op == OpSendBase || op == OpSendRemote; }

} // namespace

TransferEngine::TransferEngine(EngineTimers& timers, TransferUi& ui, Prompter& prompter)
    : timers_(timers), ui_(ui), prompter_(prompter), rxImage_(RxImageSize, 0)
{
}

std::string TransferEngine::brand() const { return type_ == 2 ? "Dazarud" : "SondreVale"; }

std::string TransferEngine::setupQuestion() const
{
    return "Connect the Configuration Cable from the PC to the RS232 of the \n" + brand() + ", and put switch 1 of the " +
           brand() + " in the ON position.\nPress Ok when ready.";
}

// --- entry points ----------------------------------------------------------------

void TransferEngine::GetConfiguration()
{
    if (prompter_.ask(setupQuestion(), "Setup Upload", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(OpGetConfig);
}

void TransferEngine::GetUnitInformation()
{
    if (prompter_.ask(setupQuestion(), "Setup Check App", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(OpUnitInfo);
}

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
    in.read(reinterpret_cast<char*>(v), 2);
    if (in.gcount() < 2) {
        errorMessage(prompter_, "Invalid Application File!");
        return false;
    }
    appVersion_ = le16(v, 0);
    return true;
}

void TransferEngine::SendConfiguration(CBytes image, int kind)
{
    appFileName_ = kind == OpSendStandard ? StandardAppFile : RfAppFile;
    if (!readAppVersion())
        return;
    image_.assign(image.begin(), image.end());
    if (prompter_.ask(setupQuestion(), "Setup Transfer", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(kind);
}

void TransferEngine::CompareConfiguration(CBytes image, int kind)
{
    image_.assign(image.begin(), image.end());
    compareKind_ = kind;
    if (prompter_.ask(setupQuestion(), "Setup Verify", Buttons::OkCancel, Icon::None) == Answer::Ok)
        start(OpCompare);
}

void TransferEngine::FlashNewApp()
{
    if (!readAppVersion())
        return;
    start(OpFlash);
}

void TransferEngine::start(int op)
{
    progressResult_ = 0;
    aborted_ = false;
    operation_ = op;
    step_ = 0;
    if (link_)
        link_->setState(Link::StartOperation);
    timers_.setLinkTimer(10);
}

void TransferEngine::watchLink() { timers_.setLinkTimer(10); }

// --- timers ------------------------------------------------------------------------

void TransferEngine::onLinkTimer()
{
    if (!link_) {
        timers_.setLinkTimer(0);
        return;
    }
    switch (link_->state()) {
    case Link::Requested:
        if (progressResult_ == 2) {
            // Abort: drop the exchange; the link is idle again.
            timers_.setLinkTimer(0);
            progressResult_ = 0;
            aborted_ = true;
            link_->setState(Link::Idle);
        }
        break;
    case Link::Finished:
    case Link::StartOperation:
        timers_.setLinkTimer(0);
        runStep();
        break;
    case Link::Idle:
        timers_.setLinkTimer(0);
        ui_.setLinkStatus("Ready");
        break;
    case Link::SerialError:
        timers_.setLinkTimer(0);
        errorMessage(prompter_, "Serial Error! Unexpected Error In Serial Data!");
        link_->setState(Link::Idle);
        ui_.closeProgress();
        break;
    case Link::PortFailed:
        timers_.setLinkTimer(0);
        ui_.setLinkStatus("Offline");
        errorMessage(prompter_, "Serial Initialization Error!");
        break;
    case Link::TooLarge:
        timers_.setLinkTimer(0);
        errorMessage(prompter_, "Serial Error! Receive Data Size Exceeds Input Buffer!");
        link_->setState(Link::Idle);
        ui_.closeProgress();
        break;
    default: break;
    }
}

void TransferEngine::onProgressTimer()
{
    timers_.setProgressTimer(0);
    ui_.openProgress(title_, caption_, status_);
}

void TransferEngine::progressClosed(int result) { progressResult_ = result; }

// --- steps -------------------------------------------------------------------------

bool TransferEngine::running(int op)
{
    if (operation_ == op && !aborted_)
        return true;
    ui_.closeProgress();
    return false;
}

void TransferEngine::end()
{
    operation_ = OpNone;
    ui_.closeProgress();
}

void TransferEngine::runStep()
{
    if (operation_ == OpNone || aborted_)
        return;
    if (step_ == 0) {
        const OpTexts t = textsOf(operation_);
        title_ = t.title;
        caption_ = t.caption;
        status_ = t.status;
        step_ = (isSend(operation_) || operation_ == OpFlash) ? 21 : 1;
        noResponseCountdown_ = 10;
        timers_.setProgressTimer(10);
        timers_.setLinkTimer(10);
        return;
    }
    if (step_ >= 21 && step_ <= 42 && step_ != 41) {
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
    default: operation_ = OpNone; break;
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
    std::copy(frame.begin(), frame.end(), link_->TxBuffer.begin());
    link_->ReadTimeout = readTimeout(readTimeoutMs > 0 ? readTimeoutMs : commandReadTimeout(command));
    link_->WriteMode = 0;
    link_->ReadMode = 0;
    link_->request();
    timers_.setLinkTimer(10);
}

void TransferEngine::requestHeader(std::uint16_t address, bool plain)
{
    if (plain)
        sendFrame(CmdGetSectionHeader, address, PlainHeaderBlockSize, 0, 0);
    else
        sendFrame(CmdGetSectionHeader, address, c_.blockSize, c_.blockIndex, c_.blockCount);
}

void TransferEngine::requestReadBlock(std::uint16_t address)
{
    sendFrame(CmdReadBlock, address, c_.blockSize, c_.blockIndex, c_.blockCount);
}

std::size_t TransferEngine::sectionLength(const Section& s) const
{
    if (s.offset + 2 > image_.size())
        return 0;
    return std::min<std::size_t>(le16(image_, s.offset), image_.size() - s.offset);
}

void TransferEngine::openSection(const Section& s)
{
    const std::size_t n = sectionLength(s);
    c_.blockCount = static_cast<std::uint16_t>(n / SendBlockSize + 1);
    c_.blockIndex = 0;
    c_.blockSize = SendBlockSize;
    sendFrame(CmdOpenSection, s.address, SendBlockSize, 0, c_.blockCount);
}

void TransferEngine::writeBlock(const Section& s)
{
    const std::size_t n = sectionLength(s);
    const std::size_t from = static_cast<std::size_t>(c_.blockIndex) * SendBlockSize;
    const std::size_t len = from >= n ? 0 : std::min<std::size_t>(SendBlockSize, n - from);
    sendFrame(CmdWriteBlock, s.address, SendBlockSize, c_.blockIndex, c_.blockCount,
              CBytes(image_).subspan(s.offset + std::min(from, n), len));
}

void TransferEngine::bootProbe()
{
    const std::uint8_t probe[4] = {'!', 'D', 'L', '\n'};
    std::copy(probe, probe + 4, link_->TxBuffer.begin());
    link_->RawWriteLength = 4;
    link_->WriteMode = 1;
    link_->ReadMode = 1;
    link_->FixedReadLength = 2;
    link_->ExpectedFirstByte = 0x47;
    link_->ReadTimeout = readTimeout(500);
    link_->request();
    timers_.setLinkTimer(10);
}

bool TransferEngine::sendBootChunk()
{
    const std::filesystem::path file = std::filesystem::path(downloadDir_) / BootLoaderFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        errorMessage(prompter_, "BootLoader not found.");
        end();
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errorMessage(prompter_, "Unable to open BootLoader");
        end();
        return false;
    }
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file, ec));
    if (bootChunkIndex_ == 0 && bootChunkCount_ == 0) {
        bootChunkCount_ = static_cast<std::uint16_t>((size + BootChunkSize - 1) / BootChunkSize);
        bootChunkIndex_ = 1;
    }
    const std::size_t from = static_cast<std::size_t>(bootChunkIndex_ - 1) * BootChunkSize;
    const std::size_t len = from >= size ? 0 : std::min(BootChunkSize, size - from);
    in.seekg(static_cast<std::streamoff>(from));
    in.read(reinterpret_cast<char*>(link_->TxBuffer.data()), static_cast<std::streamsize>(len));
    if (len == 0 || static_cast<std::size_t>(in.gcount()) != len) {
        errorMessage(prompter_, "File Read Error!");
        end();
        return false;
    }
    link_->ReadTimeout = readTimeout(500);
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
    bytes.assign(length, 0);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    if (!in || static_cast<std::size_t>(in.gcount()) != length) {
        errorMessage(prompter, "Application File Read Error!");
        return false;
    }
    return true;
}

bool TransferEngine::sendStartAppUpdate()
{
    std::ifstream in;
    std::size_t size = 0;
    std::vector<std::uint8_t> descriptor;
    if (!openAppFile(std::filesystem::path(downloadDir_) / appFileName_, prompter_, in, size) ||
        !readAppBytes(in, 2, AppHeaderSize - 2, prompter_, descriptor)) {
        end();
        return false;
    }
    if (size < AppHeaderSize) { // it grew after it was measured
        errorMessage(prompter_, "Application File Read Error!");
        end();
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

bool TransferEngine::sendAppBlock()
{
    std::ifstream in;
    std::size_t size = 0;
    if (!openAppFile(std::filesystem::path(downloadDir_) / appFileName_, prompter_, in, size)) {
        end();
        return false;
    }
    const std::size_t from = AppHeaderSize + static_cast<std::size_t>(c_.blockIndex) * SendBlockSize;
    const std::size_t len = from > size ? SendBlockSize : std::min<std::size_t>(SendBlockSize, size - from);
    std::vector<std::uint8_t> block;
    if (!readAppBytes(in, from, len, prompter_, block)) {
        end();
        return false;
    }
    sendFrame(CmdAppBlock, 0, SendBlockSize, c_.blockIndex, c_.blockCount, block);
    return true;
}

// --- checks --------------------------------------------------------------------------

ReplyCheck TransferEngine::replyCheck(std::uint8_t command)
{
    const ReplyCheck r = CheckReply(link_->RxBuffer, command, prompter_);
    if (r == ReplyCheck::Failed)
        operation_ = OpNone;
    return r;
}

bool TransferEngine::genericCheck(std::uint8_t command) { return replyCheck(command) != ReplyCheck::Failed; }

bool TransferEngine::unitCheck()
{
    if (CheckUnitReply(link_->RxBuffer, link_->NoResponse, unitInfo_, prompter_) == ReplyCheck::Failed) {
        operation_ = OpNone;
        return false;
    }
    return true;
}

bool TransferEngine::headerCheck(std::uint16_t address, std::size_t room)
{
    const ReplyCheck r = replyCheck(CmdGetSectionHeader);
    if (r == ReplyCheck::Failed)
        return false;
    if (r == ReplyCheck::Accepted && !CheckSectionHeader(link_->RxBuffer, address, room, c_, prompter_)) {
        operation_ = OpNone;
        return false;
    }
    if (r == ReplyCheck::Accepted)
        readLength_ = 0;
    return true;
}

bool TransferEngine::readBlockCheck(std::uint16_t address, Bytes section)
{
    const ReplyCheck r = replyCheck(CmdReadBlock);
    if (r != ReplyCheck::Accepted)
        return r != ReplyCheck::Failed;
    const std::uint16_t index = c_.blockIndex;
    if (!CheckReadBlock(link_->RxBuffer, address, c_, section, prompter_)) {
        operation_ = OpNone;
        return false;
    }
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
    step_ = 2;
}

void TransferEngine::stepUnitInfo()
{
    switch (step_) {
    case 1:
        readProjectInformation();
        break;
    case 2:
        unitCheck();
        if (!running(OpUnitInfo))
            return;
        ui_.setProgress("Reading Complete", 100);
        ui_.showUnitInformation(unitInfo_);
        end();
        break;
    default: end(); break;
    }
}

void TransferEngine::stepGetConfig()
{
    // Sections in read order; the last two only from a base unit.
    auto place = [](std::uint16_t address) {
        for (const SectionPlace& p : RxSections)
            if (p.address == address)
                return p;
        return RxSections[0];
    };
    auto receiveDone = [this] {
        ui_.setProgress("Receive Configuration Complete", 100);
        prompter_.message("Upload Complete!", "Information", Icon::Information);
        if (unitInfo_.family() != 0x01)
            errorMessage(prompter_, "Project is not a SondreVale Project Type!");
        else
            ui_.handOverConfiguration(rxImage_, unitInfo_);
        end();
    };
    switch (step_) {
    case 1:
        readProjectInformation();
        return;
    case 2:
        unitCheck();
        if (!running(OpGetConfig))
            return;
        std::fill(rxImage_.begin(), rxImage_.end(), 0);
        ui_.setProgress("Reading Configuration...", 25);
        requestHeader(0x8001, true);
        step_ = 3;
        return;
    case 3:
    case 5:
    case 7:
    case 9: {
        const std::uint16_t address = step_ == 3 ? 0x8001 : step_ == 5 ? 0x9001 : step_ == 7 ? 0xA001 : 0xB001;
        const int pos = step_ == 3 ? 30 : step_ == 5 ? 40 : step_ == 7 ? 50 : 75;
        headerCheck(address, place(address).room);
        if (!running(OpGetConfig))
            return;
        ui_.setProgress("Reading Configuration...", pos);
        requestReadBlock(address);
        step_ += 1;
        return;
    }
    case 4:
    case 6:
    case 8:
    case 10: {
        const std::uint16_t address = step_ == 4 ? 0x8001 : step_ == 6 ? 0x9001 : step_ == 8 ? 0xA001 : 0xB001;
        const int more = step_ == 4 ? 35 : step_ == 6 ? 45 : step_ == 8 ? 55 : 80;
        const SectionPlace p = place(address);
        readBlockCheck(address, Bytes(rxImage_).subspan(p.offset, p.room));
        if (!running(OpGetConfig))
            return;
        if (c_.blockIndex < c_.blockCount) {
            ui_.setProgress("Reading Configuration...", more);
            requestReadBlock(address);
            return;
        }
        if (step_ == 4) {
            requestHeader(0x9001, true);
            step_ = 5;
        } else if (step_ == 6 && unitInfo_.unitRole() == UnitRoleBase) {
            requestHeader(0xA001, false);
            step_ = 7;
        } else if (step_ == 8) {
            requestHeader(0xB001, false);
            step_ = 9;
        } else {
            receiveDone();
        }
        return;
    }
    default: end(); return;
    }
}

std::vector<TransferEngine::Section> TransferEngine::sectionsOf(int kind) const
{
    switch (kind) {
    case OpSendStandard: return {{0x8011, 0, 65, 72}, {0x9011, 512, 79, 86}, {0xB011, 1024, 93, 93}};
    case OpSendBase: return {{0x8001, 0, 65, 70}, {0x9001, 256, 75, 80}, {0xA001, 768, 85, 90}, {0xB001, 50204, 95, 95}};
    case OpSendRemote: return {{0x8001, 0, 62, 70}, {0x9001, 256, 80, 90}};
    default: return {};
    }
}

// Compare reads each section of the image back (header, then blocks) and compares it.
void TransferEngine::stepCompare()
{
    const std::vector<Section> sections = sectionsOf(compareKind_);
    auto readNext = [this, &sections] {
        const Section& s = sections[compareSection_];
        std::fill(readBack_.begin(), readBack_.end(), 0);
        (void)s;
        ui_.setProgress("Reading Configuration ...",
                        25 + static_cast<int>(70 * compareSection_ / std::max<std::size_t>(sections.size(), 1)));
        requestHeader(s.address, true);
        step_ = 3;
    };
    switch (step_) {
    case 1:
        readProjectInformation();
        return;
    case 2:
        unitCheck();
        if (!running(OpCompare))
            return;
        if (sections.empty()) {
            end();
            return;
        }
        compareSection_ = 0;
        compareEqual_ = true;
        readNext();
        return;
    case 3:
        headerCheck(sections[compareSection_].address, readBack_.size());
        if (!running(OpCompare))
            return;
        requestReadBlock(sections[compareSection_].address);
        step_ = 4;
        return;
    case 4: {
        const Section& s = sections[compareSection_];
        readBlockCheck(s.address, readBack_);
        if (!running(OpCompare))
            return;
        if (c_.blockIndex < c_.blockCount) {
            requestReadBlock(s.address);
            return;
        }
        const std::size_t n = sectionLength(s);
        if (readLength_ != n || n > readBack_.size() || s.offset + n > image_.size() || !std::equal(readBack_.begin(), readBack_.begin() + static_cast<std::ptrdiff_t>(n),
                                    image_.begin() + static_cast<std::ptrdiff_t>(s.offset)))
            compareEqual_ = false;
        if (++compareSection_ < sections.size()) {
            readNext();
            return;
        }
        ui_.setProgress("Project Information Complete", 100);
        if (compareEqual_)
            prompter_.message("Project Verified!", "Information", Icon::Information);
        else
            errorMessage(prompter_, "Verify Failed");
        end();
        return;
    }
    default: end(); return;
    }
}

void TransferEngine::stepSend()
{
    const int op = operation_;
    const std::vector<Section> sections = sectionsOf(op);
    if (step_ == 1 || step_ == 41) {
        if (step_ == 1)
            unitCheck();
        if (!running(op))
            return;
        const bool modelOk = op == OpSendStandard ? CheckStandardModel(unitInfo_, image_, type_, prompter_)
                                                  : CheckRFModel(unitInfo_, image_, type_, prompter_);
        if (!modelOk || !CheckSendFamily(unitInfo_, prompter_))
            operation_ = OpNone;
        if (!running(op))
            return;
        ui_.setProgress("Starting Configuration Mode...", op == OpSendRemote ? 60 : 62);
        openSection(sections[0]);
        step_ = 2;
        return;
    }
    const std::size_t i = static_cast<std::size_t>(step_ - 2) / 2;
    if (step_ < 2 || i >= sections.size()) {
        end();
        return;
    }
    const Section& s = sections[i];
    if (step_ % 2 == 0) {
        // The open of section i was answered.
        echoCheck(CmdOpenSection, s.address);
        if (!running(op))
            return;
        ui_.setProgress("Writing Configuration...", s.pFirst);
        writeBlock(s);
        step_ += 1;
        return;
    }
    // A block write of section i was answered.
    echoCheck(CmdWriteBlock, s.address);
    if (!running(op))
        return;
    if (c_.blockIndex < c_.blockCount) {
        ui_.setProgress("Writing Configuration...", s.pMore);
        writeBlock(s);
        return;
    }
    if (i + 1 < sections.size()) {
        openSection(sections[i + 1]);
        step_ += 1;
        return;
    }
    ui_.setProgress("Configuration Complete", 100);
    prompter_.message("Configuration Complete!", "Information", Icon::Information);
    end();
}

void TransferEngine::noResponseCountdown()
{
    if (--noResponseCountdown_ > 0)
        return;
    prompter_.message("No Response from " + brand() +
                          ".\n Please check serial cable.  If the serial cable is\n correctly installed, turn the " +
                          brand() + " off and on\n before continuing.",
                      "Information", Icon::Question);
    noResponseCountdown_ = 50;
}

// The boot loader answered the probe: its first chunk goes, then 27 or 28.
void TransferEngine::startBootLoader()
{
    ui_.setProgress("Loading BootLoader", 8);
    bootChunkIndex_ = 0;
    bootChunkCount_ = 0;
    if (sendBootChunk())
        step_ = stepAfterChunk();
}

bool TransferEngine::stepFirmware()
{
    const int op = operation_;
    auto nextAppStep = [this] { step_ = c_.blockCount == c_.blockIndex + 1 ? 31 : 30; };
    switch (step_) {
    case 21:
        ui_.setProgress("Reading Unit Information...", 0);
        link_->RetriesLeft = 3;
        requestUnitInfo();
        step_ = 22;
        return true;
    case 22: {
        if (!link_->NoResponse)
            unitCheck();
        if (!running(op))
            return false;
        const int result =
            static_cast<int>(CheckApplicationFile(op, unitInfo_, link_->NoResponse, appVersion_, type_, prompter_));
        if (result == 0) {
            step_ = 41;
            timers_.setLinkTimer(10);
        } else if (result == 1) {
            ui_.setProgress("Sending Start FW Download", 3);
            sendFrame(CmdStartFwDownload, 0, 0, 0, 0);
            step_ = 25;
        } else if (result == 3) {
            link_->RetriesLeft = 3;
            ui_.setProgress("Reading Unit Information...", 0);
            bootProbe();
            step_ = 23;
        } else {
            operation_ = OpNone;
            ui_.closeProgress();
        }
        return true;
    }
    case 23: {
        const int r = bootReplyCheck();
        if (!running(op))
            return false;
        if (r == 5) {
            ui_.setProgress("Reading Unit Information...", 0);
            noResponseCountdown();
            if (!running(op))
                return false;
            link_->RetriesLeft = 3;
            requestUnitInfo();
            step_ = 22;
        } else {
            startBootLoader();
        }
        return true;
    }
    case 25:
        genericCheck(CmdStartFwDownload);
        if (!running(op))
            return false;
        ui_.setProgress("Start Update", 5);
        bootProbe();
        step_ = 26;
        return true;
    case 26: {
        const int r = bootReplyCheck();
        if (!running(op))
            return false;
        if (r == 5) {
            bootProbe(); // no answer does not end the operation: ask again
            return true;
        }
        startBootLoader();
        return true;
    }
    case 27:
        ui_.setProgress("Loading BootLoader", 10 + bootChunkIndex_);
        ++bootChunkIndex_;
        if (sendBootChunk())
            step_ = stepAfterChunk();
        return true;
    case 28:
        ui_.setProgress("Start Application Update", 18);
        if (sendStartAppUpdate())
            step_ = 29;
        return true;
    case 29:
        echoCheck(CmdStartAppUpdate, 0);
        if (!running(op))
            return false;
        ui_.setProgress("Updating Application", 20);
        if (sendAppBlock())
            nextAppStep();
        return true;
    case 30:
        echoCheck(CmdAppBlock, 0);
        if (!running(op))
            return false;
        ui_.setProgress("Updating Application", 21 + (c_.blockIndex % 256));
        if (sendAppBlock())
            nextAppStep();
        return true;
    case 31:
        echoCheck(CmdAppBlock, 0);
        if (!running(op))
            return false;
        ui_.setProgress("Application Update Complete", 58);
        sendFrame(CmdEndAppUpdate, 0, 0, 0, 0);
        step_ = 42;
        return true;
    case 42:
        genericCheck(CmdEndAppUpdate);
        if (!running(op))
            return false;
        if (op == OpFlash) {
            end();
            return true;
        }
        ui_.setProgress("Reading Project Information...", 60);
        requestUnitInfo();
        step_ = 1;
        return true;
    default: end(); return false;
    }
}

} // namespace sv
