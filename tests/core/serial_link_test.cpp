// The link thread against a unit played on a pseudo-terminal: what it writes,
// how it reads, retries, gives up, and what LinkState and the buffers show.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "link/serial_link.h"
#include "pty_port.h"

using namespace sv;
using sv::test::Bytes8;
using sv::test::PtyPeer;
using sv::test::PtyPort;
using Clock = std::chrono::steady_clock;

namespace {

// A frame built byte by byte: sync, length, command, status, 10 zero header
// bytes, payload, checksum over bytes 5 .. 17 + L.
Bytes8 frame(std::uint8_t command, const Bytes8& payload = {}, int checksumDelta = 0)
{
    Bytes8 f{0xBA};
    const auto l = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<std::uint8_t>(l >> (8 * i)));
    f.push_back(command);
    f.resize(18, 0);
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (std::size_t i = 5; i < f.size(); ++i)
        sum += f[i];
    sum += static_cast<unsigned>(checksumDelta);
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(static_cast<std::uint8_t>(sum >> 8));
    return f;
}

Bytes8 pattern(std::size_t n)
{
    Bytes8 b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

template <typename Pred>
bool within(int ms, Pred pred)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool waitState(const TSerialThread& link, int state, int ms = 2000)
{
    return within(ms, [&] { return link.state() == state; });
}

// Waits for the outcome of a request: any state but 1.
int outcome(const TSerialThread& link, int ms = 2000)
{
    within(ms, [&] { return link.state() != Link::Requested; });
    return link.state();
}

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = std::make_unique<TSerialThread>(std::make_unique<PtyPort>(), peer.path());
        link->start();
        ASSERT_TRUE(waitState(*link, Link::Idle));
    }

    // A framed request as the engine issues it.
    void requestFrame(const Bytes8& request, int readTimeout = 500, int retries = 0)
    {
        std::copy(request.begin(), request.end(), link->TxBuffer.begin());
        link->WriteMode = 0;
        link->ReadMode = 0;
        link->ReadTimeout = readTimeout;
        link->RetriesLeft = retries;
        link->request();
    }

    void requestFixed(const Bytes8& request, int length, std::uint8_t first, int retries = 0)
    {
        std::copy(request.begin(), request.end(), link->TxBuffer.begin());
        link->WriteMode = 1;
        link->RawWriteLength = static_cast<int>(request.size());
        link->ReadMode = 1;
        link->FixedReadLength = length;
        link->ExpectedFirstByte = first;
        link->ReadTimeout = 100;
        link->RetriesLeft = retries;
        link->request();
    }

    Bytes8 rx(std::size_t n) const { return Bytes8(link->RxBuffer.begin(), link->RxBuffer.begin() + n); }

    PtyPeer peer;
    std::unique_ptr<TSerialThread> link;
};

TEST_F(SerialLinkTest, FramedReplyIsTakenAndClearsNoResponse)
{
    const Bytes8 request = frame(0x01);
    link->NoResponse = true;
    requestFrame(request);
    ASSERT_EQ(peer.read(request.size(), 1000), request);

    const Bytes8 reply = frame(0x81, pattern(244));
    peer.write(reply);
    ASSERT_EQ(outcome(*link), Link::Finished);
    EXPECT_EQ(rx(reply.size()), reply);
    EXPECT_FALSE(link->NoResponse);
    EXPECT_EQ(link->RetriesLeft, 0);
}

// The largest reply fills the receive buffer exactly; one byte more is refused
// as soon as the header announces it, before any payload is read.
TEST_F(SerialLinkTest, ReplySizeLimit)
{
    const std::size_t maxPayload = Link::BufferSize - 20;
    const Bytes8 request = frame(0x05);

    requestFrame(request);
    ASSERT_EQ(peer.read(request.size(), 1000), request);
    const Bytes8 largest = frame(0x85, pattern(maxPayload));
    peer.write(largest);
    ASSERT_EQ(outcome(*link, 5000), Link::Finished);
    EXPECT_TRUE(std::equal(largest.begin(), largest.end(), link->RxBuffer.begin()));

    link->setState(Link::Idle);
    requestFrame(request);
    ASSERT_EQ(peer.read(request.size(), 1000), request);
    Bytes8 header = frame(0x85);
    const auto l = static_cast<std::uint32_t>(maxPayload + 1);
    std::memcpy(&header[1], &l, 4); // little-endian host
    peer.write(header);
    EXPECT_EQ(outcome(*link), Link::TooLarge);
    EXPECT_TRUE(peer.read(1, 100).empty()) << "no retry after an oversize announcement";
}

