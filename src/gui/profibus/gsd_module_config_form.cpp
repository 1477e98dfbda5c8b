/*
 * Runs the module chooser. The rows computed from the GSD file and the remaining limits are shown
 * in their own order, so list row i is rows_[i]. Ok and double click proceed only with a
 * highlighted row. writeBack maps that row to the file's module index and fills chosen_ and
 * module_ only when an entry can be made for it.
 */
#include "profibus/gsd_module_config_form.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// GSD texts are Latin-1.
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

TGSDModuleConfigForm::TGSDModuleConfigForm(const sv::GsdDescription& gsd, const sv::SelectionLimits& limits,
                                           sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), gsd_(gsd), rows_(sv::ChooserRows(gsd, limits))
{
    setObjectName("GSDModuleConfigForm");
    setWindowTitle("Select GSD Module");

    list_ = new QTreeWidget(this);
    list_->setObjectName("ModuleList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({"Module", "Inputs", "Outputs", "In/Out", "Identifier"});
    for (const sv::ChooserRow& r : rows_)
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{latin1(r.module), latin1(r.inputs), latin1(r.outputs), latin1(r.inOut), latin1(r.identifier)}));

    // Columns as wide as their longest cell, at least as wide as a typical one.
    const QFontMetrics fm = list_->fontMetrics();
    // A size column fits a typical two-part size plus 16 pixels; the last column fits five
    // identifier bytes.
    const int sizeColumn = fm.horizontalAdvance("8 Bytes, 8 Words") + 16;
    const int least[5] = {fm.horizontalAdvance(QString(24, QChar('n'))), sizeColumn, sizeColumn, sizeColumn,
                          fm.horizontalAdvance("0x00, 0x00, 0x00, 0x00, 0x00") + 16};
    int width = 0;
    for (int c = 0; c < 5; ++c) {
        list_->resizeColumnToContents(c);
        // Each column gets the larger of its content width and its least width.
        list_->setColumnWidth(c, std::max(list_->columnWidth(c), least[c]));
        width += list_->columnWidth(c);
    }
    // Capped at 1100 pixels, so a file with long module names cannot force a huge dialog.
    list_->setMinimumWidth(std::min(width + 24, 1100));
    list_->setMinimumHeight(fm.height() * 22);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &TGSDModuleConfigForm::ModuleListDblClick);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(list_, 1);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    // Ok does nothing without a row: it is wired here, not to the base's handler.
    disconnect(okButton(), &QPushButton::clicked, nullptr, nullptr);
    connect(okButton(), &QPushButton::clicked, this, &TGSDModuleConfigForm::OkButtonClick);
    list_->setFocus();
}

int TGSDModuleConfigForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    return items.isEmpty() ? -1 : list_->indexOfTopLevelItem(items.first());
}

void TGSDModuleConfigForm::OkButtonClick()
{
    if (selectedRow() < 0)
        return;
    TPortDialog::OkButtonClick();
}

// A double click acts as Ok, with the same need for a highlighted row.
void TGSDModuleConfigForm::ModuleListDblClick() { OkButtonClick(); }

void TGSDModuleConfigForm::writeBack()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The list was filled in rows_ order and never sorted, so the row index is also the rows_
    // index.
    const std::uint16_t index = rows_[static_cast<std::size_t>(row)].gsdIndex;
    // chosen_ and module_ are set together, and only when an entry could be made; otherwise
    // chosenIndex stays empty.
    if (const std::optional<sv::MapModule> entry = sv::ChosenModule(gsd_, index)) {
        module_ = *entry;
        chosen_ = index;
    }
}
