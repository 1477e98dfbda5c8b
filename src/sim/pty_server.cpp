#include "pty_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sv::sim {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

int msUntil(Clock::time_point t, Clock::time_point now)
{
    if (t <= now)
        return 0;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - now).count();
    return static_cast<int>(std::min<long long>((us + 999) / 1000, 60000));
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
    std::vector<std::uint8_t> out;
    std::size_t outPos = 0;
    Clock::time_point lastInput = Clock::now();
    // Pacing: bytes allowed so far = elapsed time since the burst began x baud / 10.
    Clock::time_point burstStart{};
    std::uint64_t burstSent = 0;
    const double bytesPerSecond = options.baud / 10.0;
    // Paced input: bytes are taken no faster than the line delivers them, in
    // small pieces, so a request is complete only after its line time.
    Clock::time_point rxFreeAt = Clock::now();
    constexpr std::size_t PacedPiece = 64;
    std::uint8_t buf[4096];

    for (;;) {
        Clock::time_point now = Clock::now();
        bool pending = outPos < out.size();
        std::uint64_t allowed = 0;
        int timeout = -1;
        if (pending && options.pace) {
            double elapsed = std::chrono::duration<double>(now - burstStart).count();
            auto due = static_cast<std::uint64_t>(elapsed * bytesPerSecond) + 1;
            allowed = due > burstSent ? due - burstSent : 0;
            if (allowed == 0) {
                auto next = burstStart + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>((burstSent) / bytesPerSecond));
                timeout = std::max(1, msUntil(next, now));
            }
        }
        if (unit.receiving()) {
            int idle = msUntil(lastInput + std::chrono::milliseconds(options.idleResetMs), now);
            if (idle == 0) {
                unit.resetReceiver();
            } else {
                timeout = timeout < 0 ? idle : std::min(timeout, idle);
            }
        }

        const bool inputDue = !options.pace || now >= rxFreeAt;
        if (!inputDue) {
            int wait = std::max(1, msUntil(rxFreeAt, now));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        pollfd fds[3] = {{master_, static_cast<short>(inputDue ? POLLIN : 0), 0}, {stopFd, POLLIN, 0},
                         {inputFd, POLLIN, 0}};
        if (pending && (!options.pace || allowed > 0))
            fds[0].events |= POLLOUT;
        int r = ::poll(fds, 3, timeout);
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
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            ssize_t n = ::read(master_, buf, options.pace ? PacedPiece : sizeof buf);
            if (n > 0) {
                lastInput = Clock::now();
                if (options.pace)
                    rxFreeAt = std::max(rxFreeAt, lastInput) +
                               std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(n) / bytesPerSecond));
                auto reply = unit.receive(CBytes(buf, static_cast<std::size_t>(n)));
                if (!reply.empty()) {
                    if (outPos == out.size()) {
                        out.clear();
                        outPos = 0;
                        burstStart = Clock::now();
                        burstSent = 0;
                    }
                    out.insert(out.end(), reply.begin(), reply.end());
                }
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return errno;
            }
        }
        if ((fds[0].revents & POLLOUT) && outPos < out.size()) {
            std::size_t n = out.size() - outPos;
            if (options.pace)
                n = static_cast<std::size_t>(std::min<std::uint64_t>(n, allowed));
            ssize_t w = ::write(master_, out.data() + outPos, n);
            if (w > 0) {
                outPos += static_cast<std::size_t>(w);
                burstSent += static_cast<std::uint64_t>(w);
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                if (onProblem)
                    onProblem(std::string("write: ") + std::strerror(errno));
                out.clear();
                outPos = 0;
            }
        }
    }
}

} // namespace sv::sim
