#pragma once
// The transfer engine in the editor: QTimers drive it, the progress window and
// the unit information window show it, status panel 1 shows the link.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/progress_form.h"
#include "link/serial_link.h"
#include "link/transfer_engine.h"

class QtTransfer : public QObject, public sv::EngineTimers, public sv::TransferUi {
    Q_OBJECT
public:
    QtTransfer(QWidget* window, sv::Prompter& prompter);
    ~QtTransfer() override;

    sv::TransferEngine& engine() { return engine_; }
    // Stops the current link and starts one on `device`.
    void startLink(const QString& device);
    void stopLink();

    // Where status panel 1 goes, and where a received RF configuration goes.
    std::function<void(const QString&)> onLinkStatus;
    std::function<void(sv::CBytes, const sv::UnitInfo&)> onConfigurationReceived;
    // How each operation ended, for whoever waits on it.
    std::function<void(sv::Operation, const sv::Outcome&)> onOperationEnded;
    // Tests: instead of a modal progress window (nullptr = the real window).
    TProgressForm* progressForm() const { return progress_; }
    // The port the last serial error concerned, for status panel 1's tip;
    // empty while the link is Ready.
    const QString& linkDetail() const { return linkDetail_; }

    // EngineTimers
    void setLinkTimer(int intervalMs) override;
    void setProgressTimer(int intervalMs) override;
    // TransferUi
    void openProgress(const std::string& title, const std::string& caption, const std::string& status) override;
    void setProgress(const std::string& text, int position) override;
    void closeProgress() override;
    void setLinkStatus(const std::string& text) override;
    void showUnitInformation(const sv::UnitInfo& info) override;
    void handOverConfiguration(sv::CBytes rxImage, const sv::UnitInfo& info) override;
    void operationEnded(sv::Operation op, const sv::Outcome& outcome) override;
    void setWaiting(bool waiting) override;
    void showUpdate(const std::string& text) override;
    void setBlock(int block, int count) override;
    void showLinkDetail(const std::string& text) override;

private:
    // The link stored a result: Timer1's work runs now if the timer is on.
    void linkSettled();

    QWidget* window_;
    sv::TransferEngine engine_;
    std::unique_ptr<sv::TSerialThread> link_;
    QTimer linkTimer_;
    QTimer progressTimer_;
    QPointer<TProgressForm> progress_;
    // What the progress window shows beside the status, also when it opens late.
    QString updateText_, blockText_;
    bool waiting_ = false;
    QString linkStatus_, linkDetail_;
};