// Damaged replies that count as no reply: the same request is written again,
// and the answer to that one is taken.
TEST_F(SerialLinkTest, WrongOrShortReplyIsRequestedAgain)
{
    const Bytes8 good = frame(0x81, pattern(8));
    Bytes8 wrongSync = good;
    wrongSync[0] = 0xBB;
    const Bytes8 shortHeader(good.begin(), good.begin() + 12);
    const Bytes8 shortPayload(good.begin(), good.end() - 3);

    for (const Bytes8& bad : {wrongSync, shortHeader, shortPayload}) {
        SCOPED_TRACE(bad.size());
        const Bytes8 request = frame(0x01);
        requestFrame(request, 50);
        ASSERT_EQ(peer.read(request.size(), 1000), request);
        peer.write(bad);
        ASSERT_EQ(peer.read(request.size(), 1000), request) << "request not repeated";
        EXPECT_EQ(link->state(), Link::Requested);
        peer.write(good);
        ASSERT_EQ(outcome(*link), Link::Finished);
        EXPECT_EQ(rx(good.size()), good);
    }
}

// With RetriesLeft 0 a unit answering garbage is asked again and again until
// the engine cancels; the cancel stands.
TEST_F(SerialLinkTest, RetriesWithoutLimitUntilCancelled)
{
    const Bytes8 request = frame(0x01);
    Bytes8 garbage = frame(0x81);
    garbage[0] = 0x00;
    requestFrame(request, 50);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(peer.read(request.size(), 1000), request) << "attempt " << i;
        peer.write(garbage);
    }
    link->cancel();
    ASSERT_TRUE(within(1000, [&] { return !link->busy(); }));
    EXPECT_EQ(link->state(), Link::Idle);
    peer.read(0x1000, 100); // a last request may have been on its way
    EXPECT_TRUE(peer.read(1, 150).empty()) << "still retrying after the cancel";
}

TEST_F(SerialLinkTest, SilentUnitIsAskedThreeTimesThenGivenUp)
{
    const Bytes8 request = frame(0x01);
    requestFrame(request, 50, 3);
    ASSERT_EQ(outcome(*link), Link::Finished);
    EXPECT_TRUE(link->NoResponse);
    EXPECT_EQ(link->RetriesLeft, 0);

    Bytes8 three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), request.begin(), request.end());
    EXPECT_EQ(peer.read(0x1000, 150), three);
}

TEST_F(SerialLinkTest, WrongChecksumIsASerialErrorWithoutRetry)
{
    const Bytes8 request = frame(0x01);
    const Bytes8 damaged = frame(0x81, pattern(30), 1);
    requestFrame(request, 500, 3);
    ASSERT_EQ(peer.read(request.size(), 1000), request);
    peer.write(damaged);
    ASSERT_EQ(outcome(*link), Link::SerialError);
    EXPECT_EQ(rx(damaged.size()), damaged) << "the damaged reply stays readable";
    EXPECT_TRUE(peer.read(1, 150).empty());
}

