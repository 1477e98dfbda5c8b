// The serial port on QSerialPort against a pseudo-terminal: settings, transfer
// both ways, read deadlines, purge, exclusive open, interrupt, and the link
// thread making and using it in its own thread without Qt warnings.

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <termios.h>

#include <cstring>

#include <thread>

#include "link/serial_link.h"
#include "platform/qt_serial_port.h"
#include "pty_port.h"

using sv::TSerialThread;
using sv::platform::QtSerialPort;
using sv::test::Bytes8;
using sv::test::PtyPeer;
namespace Link = sv::Link;

namespace {

Bytes8 bytes(const char* text)
{
    return Bytes8(text, text + std::strlen(text));
}

template <typename Pred>
bool within(int ms, Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class QtSerialPortTest : public QObject {
    Q_OBJECT
private slots:
    // A port that is set up right says nothing: no refusal of modem lines, no
    // socket notifier without an event dispatcher.
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void opensWithTheLinkSettingsAndTransfersBothWays()
    {
        PtyPeer peer;
        QtSerialPort port;
        QVERIFY2(port.open(peer.path()), qPrintable(port.errorString()));

        // The terminal as the port left it, seen through a second descriptor.
        const int fd = ::open(peer.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        termios tio{};
        QCOMPARE(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        QCOMPARE(::cfgetospeed(&tio), speed_t(B115200));
        QCOMPARE(::cfgetispeed(&tio), speed_t(B115200));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL | INPCK), tcflag_t(0));
        QCOMPARE(tio.c_lflag & (ICANON | ECHO), tcflag_t(0));

        Bytes8 out(3000);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>(i * 13);
        QVERIFY(port.write(out.data(), out.size()));
        QCOMPARE(peer.read(out.size(), 1000), out);

        const Bytes8 in = bytes("\xBA\x00\r\n\x11\x13\xFF");
        peer.write(in);
        Bytes8 got(in.size());
        QCOMPARE(port.read(got.data(), got.size(), 1000), long(in.size()));
        QCOMPARE(got, in);
    }

    void readEndsAtItsDeadlineWithWhatArrived()
    {
        PtyPeer peer;
        QtSerialPort port;
        QVERIFY(port.open(peer.path()));
        peer.write(bytes("abc"));
        std::uint8_t buf[10] = {};
        QElapsedTimer t;
        t.start();
        QCOMPARE(port.read(buf, sizeof buf, 150), 3L);
        QVERIFY2(t.elapsed() >= 140 && t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(Bytes8(buf, buf + 3), bytes("abc"));

        t.restart();
        QCOMPARE(port.read(buf, sizeof buf, 0), 0L);
        QVERIFY(t.elapsed() < 100);
    }

    void purgeDropsWhatWasReceivedBefore()
    {
        PtyPeer peer;
        QtSerialPort port;
        QVERIFY(port.open(peer.path()));
        peer.write(bytes("xstale bytes"));
        std::uint8_t first = 0;
        QCOMPARE(port.read(&first, 1, 1000), 1L); // the rest has arrived as well
        port.purgeReceive();
        peer.write(bytes("fresh"));
        std::uint8_t buf[12] = {};
        QCOMPARE(port.read(buf, sizeof buf, 200), 5L);
        QCOMPARE(Bytes8(buf, buf + 5), bytes("fresh"));
    }

    void openIsExclusive()
    {
        PtyPeer peer;
        QtSerialPort first;
        QVERIFY(first.open(peer.path()));
        QtSerialPort second;
        QVERIFY(!second.open(peer.path()));
        QVERIFY(!second.errorString().isEmpty());
        first.close();
        QVERIFY2(second.open(peer.path()), qPrintable(second.errorString()));

        QtSerialPort none;
        QVERIFY(!none.open("/dev/sv-no-such-port"));
        std::uint8_t b = 0;
        QVERIFY(!none.write(&b, 1));
        QCOMPARE(none.read(&b, 1, 10), -1L);
    }

    // A peer that takes nothing holds a write until the port is interrupted.
    void interruptEndsABlockedWrite()
    {
        PtyPeer peer;
        QtSerialPort port;
        QVERIFY(port.open(peer.path()));
        const Bytes8 big(0x10000, 0x41);
        std::atomic<bool> done{false};
        std::thread breaker([&] {
            within(100, [&] { return done.load(); });
            port.interrupt();
        });
        QElapsedTimer t;
        t.start();
        const bool written = port.write(big.data(), big.size());
        done = true;
        breaker.join();
        QVERIFY(!written);
        QVERIFY(t.elapsed() < 1000);
        std::uint8_t b = 0;
        QVERIFY(!port.write(&b, 1)); // and every later call
    }

    void linkThreadRunsOnIt()
    {
        PtyPeer peer;
        auto link = std::make_unique<TSerialThread>(&sv::platform::makeQtSerialPort, peer.path());
        link->start();
        QVERIFY(within(2000, [&] { return link->state() == Link::Idle; }));

        // A request with a 30-byte payload, answered by a reply without one.
        Bytes8 request{0xBA, 30, 0, 0, 0, 0x03};
        request.resize(18 + 30 + 2, 0x22);
        std::copy(request.begin(), request.end(), link->TxBuffer.begin());
        link->WriteMode = 0;
        link->ReadMode = 0;
        link->ReadTimeout = 500;
        link->request();
        QCOMPARE(peer.read(request.size(), 1000), request);
        Bytes8 reply{0xBA, 0, 0, 0, 0, 0x83};
        reply.resize(18, 0);
        reply.insert(reply.end(), {0x83, 0x00});
        peer.write(reply);
        QVERIFY(within(2000, [&] { return link->state() != Link::Requested; }));
        QCOMPARE(link->state(), Link::Finished);
        QCOMPARE(Bytes8(link->RxBuffer.begin(), link->RxBuffer.begin() + 20), reply);

        // The same device for a second link: held, so that one fails.
        TSerialThread second(&sv::platform::makeQtSerialPort, peer.path());
        second.start();
        QVERIFY(within(2000, [&] { return second.state() == Link::PortFailed; }));

        // Stopping during a long read.
        link->ReadTimeout = 10000;
        link->request();
        QCOMPARE(peer.read(request.size(), 1000).size(), request.size());
        QElapsedTimer t;
        t.start();
        link->stop();
        QVERIFY(t.elapsed() < 500);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QtSerialPortTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_serial_port_test.moc"
