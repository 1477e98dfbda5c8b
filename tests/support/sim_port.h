#pragma once
// A serial port wired straight to a simulated unit in the same process: what the
// link writes goes into the unit, what the unit answers is there to read.
// A read that finds too little returns at once (as after a time-out).

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "link/serial_port.h"
#include "unit.h"

namespace sv::test {

class SimPort : public SerialPort {
public:
    explicit SimPort(sim::Unit& unit) : unit_(unit) {}
    bool open(const std::string&) override { return true; }
    void purgeReceive() override
    {
        std::lock_guard<std::mutex> g(m_);
        pending_.clear();
    }
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard<std::mutex> g(m_);
        ++writes;
        writeSizes.push_back(size);
        const auto reply = unit_.receive(CBytes(data, size));
        pending_.insert(pending_.end(), reply.begin(), reply.end());
        return true;
    }
    long read(std::uint8_t* data, std::size_t size, int) override
    {
        std::lock_guard<std::mutex> g(m_);
        const std::size_t n = std::min(size, pending_.size());
        std::copy_n(pending_.begin(), n, data);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < size)
            unit_.resetReceiver(); // the line went quiet
        return static_cast<long>(n);
    }
    void close() override {}
    // Written by the link thread; `writes` may be read at any time,
    // `writeSizes` only while the link is idle.
    std::atomic<int> writes{0};
    std::vector<std::size_t> writeSizes;

private:
    sim::Unit& unit_;
    std::mutex m_;
    std::deque<std::uint8_t> pending_;
};

} // namespace sv::test
