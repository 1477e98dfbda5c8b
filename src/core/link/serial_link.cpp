/*
 * Runs a worker thread that owns the serial port and performs one write/read exchange per request.
 * The engine fills the shared request fields and calls setState(Requested), which bumps
 * requestSeq_. waitForWork then returns, takeJob copies those fields under handover_ into the
 * private Job, and exchange writes, reads and publishes a result state back under the same lock. A
 * job whose sequence no longer matches, whose state left Requested, or that sees stop_ is dropped
 * without publishing, so a cancelled or superseded request never overwrites newer buffers. The
 * port is opened, reopened after loss, and destroyed on the worker thread.
 */
#include "link/serial_link.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "link/frames.h"
#include "model/bytes.h"

namespace sv {

namespace {

using Clock = std::chrono::steady_clock;

// Reads wait in short slices so that a cancel or a stop is seen promptly.
constexpr long long SliceMs = 20;

constexpr std::uint8_t BootProbeCommand = 0x7F;
constexpr std::size_t BootProbeLength = 16;

// Read codes.
constexpr int ReadOk = 0;
constexpr int ReadFailed = 1;
constexpr int ReadShort = 2;    // short or wrong reply: the exchange is repeated
constexpr int ReadTooLarge = 3;
constexpr int ReadGivenUp = 4;
constexpr int ReadDropped = -1; // cancelled or stopping: no result at all

} // namespace

// A private copy of one request, so the engine can change the shared fields while the exchange
// runs. Only rx, retriesLeft and noResponse are copied back by publish.
struct TSerialThread::Job {
    std::uint32_t seq = 0;
    std::array<std::uint8_t, Link::BufferSize> tx{};
    std::array<std::uint8_t, Link::BufferSize> rx{};
    std::size_t rxLength = 0; // bytes of rx handed back with the result
    int readMode = 0;
    int writeMode = 0;
    int readTimeout = 0;
    int rawWriteLength = 0;
    int fixedReadLength = 0;
    int expectedFirstByte = 0;
    // A count of 0 means short replies repeat without limit. A positive count gives up when it
    // reaches 0. For example, 3 allows three attempts, then Finished with noResponse set.
    int retriesLeft = 0;
    bool noResponse = false;
};

// With a factory, the port is created later by openPort on the worker thread.
TSerialThread::TSerialThread(PortFactory makePort, std::string device)
    : makePort_(std::move(makePort)), device_(std::move(device)), job_(std::make_unique<Job>())
{
}

// Without a factory, openPort keeps this port and only opens it.
TSerialThread::TSerialThread(std::unique_ptr<SerialPort> port, std::string device)
    : device_(std::move(device)), port_(std::move(port)), job_(std::make_unique<Job>())
{
}

TSerialThread::~TSerialThread()
{
    stop();
}

void TSerialThread::start()
{
    // The thread starts only once; after stop, stop_ stays set, so start does nothing.
    if (thread_.joinable() || stop_.load())
        return;
    thread_ = std::thread([this] { run(); });
}

void TSerialThread::stop()
{
    // The flag is set first, then any waiter is woken and a blocked port call interrupted. The
    // worker is not joined from itself, e.g. when stop runs inside onSettled_, since that would
    // deadlock.
    stop_.store(true, std::memory_order_release);
    wake();
    {
        std::lock_guard lock(portMutex_);
        if (port_)
            port_->interrupt();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TSerialThread::setState(int s)
{
    {
        std::lock_guard lock(handover_);
        // The sequence and the state change under one lock, so takeJob and publish never see a new
        // state paired with an old sequence.
        if (s == Link::Requested)
            requestSeq_.fetch_add(1, std::memory_order_relaxed);
        LinkState.store(s, std::memory_order_release);
    }
    wake();
}

void TSerialThread::wake()
{
    // wake_ is a counter: every change moves it, so the value saved in waitForWork differs and the
    // wait returns.
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
}

TSerialThread::Wait TSerialThread::waitForWork()
{
    for (;;) {
        // Read the wake word before looking, so a change after the look still wakes us.
        const std::uint32_t seen = wake_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_acquire))
            return Wait::Stop;
        if (LinkState.load(std::memory_order_acquire) == Link::Requested)
            return Wait::Request;
        wake_.wait(seen, std::memory_order_acquire);
    }
}

std::string TSerialThread::portError() const
{
    std::lock_guard lock(errorMutex_);
    return portError_;
}

bool TSerialThread::openPort()
{
    bool opened = false;
    std::string why;
    std::unique_ptr<SerialPort> old;
    try {
        // The factory runs outside portMutex_. Only the pointer swap is locked, so stop can still
        // reach the current port.
        std::unique_ptr<SerialPort> made = makePort_ ? makePort_() : nullptr;
        {
            std::lock_guard lock(portMutex_);
            if (made) {
                old = std::move(port_);
                port_ = std::move(made);
            }
            // A stop that arrived during the swap interrupts the new port before open can block on
            // it.
            if (port_ && stop_.load())
                port_->interrupt();
        }
        // open runs outside the lock so stop can interrupt it. A throwing port or factory counts
        // as failed with an empty error text.
        opened = port_ && port_->open(device_);
        if (!opened && port_)
            why = port_->errorText();
    } catch (...) {
        opened = false;
    }
    old.reset(); // a port that went away, destroyed in the thread that used it
    if (!opened) {
        std::lock_guard lock(errorMutex_);
        // The error text is replaced only on failure; a successful open leaves the previous text.
        portError_ = why;
    }
    portOpen_.store(opened, std::memory_order_release);
    if (opened)
        portLost_.store(false, std::memory_order_release);
    return opened;
}

bool TSerialThread::ensureOpen()
{
    if (portOpen_.load(std::memory_order_acquire)) {
        if (!port_->gone())
            return true;
        // The port's gone() is checked only when it is believed open. A port lost while idle is
        // closed and reopened here rather than failing the request.
        dropLostPort(); // went away while idle: try the device as it is now
    }
    return openPort();
}

void TSerialThread::dropLostPort()
{
    {
        std::lock_guard lock(errorMutex_);
        // The port's error text is taken before close, while it still describes the loss.
        portError_ = port_->errorText();
    }
    port_->close();
    portOpen_.store(false, std::memory_order_release);
    portLost_.store(true, std::memory_order_release);
}

void TSerialThread::run()
{
    if (!openPort()) {
        // The next request tries again.
        LinkState.store(Link::PortFailed, std::memory_order_release);
        LinkState.notify_all();
    } else {
        // An engine that already moved on from "starting" keeps its state.
        int expected = Link::Starting;
        LinkState.compare_exchange_strong(expected, Link::Idle, std::memory_order_release,
                                          std::memory_order_relaxed);
        LinkState.notify_all();
    }
    settled();

    while (waitForWork() == Wait::Request) {
        try {
            exchange();
        } catch (...) {
            // A port that throws is a serial error like a failed call.
            publish(*job_, Link::SerialError);
        }
        // busy_ is cleared after every exchange, including a dropped or thrown one.
        busy_.store(false, std::memory_order_release);
    }

    std::unique_ptr<SerialPort> port;
    {
        std::lock_guard lock(portMutex_);
        // The pointer is moved out under the lock, so a concurrent stop finds no port to interrupt
        // while it closes.
        port = std::move(port_);
    }
    if (port)
        port->close();
    // Destroyed here, in the thread that used it.
}

bool TSerialThread::takeJob(Job& job)
{
    std::lock_guard lock(handover_);
    if (LinkState.load(std::memory_order_acquire) != Link::Requested)
        return false;
    busy_.store(true, std::memory_order_release);
    // The sequence taken here is what dropped and publish compare against later.
    job.seq = requestSeq_.load(std::memory_order_relaxed);
    job.tx = TxBuffer;
    job.rxLength = 0;
    job.readMode = ReadMode;
    job.writeMode = WriteMode;
    job.readTimeout = ReadTimeout;
    job.rawWriteLength = RawWriteLength;
    job.fixedReadLength = FixedReadLength;
    job.expectedFirstByte = ExpectedFirstByte;
    job.retriesLeft = RetriesLeft;
    job.noResponse = NoResponse;
    return true;
}

bool TSerialThread::dropped(const Job& job) const
{
    return stop_.load(std::memory_order_acquire) ||
           LinkState.load(std::memory_order_acquire) != Link::Requested ||
           requestSeq_.load(std::memory_order_acquire) != job.seq;
}

void TSerialThread::publish(const Job& job, int result)
{
    {
        std::lock_guard lock(handover_);
        if (stop_.load(std::memory_order_acquire))
            return; // stopping: whatever broke off is no result
        if (requestSeq_.load(std::memory_order_relaxed) != job.seq)
            return; // a newer request owns the buffers
        int expected = Link::Requested;
        if (LinkState.load(std::memory_order_relaxed) != expected)
            return; // cancelled: the engine's state stands
        // Only rxLength bytes go back; the rest of RxBuffer keeps older contents.
        std::copy_n(job.rx.begin(), std::min(job.rxLength, job.rx.size()), RxBuffer.begin());
        RetriesLeft = job.retriesLeft;
        NoResponse = job.noResponse;
        LinkState.compare_exchange_strong(expected, result, std::memory_order_release,
                                          std::memory_order_relaxed);
    }
    // Waiters are notified after the lock is released, so they can take it at once.
    LinkState.notify_all();
    settled();
}

void TSerialThread::settled()
{
    if (onSettled_)
        onSettled_();
}

void TSerialThread::exchange()
{
    Job& job = *job_;
    if (!takeJob(job))
        return;
    // repeats_ counts how often this request repeated after a short reply.
    repeats_.store(0, std::memory_order_release);
    if (!ensureOpen()) {
        publish(job, Link::PortFailed);
        return;
    }

    // How much to write. A length the transmit buffer cannot hold is refused
    // like a failed write instead of reading past the buffer.
    std::size_t writeLength = 0;
    bool writable = true;
    if (job.writeMode == 0) {
        // The boot probe is always written as 16 bytes, ignoring the length field. Other frames
        // are written as L + 20 bytes, e.g. L = 100 writes 120.
        if (job.tx[FrameOff::Command] == BootProbeCommand) {
            writeLength = BootProbeLength;
        } else {
            const std::uint64_t l = le32(job.tx, FrameOff::Length);
            writable = l + FrameOverhead <= Link::BufferSize;
            writeLength = writable ? static_cast<std::size_t>(l) + FrameOverhead : 0;
        }
    } else {
        writable = job.rawWriteLength >= 0 && static_cast<std::size_t>(job.rawWriteLength) <= Link::BufferSize;
        writeLength = writable ? static_cast<std::size_t>(job.rawWriteLength) : 0;
    }

    for (;;) {
        if (dropped(job))
            return;
        // The receive side is purged before every attempt, so stale bytes from a previous try are
        // not taken as the reply.
        port_->purgeReceive();
        if (!writable || !port_->write(job.tx.data(), writeLength)) {
            // gone() is asked only when a write was actually attempted.
            if (writable && port_->gone())
                dropLostPort();
            publish(job, Link::SerialError);
            return;
        }
        if (dropped(job))
            return;
        // Read mode 0 is framed and mode 1 is fixed-length; any other mode expects no reply.
        if (job.readMode != 0 && job.readMode != 1) {
            publish(job, Link::Finished); // no reply expected; NoResponse stays as it was
            return;
        }

        int code = job.readMode == 0 ? readFramed(job) : readFixed(job);
        if (code == ReadDropped || dropped(job))
            return;
        // A unit that went silent may be a device that went away.
        if (code != ReadOk && port_->gone()) {
            dropLostPort();
            publish(job, Link::SerialError);
            return;
        }
        // Only failed reads spend a retry, and ReadShort is the only code that repeats. ReadFailed
        // and ReadTooLarge still publish their own error unless the last retry turned them into
        // ReadGivenUp.
        if (code != ReadOk && job.retriesLeft != 0) {
            if (--job.retriesLeft == 0) {
                job.noResponse = true;
                code = ReadGivenUp;
            }
        }
        switch (code) {
        case ReadFailed: publish(job, Link::SerialError); return;
        case ReadTooLarge: publish(job, Link::TooLarge); return;
        case ReadGivenUp: publish(job, Link::Finished); return;
        case ReadShort: // the whole exchange again, from the purge
            repeats_.fetch_add(1, std::memory_order_acq_rel);
            continue;
        default: break;
        }
        if (job.readMode == 1) {
            publish(job, Link::Finished);
            return;
        }
        // A framed reply must carry its sync byte and a good checksum.
        const std::size_t frameLength = job.rxLength;
        const CBytes frame(job.rx.data(), frameLength);
        const bool good = job.rx[FrameOff::Sync] == FrameSync &&
                          FrameChecksum(frame) == le16(frame, frameLength - 2);
        publish(job, good ? Link::Finished : Link::SerialError);
        return;
    }
}

long TSerialThread::readPart(std::uint8_t* data, std::size_t size, long long totalMs, const Job& job)
{
    // The port is read in slices of at most 20 ms until the buffer is full, the deadline passes or
    // the job is dropped. A port error returns -1 even when some bytes had arrived.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(totalMs, 0LL));
    std::size_t got = 0;
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const long n = port_->read(data + got, size - got, static_cast<int>(std::clamp(left, 0LL, SliceMs)));
        if (n < 0)
            return -1;
        got += static_cast<std::size_t>(n);
        // left is measured before the read, so after the deadline one last 0 ms read is still
        // made.
        if (got >= size || left <= 0 || dropped(job))
            return static_cast<long>(got);
    }
}

