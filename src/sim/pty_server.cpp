#include "pty_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sv::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes go to the unit and to the terminal in chunks of this size; the
// read-ahead from the terminal is a few of them, so the next chunk is always
// taken while one is still on the line.
constexpr std::size_t ChunkSize = 64;
constexpr std::size_t ReadAhead = 4 * ChunkSize;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// One direction of the line: bytes queue behind each other at 10 bits a byte.
// The deadline of every chunk is counted from the start of the busy spell, so
// it advances from the previous deadline and never drifts; an idle line starts
// a new spell when the next bytes come.
class LineClock {
public:
    LineClock(bool paced, unsigned baud) : paced_(paced), baud_(baud == 0 ? 115200 : baud) {}

    // The moment the last of `n` more bytes, ready at `now`, has crossed the line.
    Clock::time_point add(std::size_t n, Clock::time_point now)
    {
        if (!paced_)
            return now;
        if (bytes_ == 0 || end() < now) {
            start_ = now;
            bytes_ = 0;
        }
        bytes_ += n;
        return end();
    }

private:
    Clock::time_point end() const
    {
        // 10 bits a byte, in nanoseconds: exact for any baud, no rounding carried.
        return start_ + std::chrono::nanoseconds(bytes_ * 10'000'000'000ULL / baud_);
    }

    bool paced_;
    std::uint64_t baud_;
    Clock::time_point start_{};
    std::uint64_t bytes_ = 0;
};

struct Chunk {
    std::vector<std::uint8_t> bytes;
    Clock::time_point due;
    std::size_t done = 0; // bytes of a reply chunk already written
};

// Appends `data` as chunks, each due when its last byte has crossed the line.
void queueChunks(std::deque<Chunk>& queue, LineClock& line, CBytes data, bool paced, Clock::time_point now)
{
    const std::size_t step = paced ? ChunkSize : std::max<std::size_t>(data.size(), 1);
    for (std::size_t at = 0; at < data.size(); at += step) {
        const std::size_t n = std::min(step, data.size() - at);
        queue.push_back({std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                   data.begin() + static_cast<std::ptrdiff_t>(at + n)),
                         line.add(n, now)});
    }
}

void note(LineCounts& counts, Clock::time_point at)
{
    if (counts.taken + counts.sent == 0)
        counts.first = at;
    counts.last = at;
}

} // namespace

PtyServer::PtyServer()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        int e = errno;
        ::close(master_);
        errno = e;
        fail("grantpt/unlockpt");
    }
    const char* name = ptsname(master_);
    if (!name) {
        int e = errno;
        ::close(master_);
        errno = e;
        fail("ptsname");
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
        int e = errno;
        if (slave_ >= 0)
            ::close(slave_);
        ::close(master_);
        errno = e;
        fail("open slave");
    }
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(slave_, TCSANOW, &t);
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
}

PtyServer::~PtyServer()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

int PtyServer::serve(Unit& unit, const ServeOptions& options, int stopFd, int inputFd)
{
    const bool paced = options.pace;
    LineClock toUnit(paced, options.baud), fromUnit(paced, options.baud);
    std::deque<Chunk> rx, tx; // on the line towards the unit, and towards the terminal
    std::size_t rxQueued = 0; // bytes read ahead from the terminal, not yet at the unit
    Clock::time_point lastTaken = Clock::now();
    counts_ = {};
    std::uint8_t buf[4096];

    for (;;) {
        Clock::time_point now = Clock::now();

        // What has crossed the line reaches the unit; its replies go on the line back.
        while (!rx.empty() && rx.front().due <= now) {
            Chunk c = std::move(rx.front());
            rx.pop_front();
            rxQueued -= c.bytes.size();
            note(counts_, now);
            counts_.taken += c.bytes.size();
            lastTaken = now;
            auto reply = unit.receive(c.bytes);
            if (!reply.empty())
                queueChunks(tx, fromUnit, reply, paced, Clock::now());
        }
        if (rx.empty() && unit.receiving() &&
            now - lastTaken >= std::chrono::milliseconds(options.idleResetMs)) {
            unit.resetReceiver();
        }

        // The next moment something is due.
        std::optional<Clock::time_point> wakeAt;
        auto wakeBy = [&wakeAt](Clock::time_point t) { wakeAt = wakeAt ? std::min(*wakeAt, t) : t; };
        if (!rx.empty())
            wakeBy(rx.front().due);
        if (!tx.empty() && tx.front().due > now)
            wakeBy(tx.front().due);
        if (rx.empty() && unit.receiving())
            wakeBy(lastTaken + std::chrono::milliseconds(options.idleResetMs));

        const bool room = !paced || rxQueued < ReadAhead;
        const bool txDue = !tx.empty() && tx.front().due <= now;
        pollfd fds[3] = {{master_, static_cast<short>((room ? POLLIN : 0) | (txDue ? POLLOUT : 0)), 0},
                         {stopFd, POLLIN, 0},
                         {inputFd, POLLIN, 0}};
        timespec ts{};
        if (wakeAt) {
            const auto ns = std::max<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(*wakeAt - now).count(), 0);
            ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        int r = ::ppoll(fds, 3, wakeAt ? &ts : nullptr, nullptr);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (stopFd >= 0 && fds[1].revents != 0)
            return 0;
        if (inputFd >= 0 && fds[2].revents != 0) {
            ssize_t n = ::read(inputFd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return 0; // stdin closed: the one who started us is gone
        }
        if (room && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            const std::size_t want = paced ? ReadAhead - rxQueued : sizeof buf;
            ssize_t n = ::read(master_, buf, std::min(want, sizeof buf));
            if (n > 0) {
                queueChunks(rx, toUnit, CBytes(buf, static_cast<std::size_t>(n)), paced, Clock::now());
                rxQueued += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return errno;
            }
        }
        if (fds[0].revents & POLLOUT) {
            now = Clock::now();
            while (!tx.empty() && tx.front().due <= now) {
                Chunk& c = tx.front();
                ssize_t w = ::write(master_, c.bytes.data() + c.done, c.bytes.size() - c.done);
                if (w < 0) {
                    if (errno != EAGAIN && errno != EINTR) {
                        if (onProblem)
                            onProblem(std::string("write: ") + std::strerror(errno));
                        tx.clear();
                    }
                    break;
                }
                note(counts_, now);
                c.done += static_cast<std::size_t>(w);
                counts_.sent += static_cast<std::size_t>(w);
                if (c.done < c.bytes.size())
                    break; // the terminal is full: the rest when it has room
                tx.pop_front();
            }
        }
    }
}

} // namespace sv::sim
