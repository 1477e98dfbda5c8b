/*
 * Lists a device's modules by name and highlights the first. Ok or a double click stores the
 * highlighted row in `tag_` and accepts; Cancel rejects. Items are added in the order of
 * `device.modules`, so a row index is also that module's index.
 */
#include "profibus/profi_module_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TProfiModuleForm::TProfiModuleForm(const sv::MapDevice& device, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("ProfiModuleForm");
    setWindowTitle("Select Module");
    setModal(true);

    list_ = new QListWidget(this);
    list_->setObjectName("ModuleList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const sv::MapModule& m : device.modules) {
        // The names come from the GSD file, which is Latin-1.
        const std::string name = m.name();
        list_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    // With no modules nothing is highlighted, so Ok does nothing and only Cancel or closing
    // leaves.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    const QFontMetrics fm = list_->fontMetrics();
    // Room for about 30 characters across and 12 lines down.
    list_->setMinimumSize(fm.horizontalAdvance(QString(30, QChar('n'))), fm.height() * 12);
    // A double click goes straight to the Ok handler.
    connect(list_, &QListWidget::itemDoubleClicked, this, &TProfiModuleForm::OkButtonClick);

    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TProfiModuleForm::OkButtonClick);
    connect(cancel, &QPushButton::clicked, this, &TProfiModuleForm::CancelButtonClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(list_, 1);
    main->addLayout(buttons);
    list_->setFocus();
}

void TProfiModuleForm::OkButtonClick()
{
    const QList<QListWidgetItem*> items = list_->selectedItems();
    // Without a highlighted row the dialog stays open.
    if (items.isEmpty())
        return;
    // If the dialog never accepts, `tag_` keeps its initial 0.
    tag_ = list_->row(items.first());
    accept();
}

void TProfiModuleForm::CancelButtonClick() { reject(); }
