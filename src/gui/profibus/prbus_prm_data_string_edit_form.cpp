/*
 * Lists the text entries of one parameter definition, highlights the one matching the given value,
 * and on Ok turns the highlighted entry back into a value. The constructor fills the list from
 * `choice_`, whose entries are indices into `gsd_.texts`, and sizes it to fit. `result()` maps the
 * highlighted row to its text's value, and both `changed()` and `writeBack()` go through it, so
 * they always agree on what Ok would give.
 */
#include "profibus/prbus_prm_data_string_edit_form.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TPrBusPrmDataStringEditForm::TPrBusPrmDataStringEditForm(const sv::GsdDescription& gsd, sv::GsdPrmDef def,
                                                         std::int32_t& value, sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), gsd_(gsd), def_(std::move(def)), value_(value), given_(value),
      choice_(sv::PrmTextList(gsd, def_, value))
{
    setObjectName("PrBusPrmDataStringEditForm");
    setWindowTitle(QString::fromLatin1(def_.name.data(), static_cast<qsizetype>(def_.name.size())));

    list_ = new QListWidget(this);
    list_->setObjectName("PrmTxtList");
    setHint(list_, "Select Value");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    int widest = 0;
    const QFontMetrics fm = list_->fontMetrics();
    for (std::size_t entry : choice_.entries) {
        // Texts of a GSD file are Latin-1.
        const std::string& t = gsd_.texts[entry].text;
        const QString text = QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
        list_->addItem(text);
        widest = std::max(widest, fm.horizontalAdvance(text));
    }
    // When no entry matches the given value, `selected` is out of range and nothing is
    // highlighted; `result()` then returns the given value.
    if (choice_.selected < choice_.entries.size())
        list_->setCurrentRow(static_cast<int>(choice_.selected));
    // The list is as wide as its widest text or the window title, whichever is wider, plus 48.
    list_->setMinimumWidth(std::max(widest, fm.horizontalAdvance(windowTitle())) + 48);
    // Rows for the entries plus one, clamped to 6..16: 3 entries give 6 rows, 20 entries give 16
    // and the list scrolls.
    list_->setMinimumHeight(fm.height() * std::clamp(static_cast<int>(choice_.entries.size()) + 1, 6, 16));
    connect(list_, &QListWidget::itemDoubleClicked, this, &TPrBusPrmDataStringEditForm::PrmTxtListDblClick);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(list_, 1);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    list_->setFocus();
}

std::int32_t TPrBusPrmDataStringEditForm::result() const
{
    const QList<QListWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty())
        return given_;
    const int row = list_->row(items.first());
    // A row outside `entries` gives the value unchanged rather than reading past the list.
    if (row < 0 || static_cast<std::size_t>(row) >= choice_.entries.size())
        return given_;
    const std::int32_t entryValue = gsd_.texts[choice_.entries[static_cast<std::size_t>(row)]].value;
    // Not the entry's value alone: `given_` goes along, because for the bit types the value holds
    // the whole byte.
    return sv::PrmTextResult(def_, entryValue, given_);
}

bool TPrBusPrmDataStringEditForm::changed() const { return result() != given_; }

void TPrBusPrmDataStringEditForm::writeBack() { value_ = result(); }

// A double click takes the same path as the Ok button.
void TPrBusPrmDataStringEditForm::PrmTxtListDblClick() { OkButtonClick(); }
