/*
 * Edits a slave's parameter data. It keeps the given blocks in given_, copy_ and result_, and
 * copy_ is the one that edits change. showView rebuilds the rows from copy_ for one of three
 * views, the raw bytes, the common parameters or one module's, and selects a row. A double click
 * opens a text-list or a value editor for the row's definition. It writes the accepted value into
 * copy_ and shows the same view again with that row kept.
 */
#include "profibus/prbus_prm_data_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

#include "profibus/prbus_prm_data_string_edit_form.h"
#include "profibus/prbus_prm_data_value_edit_form.h"
#include "profibus/profi_module_form.h"

namespace {

// GSD texts are Latin-1.
QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

TPrBusPrmDataForm::TPrBusPrmDataForm(const sv::GsdDescription& gsd, const sv::MapDevice& selection,
                                     const sv::ParameterBlocks& blocks, sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), gsd_(gsd), selection_(selection), given_(blocks), copy_(blocks), result_(blocks)
{
    setObjectName("PrBusPrmDataForm");
    setWindowTitle("Parameter Data");

    auto viewButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        // Each view button is at least its text width plus 32 pixels.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 32);
        return b;
    };
    QPushButton* prmData = viewButton("PrmDataSButton", "Parameter Data");
    QPushButton* common = viewButton("CommonSButton", "Common");
    QPushButton* module = viewButton("ModuleSButton", "Module");
    // The module view needs a module to pick, so the button is off without one; the handler checks
    // again.
    module->setEnabled(!selection_.modules.empty());
    connect(prmData, &QPushButton::clicked, this, &TPrBusPrmDataForm::PrmDataSButtonClick);
    connect(common, &QPushButton::clicked, this, &TPrBusPrmDataForm::CommonSButtonClick);
    connect(module, &QPushButton::clicked, this, &TPrBusPrmDataForm::ModuleSButtonClick);

    descLabel_ = new QLabel(this);
    descLabel_->setObjectName("DescLabel");
    QFont bold = descLabel_->font();
    bold.setBold(true);
    descLabel_->setFont(bold);

    list_ = new QTreeWidget(this);
    list_->setObjectName("ParameterList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({"Byte", "Description", "Value"});
    const QFontMetrics fm = list_->fontMetrics();
    // Byte column fits "Byte 000"; the others hold 36 and 32 average characters, and the last one
    // stretches.
    list_->setColumnWidth(0, fm.horizontalAdvance("Byte 000") + 12);
    list_->setColumnWidth(1, fm.horizontalAdvance(QString(36, QChar('n'))));
    list_->setColumnWidth(2, fm.horizontalAdvance(QString(32, QChar('n'))));
    list_->header()->setStretchLastSection(true);
    list_->setMinimumSize(list_->columnWidth(0) + list_->columnWidth(1) + list_->columnWidth(2) + 24,
                          fm.height() * 22);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &TPrBusPrmDataForm::ParameterListDblClick);

    auto* views = new QHBoxLayout;
    views->addWidget(prmData);
    views->addWidget(common);
    views->addWidget(module);
    views->addStretch(1);
    auto* desc = new QHBoxLayout;
    desc->addWidget(new QLabel("Description:", this));
    desc->addWidget(descLabel_, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(10);
    main->addLayout(views);
    main->addLayout(desc);
    main->addWidget(list_, 1);
    main->addLayout(okCancelRow("Ok", "Cancel"));

    // The window opens on the raw view with its first row selected.
    showView(sv::PrmView::Raw, 0);
    list_->setFocus();
}

int TPrBusPrmDataForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    return items.isEmpty() ? -1 : list_->indexOfTopLevelItem(items.first());
}

void TPrBusPrmDataForm::selectRow(int row)
{
    list_->clearSelection();
    // An out-of-range row yields null, leaving nothing selected after the clear above.
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
        item->setSelected(true);
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
}

void TPrBusPrmDataForm::showView(sv::PrmView view, int select)
{
    view_ = view;
    // module_ picks the module whose parameters the Module view shows.
    rows_ = sv::PrmRows(gsd_, selection_, copy_, view_, module_);
    descLabel_->setText(latin1(sv::PrmViewTitle(view_)));
    list_->clear();
    for (const sv::PrmRow& r : rows_)
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{latin1(r.byte), latin1(r.description), latin1(r.value)}));
    selectRow(select);
}

void TPrBusPrmDataForm::PrmDataSButtonClick() { showView(sv::PrmView::Raw, 0); }

void TPrBusPrmDataForm::CommonSButtonClick() { showView(sv::PrmView::Common, 0); }

void TPrBusPrmDataForm::ModuleSButtonClick()
{
    if (selection_.modules.empty())
        return;
    TProfiModuleForm picker(selection_, this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const int chosen = picker.Tag();
    // The picker's Tag must name an existing module; anything else keeps the current view.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= selection_.modules.size())
        return;
    module_ = static_cast<std::size_t>(chosen);
    showView(sv::PrmView::Module, 0);
}

void TPrBusPrmDataForm::ParameterListDblClick()
{
    const int row = selectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return;
    const sv::PrmTarget target = rows_[static_cast<std::size_t>(row)].target;
    // A row whose block lies outside copy_ is ignored.
    if (target.block >= copy_.size())
        return;
    sv::ParameterBlock& block = copy_[target.block];

    if (!target.def) {
        // A row without a definition: the editor shows no type, and Ok changes nothing.
        std::int32_t ignored = 0;
        TPrBusPrmDataValueEditForm editor(sv::GsdPrmDef{}, ignored, prompter(), this);
        editor.exec();
        return;
    }
    const sv::GsdPrmDef& def = *target.def;
    // Without a value for this offset and definition, no editor opens.
    const std::optional<std::int32_t> current = sv::PrmEditorValue(block, target.offset, def);
    if (!current)
        return;
    std::int32_t value = *current;
    bool accepted = false;
    // Definitions that use a text list get the text editor; all others get the numeric one.
    if (sv::UsesTextList(gsd_, def)) {
        TPrBusPrmDataStringEditForm editor(gsd_, def, value, prompter(), this);
        accepted = editor.exec() == QDialog::Accepted;
    } else {
        TPrBusPrmDataValueEditForm editor(def, value, prompter(), this);
        accepted = editor.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    // The value goes into copy_ only on accept; redisplaying rebuilds the rows and reselects the
    // edited row.
    sv::WritePrmValue(block, target.offset, def, value);
    showView(view_, row);
}
