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
    bool pace = false;            // take requests and send replies no faster than the line would
    unsigned baud = 115200;       // 10 bits per byte
    int idleResetMs = 200;        // a partial request older than this is dropped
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
    int serve(Unit& unit, const ServeOptions& options, int stopFd, int inputFd);

    // Told of every problem worth a line on stderr.
    std::function<void(const std::string&)> onProblem;

private:
    int master_ = -1;
    int slave_ = -1; // kept open so the master never sees a hang-up between clients
    std::string slavePath_;
};

} // namespace sv::sim