// Read failures: a serial error, unless that failure used up the last retry.
TEST_F(SerialLinkTest, ReadFailureFollowsTheRetryRule)
{
    struct Case {
        int retries;
        int state;
        bool noResponse;
    };
    for (const Case c : {Case{0, Link::SerialError, false}, Case{2, Link::SerialError, false},
                         Case{1, Link::Finished, true}}) {
        SCOPED_TRACE(c.retries);
        auto gone = std::make_unique<PtyPeer>();
        TSerialThread lone(std::make_unique<PtyPort>(), gone->path());
        lone.start();
        ASSERT_TRUE(waitState(lone, Link::Idle));
        const Bytes8 request = frame(0x01);
        std::copy(request.begin(), request.end(), lone.TxBuffer.begin());
        lone.ReadTimeout = 2000;
        lone.RetriesLeft = c.retries;
        lone.request();
        ASSERT_EQ(gone->read(request.size(), 1000), request);
        gone.reset(); // the reading side hangs up
        EXPECT_EQ(outcome(lone), c.state);
        EXPECT_EQ(lone.NoResponse, c.noResponse);
    }
}

// What is written: a frame by its own length (16 bytes for command 0x7F), raw
// modes by RawWriteLength. With no reply expected the exchange ends at once
// and leaves NoResponse as it was.
TEST_F(SerialLinkTest, WriteLengthsAndNoReplyMode)
{
    struct Case {
        int writeMode;
        Bytes8 tx;
        int rawLength;
        std::size_t written;
        bool noResponse;
    };
    Bytes8 probe = pattern(40);
    probe[5] = 0x7F;
    const Bytes8 withPayload = frame(0x03, pattern(300));
    for (const Case& c : {Case{0, withPayload, 0, withPayload.size(), false}, Case{0, probe, 0, 16, true},
                          Case{1, pattern(100), 77, 77, true}, Case{2, pattern(9000), 9000, 9000, false}}) {
        SCOPED_TRACE(c.written);
        std::copy(c.tx.begin(), c.tx.end(), link->TxBuffer.begin());
        link->WriteMode = c.writeMode;
        link->RawWriteLength = c.rawLength;
        link->ReadMode = 2;
        link->NoResponse = c.noResponse;
        link->request();
        EXPECT_EQ(peer.read(c.written, 1000), Bytes8(c.tx.begin(), c.tx.begin() + static_cast<long>(c.written)));
        EXPECT_TRUE(peer.read(1, 50).empty());
        ASSERT_EQ(outcome(*link), Link::Finished);
        EXPECT_EQ(link->NoResponse, c.noResponse);
    }
}

// Lengths the transmit buffer cannot hold are refused, nothing is written.
TEST_F(SerialLinkTest, ImpossibleWriteLengthIsASerialError)
{
    Bytes8 huge = frame(0x03);
    const std::uint32_t l = 0x8000 - 19;
    std::memcpy(&huge[1], &l, 4);
    struct Case {
        int writeMode;
        int rawLength;
    };
    for (const Case c : {Case{0, 0}, Case{1, -1}, Case{2, 0x8001}}) {
        std::copy(huge.begin(), huge.end(), link->TxBuffer.begin());
        link->WriteMode = c.writeMode;
        link->RawWriteLength = c.rawLength;
        link->ReadMode = 2;
        link->request();
        EXPECT_EQ(outcome(*link), Link::SerialError);
        link->setState(Link::Idle);
    }
    EXPECT_TRUE(peer.read(1, 100).empty());
}

TEST_F(SerialLinkTest, FixedLengthReplyChecksItsFirstByte)
{
    const Bytes8 probe{0x55, 0xAA};
    requestFixed(probe, 4, 0x06);
    ASSERT_EQ(peer.read(2, 1000), probe);
    peer.write({0x15, 1, 2, 3}); // wrong first byte: asked again
    ASSERT_EQ(peer.read(2, 1000), probe);
    peer.write({0x06, 1, 2, 3});
    ASSERT_EQ(outcome(*link), Link::Finished);
    EXPECT_EQ(rx(4), (Bytes8{0x06, 1, 2, 3}));

    link->setState(Link::Idle);
    requestFixed(probe, 4, 0x06, 2);
    ASSERT_EQ(peer.read(2, 1000), probe);
    peer.write({0x06, 1}); // short
    ASSERT_EQ(peer.read(2, 1000), probe);
    peer.write({0x07, 1, 2, 3});
    ASSERT_EQ(outcome(*link), Link::Finished);
    EXPECT_TRUE(link->NoResponse);
}

