/*
 * Runs the transfer engine against a simulated unit in the same process, with a real link thread
 * between them and the test acting as both the timers and the user interface. Harness loads the
 * model's sections into the unit, writes application files to a fresh temporary directory, and
 * puts a probe-timing port under the link thread. It then ticks the engine until neither timer is
 * armed. Every interface callback is recorded in public fields for the test to check. Several
 * abort triggers set abortNow, which run() turns into a press of Abort.
 */
#pragma once
// The transfer engine with the real link thread and a simulated unit in the
// same process; the test ticks the timers. Hooks on the progress texts and the
// messages let a test act at a given step (press Abort, change a file).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "fake_prompter.h"
#include "link/transfer_engine.h"
#include "model/standard_image.h"
#include "sim_port.h"
#include "unit.h"

namespace sv::test {

// Tells of every message as it is shown.
class HookPrompter : public FakePrompter {
public:
    // Optional callback, run with the recorded entry of each message; when empty only the base
    // records it.
    std::function<void(const Shown&)> onMessage;
    void message(std::string_view text, std::string_view caption, Icon icon) override
    {
        // The base call comes first, so shown.back() handed to the hook is this message.
        FakePrompter::message(text, caption, icon);
        if (onMessage)
            onMessage(shown.back());
    }
};

// Notes when each boot loader probe goes out.
class ProbeClockPort : public SimPort {
public:
    using SimPort::SimPort;
    // Only a write of exactly the four probe bytes is timed; every write, probe or not, still goes
    // on to SimPort.
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        static constexpr std::uint8_t Probe[4] = {'!', 'D', 'L', '\n'};
        if (size == 4 && std::equal(data, data + 4, Probe)) {
            // The link thread writes here while the test thread reads probeTimes(), so both sides
            // take the same mutex.
            std::lock_guard<std::mutex> g(m_);
            times_.push_back(std::chrono::steady_clock::now());
        }
        return SimPort::write(data, size);
    }
    // Returns a copy taken under the lock, so the caller can count or iterate without racing the
    // link thread.
    std::vector<std::chrono::steady_clock::time_point> probeTimes() const
    {
        std::lock_guard<std::mutex> g(m_);
        return times_;
    }

private:
    // Mutable so the const probeTimes() can lock it.
    mutable std::mutex m_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

// Implements both engine interfaces itself, so every timer request and interface call lands in a
// plain field that run() and the tests read.
class Harness : public EngineTimers, public TransferUi {
public:
    // An appVersionOfFile of zero gives both application files the unit's own version; a nonzero
    // value writes that version into both instead.
    explicit Harness(sim::UnitConfig config, std::uint16_t appVersionOfFile = 0)
        : unit(config), engine(*this, *this, prompter)
    {
        for (auto& [address, bytes] : sim::defaultSections(config))
            unit.setSection(address, bytes);
        std::random_device rd;
        // Two random numbers form the directory name, so harnesses running side by side do not
        // share files.
        dir = std::filesystem::temp_directory_path() / ("sv-engine-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        writeAppFile(StandardAppFile, appVersionOfFile ? appVersionOfFile : config.appVersion);
        writeAppFile(RfAppFile, appVersionOfFile ? appVersionOfFile : config.appVersion);
        // simPort keeps a raw pointer for the probe times and write counts; the port itself is
        // moved into the link thread.
        auto port = std::make_unique<ProbeClockPort>(unit);
        simPort = port.get();
        link = std::make_unique<TSerialThread>(std::move(port), "sim");
        link->start();
        engine.setLink(link.get());
        engine.setDownloadDir(dir.string());
        engine.watchLink();
        // Ticks whatever watchLink scheduled until nothing is pending, so each test starts from a
        // settled link.
        run();
    }
    ~Harness() override
    {
        // Stops the link thread first, while the unit its port talks to is still alive.
        link->stop();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // Truncates any existing file, so a test can replace or shorten an application or loader
        // file between operations.
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file of the version and 100 filler bytes: enough for a send that needs no update.
    void writeAppFile(const char* name, std::uint16_t version)
    {
        // 26 leading bytes plus 100 filler bytes, all 0x5A, with the version written at offset 0.
        std::vector<std::uint8_t> f(26 + 100, 0x5A);
        putLe16(f, 0, version);
        writeFile(name, f);
    }

    // Ticks the timers until nothing is pending.
    void run()
    {
        // The 20-second ceiling keeps a stuck operation from hanging the test; the assertion at
        // the end reports it instead.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((linkTimer || progressTimer) && std::chrono::steady_clock::now() < giveUp) {
            // Checked on each pass: once the port has timed stopAfterProbes probes, abortNow is
            // set and acted on below.
            if (stopAfterProbes >= 0 && simPort->probeTimes().size() >= static_cast<std::size_t>(stopAfterProbes))
                abortNow = true;
            if (progressTimer) {
                // The progress timer is one-shot: cleared before the call, so the engine can arm
                // it again from inside onProgressTimer.
                progressTimer = 0;
                engine.onProgressTimer();
            }
            if (!linkTimer)
                continue;
            // While a request is outstanding and no abort is due, the loop sleeps 200 µs and
            // ticks, as a real timer fires during an exchange; once abortNow is set this branch is
            // skipped and Abort is pressed even with the request still pending.
            if (link->state() == Link::Requested && !abortNow) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                // Compared with the port's write count.
                if (stopAfterExchanges >= 0 && simPort->writes >= stopAfterExchanges)
                    abortNow = true;
                if (abortWhenWaiting && waitingNow)
                    abortNow = true;
                engine.onLinkTimer(); // the timer ticks while the exchange runs
                continue;
            }
            // Abort closes the progress window the same way closeProgress does, but only once,
            // since progressOpen is cleared first.
            if (abortNow && progressOpen) {
                progressOpen = false;
                engine.progressClosed(2);
            }
            engine.onLinkTimer();
        }
        // The loop also ends when time runs out; this turns that case into a failure instead of a
        // silent pass.
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the operation did not end";
    }
    // After an abort: waits until the link has left the dropped exchange.
    void waitForIdleLink()
    {
        // Polls for at most about two seconds (2000 × 1 ms) and returns as soon as busy() is
        // false.
        for (int i = 0; i < 2000 && link->busy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // EngineTimers
    void setLinkTimer(int ms) override { linkTimer = ms; }
    // run() only checks whether a timer is armed; the milliseconds are never waited out.
    void setProgressTimer(int ms) override { progressTimer = ms; }
    // TransferUi
    void openProgress(const std::string& t, const std::string& c, const std::string& s) override
    {
        progressOpen = true;
        title = t;
        caption = c;
        // The opening status is recorded at position 0, so progress holds every text of the
        // operation in order.
        progress.push_back({s, 0});
    }
    void setProgress(const std::string& text, int position) override
    {
        progress.push_back({text, position});
        // abortAfter counts down on each match: with the default 1 the first showing triggers the
        // abort, with 2 the second.
        if (!abortText.empty() && text == abortText && --abortAfter <= 0)
            abortNow = true;
        // Runs after the entry is recorded, so a hook can act at an exact text and position before
        // the engine's next request.
        if (onProgress)
            onProgress(text, position);
    }
    void closeProgress() override
    {
        // Guarded so that a window already closed by Abort is neither counted nor reported to the
        // engine again.
        if (progressOpen) {
            progressOpen = false;
            ++closed;
            engine.progressClosed(2);
        }
    }
    void setLinkStatus(const std::string& text) override { linkStatus = text; }
    void showUnitInformation(const UnitInfo& info) override { shownInfo.push_back(info); }
    void handOverConfiguration(CBytes rx, const UnitInfo&) override { handed.assign(rx.begin(), rx.end()); }
    void operationEnded(Operation op, const Outcome& outcome) override { ended.push_back({op, outcome}); }
    // waitings keeps every change in order; waitingNow holds the latest for abortWhenWaiting in
    // run().
    void setWaiting(bool w) override
    {
        waitingNow = w;
        waitings.push_back(w);
    }
    void showUpdate(const std::string& text) override { updates.push_back(text); }
    void setBlock(int block, int count) override { blocks.push_back({block, count}); }
    void showLinkDetail(const std::string& text) override { linkDetail = text; }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> m;
        for (auto& s : prompter.shown)
            m.push_back(s.text);
        return m;
    }
    // Counts the requests in the unit's record that carry this command byte.
    int requestsOf(std::uint8_t command) const
    {
        int n = 0;
        for (const sim::Request& r : unit.requests())
            n += r.fields.command == command;
        return n;
    }

    sim::Unit unit;
    HookPrompter prompter;
    TransferEngine engine;
    std::unique_ptr<TSerialThread> link;
    ProbeClockPort* simPort = nullptr;
    std::filesystem::path dir;
    int linkTimer = 0, progressTimer = 0;
    bool progressOpen = false;
    int closed = 0;
    std::string title, caption, linkStatus;
    std::vector<std::pair<std::string, int>> progress;
    std::vector<UnitInfo> shownInfo;
    std::vector<std::uint8_t> handed;
    std::vector<std::pair<Operation, Outcome>> ended;
    // Abort when this progress text shows for the `abortAfter`-th time.
    std::string abortText;
    int abortAfter = 1;
    int stopAfterExchanges = -1;
    int stopAfterProbes = -1; // Abort once this many probes went out
    bool abortWhenWaiting = false; // Abort once the window says the unit does not answer
    bool waitingNow = false;
    std::vector<bool> waitings;
    std::vector<std::string> updates;
    std::vector<std::pair<int, int>> blocks;
    std::string linkDetail;
    bool abortNow = false;
    std::function<void(const std::string&, int)> onProgress;
};

// Builds a standard image with the two port protocols and `entries` data map entries of 64 bytes
// from offset 396, each byte set to its index times 7 so that a misplaced copy shows. With 3
// entries, bytes 396 to 587 are filled. Only the first imageLength() bytes are returned.
inline std::vector<std::uint8_t> standardImage(ProtocolIndex p1, ProtocolIndex p2, std::uint16_t entries = 3)
{
    StandardConfig cfg;
    cfg.ResetPort(0, p1);
    cfg.ResetPort(1, p2);
    cfg.description = "Engine test";
    putLe16(cfg.dataMap, 394, entries);
    for (std::size_t i = 396; i < 396 + 64u * entries; ++i)
        cfg.dataMap[i] = static_cast<std::uint8_t>(i * 7);
    cfg.BuildImage();
    return {cfg.image.begin(), cfg.image.begin() + static_cast<std::ptrdiff_t>(cfg.imageLength())};
}

// The role defaults to a remote.
inline sim::UnitConfig model(std::uint16_t code, std::uint16_t role = sim::RoleRemote)
{
    return sim::UnitConfig::forModel(code, role);
}

} // namespace sv::test
