#pragma once
// The progress window of a transfer: caption, a label, one status line, a bar
// and "Abort", which closes the window with result 2.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultAborted = 2;

    explicit TProgressForm(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& caption, const QString& status);
    void setProgress(const QString& text, int position);
    // Lines beside the system's status: the firmware update's versions, its
    // block, and that the unit does not answer (which puts Abort in focus).
    void setUpdateText(const QString& text);
    void setBlockText(const QString& text);
    void setWaiting(bool waiting);
    QString statusText() const;
    int position() const;
    QPushButton* abortButton() const { return abort_; }
    // Closing the window any way means result 2.
    void reject() override { done(ResultAborted); }

    static constexpr const char* WaitingText = "The unit does not answer; still asking. Press Abort to stop.";

private:
    void showLine(QLabel* label, const QString& text);
    QLabel* caption_;
    QLabel* fileText_;
    QLabel* updateText_;
    QLabel* blockText_;
    QLabel* waitText_;
    QProgressBar* bar_;
    QPushButton* abort_;
};