int TSerialThread::readFramed(Job& job)
{
    // Setting the time-outs clears NoResponse; a total of t ms plus 1 ms per byte.
    job.noResponse = false;
    job.rxLength = 0;
    // The header wait is the command's time-out plus 20 ms.
    const long header = readPart(job.rx.data(), FrameOverhead,
                                 static_cast<long long>(job.readTimeout) + FrameOverhead, job);
    if (dropped(job))
        return ReadDropped;
    if (header < 0)
        return ReadFailed;
    job.rxLength = static_cast<std::size_t>(header);
    if (static_cast<std::size_t>(header) < FrameOverhead || job.rx[FrameOff::Sync] != FrameSync)
        return ReadShort;

    const std::uint32_t l = le32(job.rx, FrameOff::Length);
    // A length that would not fit the receive buffer is refused before any payload is read.
    if (l > Link::BufferSize - FrameOverhead)
        return ReadTooLarge;
    if (l != 0) {
        job.noResponse = false;
        // The payload may take 2 ms per byte, e.g. 2000 ms for L = 1000.
        const long payload = readPart(job.rx.data() + FrameOverhead, l, 2LL * l, job);
        if (dropped(job))
            return ReadDropped;
        if (payload < 0)
            return ReadFailed;
        job.rxLength += static_cast<std::size_t>(payload);
        if (static_cast<std::uint32_t>(payload) < l)
            return ReadShort;
    }
    // Success clears the count so publish hands back 0.
    job.retriesLeft = 0;
    return ReadOk;
}

int TSerialThread::readFixed(Job& job)
{
    job.noResponse = false;
    job.rxLength = 0;
    // The fixed length must lie in 1..BufferSize; anything else is refused as too large.
    if (job.fixedReadLength < 1 || static_cast<std::size_t>(job.fixedReadLength) > Link::BufferSize)
        return ReadTooLarge;
    const auto size = static_cast<std::size_t>(job.fixedReadLength);
    const long n = readPart(job.rx.data(), size, static_cast<long long>(job.readTimeout) + job.fixedReadLength, job);
    if (dropped(job))
        return ReadDropped;
    if (n < 0)
        return ReadFailed;
    job.rxLength = static_cast<std::size_t>(n);
    // A full read whose first byte is not the expected one is treated like a short one and
    // repeats.
    if (static_cast<std::size_t>(n) < size || job.rx[0] != static_cast<std::uint8_t>(job.expectedFirstByte))
        return ReadShort;
    job.retriesLeft = 0;
    return ReadOk;
}

} // namespace sv