// A reply completed after the engine cancelled is not stored; a request made
// right after the cancel gets its own exchange and its own reply.
TEST_F(SerialLinkTest, CancelDuringReadStands)
{
    const Bytes8 first = frame(0x04);
    requestFrame(first, 5000);
    ASSERT_EQ(peer.read(first.size(), 1000), first);
    const Bytes8 late = frame(0x84, pattern(10));
    peer.write(late.data(), 12);
    const auto cancelled = Clock::now();
    link->cancel();
    peer.write(late.data() + 12, late.size() - 12);
    ASSERT_TRUE(within(1000, [&] { return !link->busy(); }));
    EXPECT_LT(Clock::now() - cancelled, std::chrono::milliseconds(1000));
    EXPECT_EQ(link->state(), Link::Idle);

    requestFrame(first, 5000);
    ASSERT_EQ(peer.read(first.size(), 1000), first);
    link->cancel();
    const Bytes8 second = frame(0x05);
    requestFrame(second, 5000);
    ASSERT_EQ(peer.read(second.size(), 1000), second) << "the cancelled read held the thread";
    const Bytes8 reply = frame(0x85, pattern(5));
    peer.write(reply);
    ASSERT_EQ(outcome(*link), Link::Finished);
    EXPECT_EQ(rx(reply.size()), reply);
}

TEST_F(SerialLinkTest, StopEndsTheThreadPromptly)
{
    requestFrame(frame(0x01), 10000);
    ASSERT_EQ(peer.read(20, 1000).size(), 20u);
    auto t0 = Clock::now();
    link->stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500)) << "during a read";

    // A write the peer never takes (a pseudo-terminal holds a few KiB).
    TSerialThread stuck(std::make_unique<PtyPort>(), peer.path());
    stuck.start();
    ASSERT_TRUE(waitState(stuck, Link::Idle));
    std::fill(stuck.TxBuffer.begin(), stuck.TxBuffer.end(), 0x41);
    stuck.WriteMode = 1;
    stuck.RawWriteLength = 0x8000;
    stuck.ReadMode = 2;
    stuck.request();
    ASSERT_TRUE(within(1000, [&] { return stuck.busy(); }));
    t0 = Clock::now();
    stuck.stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500)) << "during a write";
    EXPECT_EQ(stuck.state(), Link::Requested);
}

// A port that fails to open leaves the link waiting; each request tries the
// device again and ends with 5 while it still fails.
TEST(SerialLinkPort, PortThatCannotBeOpenedIsTriedAgainOnEachRequest)
{
    PtyPeer peer;
    auto holder = std::make_unique<PtyPort>(); // another program has the port
    ASSERT_TRUE(holder->open(peer.path()));
    TSerialThread link(std::make_unique<PtyPort>(), peer.path());
    link.start();
    ASSERT_TRUE(waitState(link, Link::PortFailed));
    EXPECT_FALSE(link.portOpen());
    const Bytes8 request = frame(0x01);
    std::copy(request.begin(), request.end(), link.TxBuffer.begin());
    link.request();
    EXPECT_EQ(outcome(link), Link::PortFailed);
    EXPECT_TRUE(peer.read(1, 50).empty());

    holder.reset(); // the other program let go
    link.request();
    ASSERT_EQ(peer.read(request.size(), 1000), request);
    peer.write(frame(0x81));
    EXPECT_EQ(outcome(link), Link::Finished);
    EXPECT_TRUE(link.portOpen());

    for (const std::string& device : {std::string("/dev/sv-no-such-port")}) {
        TSerialThread none(std::make_unique<PtyPort>(), device);
        none.start();
        ASSERT_TRUE(waitState(none, Link::PortFailed));
        none.request();
        EXPECT_EQ(outcome(none), Link::PortFailed);
        const auto t0 = Clock::now();
        none.stop();
        EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
    }
}

