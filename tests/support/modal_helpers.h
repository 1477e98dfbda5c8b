#pragma once
// What the GUI tests need around modal dialogs: a step that runs once the
// dialog's loop is up, a watchdog that closes what a failed step left open
// (a failed check inside a timer callback does not end exec()), children by
// object name and screenshots.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <utility>

namespace sv::test {

// The child `name` of type T; a missing one ends the test program.
template <typename T>
T* child(const QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(name);
    if (c == nullptr)
        qFatal("no child %s", name);
    return c;
}

// Saves `w` as $SV_TEST_TMP/<name>.png.
inline void saveShot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath());
    QVERIFY(w.grab().save(dir + "/" + name + ".png"));
}

// Runs `step` on the modal window of type T once its loop is running; `missed`
// when the active modal window is another one (or none).
template <typename T>
void whenModalIs(std::function<void(T&)> step, std::function<void()> missed)
{
    QTimer::singleShot(0, [step = std::move(step), missed = std::move(missed)] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w == nullptr) {
            missed();
            return;
        }
        step(*w);
    });
}

// Every `ms` while running, closes the modal windows that are still up, so that
// a test fails instead of hanging. A window that refuses to close is hidden.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int ms)
    {
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            while (QWidget* w = QApplication::activeModalWidget()) {
                qWarning("watchdog closes %s", qPrintable(w->windowTitle()));
                w->close();
                if (QApplication::activeModalWidget() == w)
                    w->hide();
            }
        });
    }
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace sv::test
