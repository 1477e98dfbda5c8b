#pragma once
// The serial port as the link thread uses it. The real one sits on the
// operating system's serial devices (src/platform); tests use pseudo-terminals.
// A port object is created, used and destroyed in the link thread; only
// interrupt() may be called from another thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sv {

struct SerialPort {
    virtual ~SerialPort() = default;
    // Opens the device exclusively and sets 115200 baud, 8 data bits, no parity,
    // one stop bit, no flow control, DTR and RTS off. False when any of it fails.
    virtual bool open(const std::string& device) = 0;
    // Throws away what was received and not read yet (the transmit side is left alone).
    virtual void purgeReceive() = 0;
    // Blocks until the port has taken all bytes. False when the write failed.
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
    // Reads up to `size` bytes, waiting at most `totalTimeoutMs` for all of them.
    // Returns the number of bytes read (fewer on a time-out), or -1 when the read failed.
    virtual long read(std::uint8_t* data, std::size_t size, int totalTimeoutMs) = 0;
    virtual void close() = 0;
    // Any thread: a write or read blocked now returns soon (the write with false,
    // the read with what it has), and so does every later one. Used when the link
    // stops, so that a peer that takes no bytes cannot hold the thread.
    virtual void interrupt() {}
    // True when the device has gone away (unplugged, its node removed, the other
    // end hung up): the port is of no more use and is opened afresh next time.
    // May look at the device; link thread only.
    virtual bool gone() { return false; }
    // The operating system's words for the last failure, or empty.
    virtual std::string errorText() const { return {}; }
};

} // namespace sv
