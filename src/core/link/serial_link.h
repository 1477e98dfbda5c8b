#pragma once
// The link thread: owns the port and performs one exchange with the unit at a
// time. The transfer engine fills the transmit buffer and the modes, then hands
// the exchange over through LinkState; the thread reports the outcome there.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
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
    TSerialThread(std::unique_ptr<SerialPort> port, std::string device);
    ~TSerialThread(); // stops and joins

    void start();
    // Closes the port and asks the thread to stop; returns when it has ended.
    void stop();

    // Engine side: store 1 (release) after filling the buffers and modes.
    void request() { setState(Link::Requested); }
    int state() const { return LinkState.load(std::memory_order_acquire); }
    void setState(int s);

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
    void run();
    std::unique_ptr<SerialPort> port_;
    std::string device_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace sv
