/*
 * Adapts the transfer engine to Qt. This object serves as both the engine's timers and its user
 * interface, so the engine calls back into it for Timer1, Timer2, the progress window and the
 * status texts. startLink runs a serial thread and queues its settled results back to this
 * object's thread. The update, block and waiting texts are kept here as well as in the window, so
 * a progress window that opens later starts with them; operationEnded clears them.
 */
#include "app/qt_transfer.h"

#include "app/info_form.h"
#include "app/qt_prompter.h"
#include "platform/qt_serial_port.h"

QtTransfer::QtTransfer(QWidget* window, sv::Prompter& prompter)
    : QObject(window), window_(window), engine_(*this, *this, prompter)
{
    linkTimer_.setObjectName("Timer1");
    progressTimer_.setObjectName("Timer2");
    progressTimer_.setSingleShot(true);
    connect(&linkTimer_, &QTimer::timeout, this, [this] { engine_.onLinkTimer(); });
    connect(&progressTimer_, &QTimer::timeout, this, [this] { engine_.onProgressTimer(); });
}

QtTransfer::~QtTransfer() { stopLink(); }

void QtTransfer::startLink(const QString& device)
{
    stopLink();
    link_ = std::make_unique<sv::TSerialThread>(sv::platform::makeQtSerialPort, toStdString(device));
    // A finished exchange is acted on at once, not on the next tick of Timer1.
    link_->setOnSettled([this] { QMetaObject::invokeMethod(this, &QtTransfer::linkSettled, Qt::QueuedConnection); });
    link_->start();
    engine_.setLink(link_.get());
    engine_.watchLink();
}

void QtTransfer::stopLink()
{
    // The engine drops its pointer before the thread is stopped and destroyed.
    engine_.setLink(nullptr);
    if (link_) {
        link_->stop();
        link_.reset();
    }
}

void QtTransfer::linkSettled()
{
    // This runs only while Timer1 is running, because a stopped timer means the engine is not
    // polling the link.
    if (linkTimer_.isActive())
        engine_.onLinkTimer();
}

void QtTransfer::setLinkTimer(int intervalMs)
{
    // An interval of zero or less stops the timer.
    if (intervalMs <= 0)
        linkTimer_.stop();
    else
        linkTimer_.start(intervalMs);
}

void QtTransfer::setProgressTimer(int intervalMs)
{
    if (intervalMs <= 0)
        progressTimer_.stop();
    else
        progressTimer_.start(intervalMs);
}

void QtTransfer::openProgress(const std::string& title, const std::string& caption, const std::string& status)
{
    auto* form = new TProgressForm(window_);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setTexts(toQString(title), toQString(caption), toQString(status));
    form->setUpdateText(updateText_);
    form->setBlockText(blockText_);
    form->setWaiting(waiting_);
    progress_ = form;
    // exec blocks in a local event loop until the form closes, and the engine then gets the
    // result, which is 2 for Abort or any other close. The form deletes itself on close, and that
    // clears progress_.
    const int result = form->exec();
    engine_.progressClosed(result);
}

void QtTransfer::setProgress(const std::string& text, int position)
{
    if (progress_)
        progress_->setProgress(toQString(text), position);
}

void QtTransfer::closeProgress()
{
    if (progress_)
        progress_->done(TProgressForm::ResultAborted);
    else
        progressTimer_.stop(); // the window was not open yet: it never opens
}

void QtTransfer::setLinkStatus(const std::string& text)
{
    linkStatus_ = toQString(text);
    // "Ready" drops the stored port detail, so panel 1's tip is empty again.
    if (text == "Ready")
        linkDetail_.clear();
    if (onLinkStatus)
        onLinkStatus(linkStatus_);
}

void QtTransfer::showLinkDetail(const std::string& text)
{
    linkDetail_ = toQString(text);
    // The status is sent again so the listener can read the new linkDetail(). Before any status
    // has been set, nothing is sent.
    if (onLinkStatus && !linkStatus_.isEmpty())
        onLinkStatus(linkStatus_);
}

void QtTransfer::setWaiting(bool waiting)
{
    waiting_ = waiting;
    if (progress_)
        progress_->setWaiting(waiting);
}

void QtTransfer::showUpdate(const std::string& text)
{
    updateText_ = toQString(text);
    if (progress_)
        progress_->setUpdateText(updateText_);
}

void QtTransfer::setBlock(int block, int count)
{
    // Block 3 of 10 reads "block 3 of 10". A count of zero or less gives an empty text, which
    // hides the line.
    blockText_ = count > 0 ? QString("block %1 of %2").arg(block).arg(count) : QString();
    if (progress_)
        progress_->setBlockText(blockText_);
}

void QtTransfer::showUnitInformation(const sv::UnitInfo& info) { ShowUnitInformation(window_, info); }

void QtTransfer::handOverConfiguration(sv::CBytes rxImage, const sv::UnitInfo& info)
{
    if (onConfigurationReceived)
        onConfigurationReceived(rxImage, info);
}

void QtTransfer::operationEnded(sv::Operation op, const sv::Outcome& outcome)
{
    // These are cleared before the callback, so the next operation's window opens without this
    // operation's lines.
    updateText_.clear();
    blockText_.clear();
    waiting_ = false;
    if (onOperationEnded)
        onOperationEnded(op, outcome);
}
