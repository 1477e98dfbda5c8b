#pragma once
// Serves a simulated unit on the master side of a pseudo-terminal; the editor
// opens the slave side as its serial port.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "unit.h"

namespace sv::sim {

struct ServeOptions {
    bool pace = false;            // take requests and send replies exactly at the line's speed
    unsigned baud = 115200;       // 10 bits per byte
    int idleResetMs = 200;        // a partial request older than this is dropped
};

// What went over the line while serving.
struct LineCounts {
    std::uint64_t taken = 0; // bytes the unit received
    std::uint64_t sent = 0;  // bytes the unit sent
    std::chrono::steady_clock::time_point first{}, last{}; // first and last byte, either way
    // Seconds from the first byte to the last.
    double span() const { return taken + sent == 0 ? 0.0 : std::chrono::duration<double>(last - first).count(); }
};

class PtyServer {
public:
    // Opens the pseudo-terminal in raw mode; throws std::system_error.
    PtyServer();
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    // Serves `unit` until `stopFd` becomes readable (a signal's self-pipe) or
    // `inputFd` reaches its end (stdin closed). Either may be -1. Returns 0, or
    // an errno value when the terminal fails.
    //
    // Paced, the line is modelled byte-exact in both directions: each chunk of
    // bytes has a deadline, the previous chunk's deadline plus its bytes x 10 /
    // baud (or, on an idle line, the moment its bytes came). A chunk from the
    // editor reaches the unit at its deadline; a chunk of a reply reaches the
    // terminal at its deadline. Only a bounded read-ahead is taken from the
    // terminal, so the editor's writes are held back by the line as by a UART.
    int serve(Unit& unit, const ServeOptions& options, int stopFd, int inputFd);

    const LineCounts& counts() const { return counts_; }

    // Told of every problem worth a line on stderr.
    std::function<void(const std::string&)> onProblem;

private:
    int master_ = -1;
    int slave_ = -1; // kept open so the master never sees a hang-up between clients
    std::string slavePath_;
    LineCounts counts_;
};

} // namespace sv::sim
