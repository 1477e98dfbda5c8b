#pragma once
// Pseudo-terminals for link tests (POSIX only).
// PtyPeer holds the master side and plays the unit; PtyPort is a SerialPort on a
// terminal device path, as the link thread opens one, locked like a real port.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace sv::test {

using Bytes8 = std::vector<std::uint8_t>;

inline long long msLeft(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    return std::max<long long>(0, duration_cast<milliseconds>(deadline - steady_clock::now()).count());
}

inline void makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
}

// The unit's end of a pseudo-terminal.
class PtyPeer {
public:
    PtyPeer()
    {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        const char* name = ::ptsname(fd_);
        if (!name)
            throw std::runtime_error("no pseudo-terminal name");
        path_ = name;
        makeRaw(fd_);
    }
    ~PtyPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& path() const { return path_; }

    void write(const Bytes8& bytes) { write(bytes.data(), bytes.size()); }
    void write(const std::uint8_t* data, std::size_t size)
    {
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error("peer write failed");
            } else {
                if (msLeft(deadline) == 0)
                    throw std::runtime_error("peer write not taken");
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 20);
            }
        }
    }

    // Up to `size` bytes, waiting at most `timeoutMs` for all of them.
    Bytes8 read(std::size_t size, int timeoutMs)
    {
        Bytes8 out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::uint8_t buf[4096];
        while (out.size() < size) {
            const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, size - out.size()));
            if (n > 0) {
                out.insert(out.end(), buf, buf + n);
                continue;
            }
            // EIO: nobody has the terminal open at the moment.
            const long long left = msLeft(deadline);
            if (left == 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            const int wait = static_cast<int>(std::min<long long>(left, 20));
            if (::poll(&p, 1, wait) < 0 && errno != EINTR)
                break;
            if (p.revents & POLLHUP) // no one at the other end yet: poll would not wait
                ::usleep(static_cast<useconds_t>(wait) * 1000);
        }
        return out;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// A SerialPort on a terminal device. The device is locked with flock as well as
// TIOCEXCL, which a root user would pass.
class PtyPort : public SerialPort {
public:
    ~PtyPort() override { close(); }

    bool open(const std::string& device) override
    {
        close();
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd_, TIOCEXCL) != 0) {
            close();
            return false;
        }
        makeRaw(fd_);
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIC, &lines); // refused by a pseudo-terminal: not an error
        return true;
    }

    void purgeReceive() override
    {
        if (fd_ >= 0)
            ::tcflush(fd_, TCIFLUSH);
    }

    bool write(const std::uint8_t* data, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            if (fd_ < 0 || interrupted_.load())
                return false;
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 20);
            }
        }
        return true;
    }

    long read(std::uint8_t* data, std::size_t size, int totalTimeoutMs) override
    {
        if (fd_ < 0)
            return -1;
        std::size_t got = 0;
        bool hungUp = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalTimeoutMs);
        while (got < size) {
            const ssize_t n = ::read(fd_, data + got, size - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            // 0 is "nothing yet" for a raw terminal. EIO, or nothing left after a
            // hang-up: the other end has gone.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || hungUp)
                return -1;
            const long long left = msLeft(deadline);
            if (left == 0 || interrupted_.load())
                break;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 20)));
            hungUp = (p.revents & (POLLHUP | POLLERR)) != 0;
        }
        return static_cast<long>(got);
    }

    void close() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    void interrupt() override { interrupted_.store(true); }

protected:
    int fd_ = -1;

private:
    std::atomic<bool> interrupted_{false};
};

} // namespace sv::test