// A terminal that can be unplugged: hung up when its other end has gone.
class UnpluggablePort : public PtyPort {
public:
    bool gone() override
    {
        pollfd p{fd_, 0, 0};
        return fd_ >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    std::string errorText() const override { return "Input/output error"; }
};

// The device goes away (the unit's end of the terminal closes) and comes back
// at the same path: the link closes the port, says so, and the next request
// opens the device afresh. Lost during an exchange the request ends with 4;
// lost while idle the next request does not notice.
TEST(SerialLinkPort, ADeviceThatWentAwayIsOpenedAfreshByTheNextRequest)
{
    namespace fs = std::filesystem;
    for (const bool duringExchange : {true, false}) {
        SCOPED_TRACE(duringExchange ? "during an exchange" : "while idle");
        const fs::path device = fs::temp_directory_path() / ("sv-link-" + std::to_string(::getpid()));
        fs::remove(device);
        auto first = std::make_unique<PtyPeer>();
        fs::create_symlink(first->path(), device);
        int made = 0;
        TSerialThread link(
            [&made]() -> std::unique_ptr<SerialPort> {
                ++made;
                return std::make_unique<UnpluggablePort>();
            },
            device.string());
        link.start();
        ASSERT_TRUE(waitState(link, Link::Idle));
        const Bytes8 request = frame(0x01);
        std::copy(request.begin(), request.end(), link.TxBuffer.begin());
        link.ReadTimeout = 100;

        if (duringExchange) {
            link.request();
            ASSERT_EQ(first->read(request.size(), 1000), request);
            first.reset(); // unplugged while the reply is awaited
            EXPECT_EQ(outcome(link), Link::SerialError);
            EXPECT_TRUE(link.portLost());
            EXPECT_FALSE(link.portOpen());
            EXPECT_EQ(link.portError(), "Input/output error");
            link.setState(Link::Idle);
        } else {
            first.reset();
        }

        // Plugged in again: a new terminal behind the same path.
        PtyPeer second;
        fs::remove(device);
        fs::create_symlink(second.path(), device);
        link.request();
        ASSERT_EQ(second.read(request.size(), 1000), request);
        second.write(frame(0x81));
        EXPECT_EQ(outcome(link), Link::Finished);
        EXPECT_TRUE(link.portOpen());
        EXPECT_FALSE(link.portLost());
        EXPECT_EQ(made, 2);
        link.stop();
        fs::remove(device);
    }
}

// A unit that stops answering is asked again, and the link counts it.
TEST(SerialLinkPort, RepeatsCountTheAsksOfASilentUnit)
{
    PtyPeer peer;
    TSerialThread link(std::make_unique<PtyPort>(), peer.path());
    link.start();
    ASSERT_TRUE(waitState(link, Link::Idle));
    const Bytes8 request = frame(0x01);
    std::copy(request.begin(), request.end(), link.TxBuffer.begin());
    link.ReadTimeout = 20;
    link.request();
    ASSERT_EQ(peer.read(request.size(), 1000), request);
    EXPECT_EQ(link.repeats(), 0);
    ASSERT_EQ(peer.read(request.size(), 1000), request); // asked again
    EXPECT_TRUE(within(1000, [&] { return link.repeats() >= 1; }));
    link.cancel();
}

// The port is made and opened in the link thread; an engine that moved on
// while the port was opening keeps its state, and a request made then is served.
TEST(SerialLinkPort, OpensInTheThreadAndKeepsAnEarlyEngineState)
{
    PtyPeer peer;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id madeOn;
    TSerialThread link(
        [&]() -> std::unique_ptr<SerialPort> {
            madeOn = std::this_thread::get_id();
            released.wait();
            return std::make_unique<PtyPort>();
        },
        peer.path());
    link.start();
    EXPECT_EQ(link.state(), Link::Starting);
    link.setState(Link::StartOperation);
    release.set_value();
    ASSERT_FALSE(within(50, [&] { return link.state() != Link::StartOperation; }));

    const Bytes8 request = frame(0x01);
    std::copy(request.begin(), request.end(), link.TxBuffer.begin());
    link.request();
    ASSERT_EQ(peer.read(request.size(), 1000), request);
    peer.write(frame(0x81));
    EXPECT_EQ(outcome(link), Link::Finished);
    EXPECT_NE(madeOn, std::this_thread::get_id());
}

} // namespace
