/*
 * Lets the user pick the kind of a new project from radio buttons in up to two groups, RF and
 * standard, whose button ids are sv::ProjectKind values. The model decides which groups are shown.
 * A check in one group clears the other group. Ok stores the checked id of a visible group as the
 * chosen kind and accepts; with nothing checked, Ok does nothing.
 */
#include "app/sel_proj_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/main_rules.h"
#include "controls/widget_builders.h"
#include "model/project_file.h"

namespace {

// items and kinds run in parallel: the i-th button gets the i-th kind as its id, so kinds needs at
// least as many entries as items.
QGroupBox* makeGroup(const QString& title, const QStringList& items, const QList<int>& kinds, QButtonGroup* buttons,
                     QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        buttons->addButton(r, kinds[i]);
        layout->addWidget(r);
    }
    layout->addStretch();
    tabLandsOnChecked(buttons); // each group is one Tab stop
    return box;
}

} // namespace

TSelProjForm::TSelProjForm(int model, QWidget* parent) : QDialog(parent)
{
    setObjectName("SelProjForm");
    setWindowTitle("Select Project Type");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    label_ = new QLabel("Select Project:", this);
    rfButtons_ = new QButtonGroup(this);
    stdButtons_ = new QButtonGroup(this);
    rfGroup_ = makeGroup("SondreVale RF Projects", {"SondreVale RF Network", "Transparent Profibus Bridge"},
                         {sv::ProjectKind::RfNetwork, sv::ProjectKind::ProfibusBridge}, rfButtons_, this);
    stdGroup_ = makeGroup("SondreVale Projects", {"SondreVale D/E", "SondreVale D/P", "SondreVale E/P"},
                          {sv::ProjectKind::StandardDE, sv::ProjectKind::StandardDP, sv::ProjectKind::StandardEP},
                          stdButtons_, this);
    rfGroup_->setObjectName("RFGroup");
    stdGroup_->setObjectName("StdGroup");
    ok_ = new QPushButton("Ok", this);
    ok_->setObjectName("OkButton");
    ok_->setDefault(true);

    auto* groups = new QHBoxLayout;
    groups->addWidget(rfGroup_);
    groups->addWidget(stdGroup_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // When only one group is shown, it takes the label's text as its title and the label is
    // hidden.
    switch (sv::newDialogGroups(model)) {
    case sv::NewDialogGroups::RfOnly:
        stdGroup_->hide();
        rfGroup_->setTitle("Select Project:");
        label_->hide();
        break;
    case sv::NewDialogGroups::StandardOnly:
        rfGroup_->hide();
        stdGroup_->setTitle("Select Project:");
        label_->hide();
        break;
    case sv::NewDialogGroups::Both: break;
    }

    // A choice in one group clears the other's.
    auto exclusive = [](QButtonGroup* other) {
        // An exclusive group will not uncheck its checked button, so exclusivity is turned off
        // while every button is cleared.
        other->setExclusive(false);
        for (QAbstractButton* b : other->buttons())
            b->setChecked(false);
        other->setExclusive(true);
    };
    connect(rfButtons_, &QButtonGroup::idClicked, this, [this, exclusive](int) { exclusive(stdButtons_); });
    connect(stdButtons_, &QButtonGroup::idClicked, this, [this, exclusive](int) { exclusive(rfButtons_); });
    connect(ok_, &QPushButton::clicked, this, &TSelProjForm::OkButtonClick);
    // The size is taken after the hides, so the fixed size fits only the groups that are shown.
    setFixedSize(sizeHint());
}

void TSelProjForm::OkButtonClick()
{
    // The standard group is tried first. A check in a hidden group is ignored, and checkedId() is
    // -1 when nothing is checked.
    for (QButtonGroup* g : {stdButtons_, rfButtons_}) {
        QWidget* box = g == stdButtons_ ? stdGroup_ : rfGroup_;
        if (!box->isHidden() && g->checkedId() != -1) {
            kind_ = static_cast<std::uint16_t>(g->checkedId());
            accept();
            return;
        }
    }
    // Nothing chosen: the dialog stays open.
}
