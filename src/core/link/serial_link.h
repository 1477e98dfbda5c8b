#pragma once
// The link thread: owns the port and performs one exchange with the unit at a
// time. The transfer engine fills the transmit buffer and the modes, then hands
// the exchange over through LinkState; the thread reports the outcome there.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/serial_port.h"

namespace sv {

namespace Link {
inline constexpr int Starting = 0;   // port not open yet
inline constexpr int Requested = 1;  // set by the engine: exchange requested
inline constexpr int Finished = 2;   // reply taken, none expected, or NoResponse set
inline constexpr int Idle = 3;       // port open; the engine also sets 3 to cancel
inline constexpr int SerialError = 4;
inline constexpr int PortFailed = 5;
inline constexpr int StartOperation = 6; // set by the engine; the thread ignores it
inline constexpr int TooLarge = 8;
inline constexpr std::size_t BufferSize = 0x8000;
} // namespace Link

class TSerialThread {
public:
    // Makes the port; called inside the link thread, so that a port bound to
    // the thread that created it (QSerialPort) lives and dies there.
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

    TSerialThread(PortFactory makePort, std::string device);
    // A port that may be created on any thread; it is still opened, used and
    // destroyed in the link thread.
    TSerialThread(std::unique_ptr<SerialPort> port, std::string device);
    ~TSerialThread(); // stops and joins
    TSerialThread(const TSerialThread&) = delete;
    TSerialThread& operator=(const TSerialThread&) = delete;

    // Starts the thread: it opens the port (state 3, or 5 when that fails) and
    // waits for requests. A second call does nothing. A request finding the port
    // closed (it failed to open, or the device went away) opens it afresh first;
    // when that fails the request ends with 5.
    void start();
    // Asks the thread to stop, breaks off an exchange in progress, and returns
    // when the thread has closed the port and ended. Safe to call twice.
    void stop();

    // Engine side. Change LinkState only through these, never by a bare store:
    // they hand the buffers over under the exchange lock and wake the thread.
    // request(): stores 1 (release) after the buffers and modes are filled.
    void request() { setState(Link::Requested); }
    // Cancel: the exchange in progress is dropped and stores no result.
    void cancel() { setState(Link::Idle); }
    void setState(int s);
    int state() const { return LinkState.load(std::memory_order_acquire); }
    // True while the thread works on an exchange (including one just cancelled
    // that it has not left yet).
    bool busy() const { return busy_.load(std::memory_order_acquire); }
    // The device path the thread opens.
    const std::string& device() const { return device_; }
    // True while the port is open.
    bool portOpen() const { return portOpen_.load(std::memory_order_acquire); }
    // True when the last exchange ended because the device went away: the port
    // is closed until the next request opens it afresh.
    bool portLost() const { return portLost_.load(std::memory_order_acquire); }
    // Why the port last failed to open or went away, in the system's words.
    std::string portError() const;
    // How often the exchange in progress was sent again because no good reply came.
    int repeats() const { return repeats_.load(std::memory_order_acquire); }
    // Called in the link thread each time it has stored a result (2, 4 or 8)
    // or the outcome of opening the port (3 or 5), so that whoever drives the
    // engine's link timer can run it at once instead of on its next tick. Must
    // be quick and thread-safe; set before start().
    void setOnSettled(std::function<void()> f) { onSettled_ = std::move(f); }

    std::array<std::uint8_t, Link::BufferSize> RxBuffer{};
    std::array<std::uint8_t, Link::BufferSize> TxBuffer{};
    int ReadMode = 0;  // 0 framed reply, 1 fixed-length reply, 2 no reply
    int WriteMode = 0; // 0 frame, 1 and 2 raw bytes
    std::atomic<int> LinkState{Link::Starting};
    int ReadTimeout = 500;
    int RawWriteLength = 0;
    int FixedReadLength = 0;
    int ExpectedFirstByte = 0;
    int RetriesLeft = 0;
    bool NoResponse = false;

private:
    struct Job; // the engine's fields as taken at the start of an exchange
    enum class Wait { Request, Stop };

    void run();
    Wait waitForWork();
    bool openPort();
    bool ensureOpen();
    void dropLostPort();
    void exchange();
    bool takeJob(Job& job);
    int readFramed(Job& job);
    int readFixed(Job& job);
    long readPart(std::uint8_t* data, std::size_t size, long long totalMs, const Job& job);
    bool dropped(const Job& job) const;
    void publish(const Job& job, int result);
    void wake();
    void settled();

    PortFactory makePort_;
    std::function<void()> onSettled_;
    std::string device_;
    std::unique_ptr<SerialPort> port_; // touched outside the link thread only under portMutex_
    std::mutex portMutex_;
    std::mutex handover_;                  // request/cancel against taking a job and storing a result
    std::atomic<std::uint32_t> requestSeq_{0}; // counts requests, so a late reply never answers a newer one
    std::atomic<std::uint32_t> wake_{0};       // waited on by the idle thread
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> portOpen_{false};
    std::atomic<bool> portLost_{false};
    std::atomic<int> repeats_{0};
    mutable std::mutex errorMutex_;
    std::string portError_; // under errorMutex_
    std::unique_ptr<Job> job_;
    std::thread thread_;
};

} // namespace sv
