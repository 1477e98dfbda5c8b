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
    engine_.setLink(nullptr);
    if (link_) {
        link_->stop();
        link_.reset();
    }
}

void QtTransfer::linkSettled()
{
    if (linkTimer_.isActive())
        engine_.onLinkTimer();
}

void QtTransfer::setLinkTimer(int intervalMs)
{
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
    progress_ = form;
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
    if (onLinkStatus)
        onLinkStatus(toQString(text));
}

void QtTransfer::showUnitInformation(const sv::UnitInfo& info) { ShowUnitInformation(window_, info); }

void QtTransfer::handOverConfiguration(sv::CBytes rxImage, const sv::UnitInfo& info)
{
    if (onConfigurationReceived)
        onConfigurationReceived(rxImage, info);
}

void QtTransfer::operationEnded(sv::Operation op, const sv::Outcome& outcome)
{
    if (onOperationEnded)
        onOperationEnded(op, outcome);
}
