/*
 * Shows one transfer's progress as a fixed-width modal dialog: a bold caption, a status line,
 * three optional lines and a 0 to 100 bar above a centered Abort button. The owner fills it
 * through the setters. An extra line appears only while its text is non-empty, and the window's
 * height follows the visible lines. Abort, like any other close, ends the dialog with
 * ResultAborted.
 */
#include "app/progress_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ProgressForm");
    setWindowTitle("Transfer");
    // A title bar without a close button, so Abort is the way out, while Escape still goes through
    // reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    caption_ = new QLabel(this);
    caption_->setObjectName("ProgressCaption");
    QFont f = caption_->font();
    f.setBold(true);
    caption_->setFont(f);
    caption_->setAlignment(Qt::AlignCenter);
    fileText_ = new QLabel(this);
    fileText_->setObjectName("FileText");
    fileText_->setAlignment(Qt::AlignCenter);
    // The three extra lines start hidden and wrap, so a long text makes the window taller instead
    // of wider.
    auto extraLine = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->hide();
        return l;
    };
    updateText_ = extraLine("UpdateText");
    blockText_ = extraLine("BlockText");
    waitText_ = extraLine("WaitText");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ProgressBar");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    abort_ = new QPushButton("Abort", this);
    abort_->setObjectName("AbortButton");
    abort_->setDefault(true); // Enter aborts; nothing else here takes keys

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(fileText_);
    layout->addWidget(blockText_);
    layout->addWidget(updateText_);
    layout->addWidget(waitText_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setFixedSize(360, 150);

    connect(abort_, &QPushButton::clicked, this, [this] { done(ResultAborted); });
}

void TProgressForm::setTexts(const QString& title, const QString& caption, const QString& status)
{
    setWindowTitle(title);
    caption_->setText(caption);
    fileText_->setText(status);
}

void TProgressForm::setProgress(const QString& text, int position)
{
    fileText_->setText(text);
    // Out-of-range positions are pinned to the bar's range: 130 shows 100 and -5 shows 0.
    bar_->setValue(std::clamp(position, 0, 100));
}

void TProgressForm::showLine(QLabel* label, const QString& text)
{
    label->setText(text);
    // An empty text hides the line, so the resize below shrinks the window back toward its
    // 150-pixel minimum.
    label->setVisible(!text.isEmpty());
    // The system's window, taller by the lines we add.
    setFixedSize(360, std::max(150, layout()->sizeHint().height()));
}

void TProgressForm::setUpdateText(const QString& text) { showLine(updateText_, text); }
void TProgressForm::setBlockText(const QString& text) { showLine(blockText_, text); }

void TProgressForm::setWaiting(bool waiting)
{
    showLine(waitText_, waiting ? QString(WaitingText) : QString());
    if (waiting) {
        // While the unit is silent, Abort takes focus and the window comes forward, so Enter stops
        // the wait.
        abort_->setFocus();
        activateWindow();
    }
}

QString TProgressForm::statusText() const { return fileText_->text(); }
int TProgressForm::position() const { return bar_->value(); }
