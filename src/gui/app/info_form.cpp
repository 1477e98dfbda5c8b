/*
 * Runs the "Unit Information" dialog, built with fixed geometry: six rows of a caption and a
 * read-only edit inside a sunken frame, an Ok button centred below it, and a More button that
 * stays hidden. showInfo fills every edit from sv::unitInfoTexts, then shows or hides the Protocol
 * 3 and Protocol 4 rows. Each change of visibility moves the frame's bottom, both buttons and the
 * window height by one RowPitch through shiftBottom. ShowUnitInformation builds the form, fills it
 * and runs it modally.
 */
#include "app/info_form.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct RowNames {
    const char* caption;
    const char* label;
    const char* edit;
};

// The entries are in the same order as labels_ and edits_, which the constructor fills by the same
// index i.
constexpr std::array<RowNames, sv::InfoRowCount> Rows{{
    {"Product", "HardwareText", "HwNameEdit"},
    {"Application", "ApplicationText", "AppNameEdit"},
    {"Protocol 1", "Prot1Text", "Prot1NameEdit"},
    {"Protocol 2", "Prot2Text", "Prot2NameEdit"},
    {"Protocol 3", "Prot3Text", "Prot3NameEdit"},
    {"Protocol 4", "Prot4Text", "Prot4NameEdit"},
}};

constexpr int LabelLeft = 22;
constexpr int LabelWidth = 86;
constexpr int EditLeft = LabelLeft + LabelWidth;
constexpr int EditHeight = 24;
// Rows start 12 px below the frame's top edge.
constexpr int RowTop = TInfoForm::BevelTop + 12;

} // namespace

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("InfoForm");
    setWindowTitle("Unit Information");
    setToolTip("SondreVale Unit Information");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    bevel_ = new QFrame(this);
    bevel_->setObjectName("InfoBevel");
    bevel_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel_->setGeometry(8, BevelTop, FormWidth - 16, BevelHeight);

    // Each edit ends 14 px inside the frame's right edge, which sits at FormWidth - 8; EditLeft is
    // 22 + 86 = 108.
    const int editWidth = FormWidth - 8 - 14 - EditLeft;
    for (std::size_t i = 0; i < sv::InfoRowCount; ++i) {
        // Row i sits i × RowPitch below the first row, so rows keep an even spacing.
        const int top = RowTop + static_cast<int>(i) * RowPitch;
        auto* label = new QLabel(Rows[i].caption, this);
        label->setObjectName(Rows[i].label);
        label->setGeometry(LabelLeft, top, LabelWidth, EditHeight);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(Rows[i].edit);
        edit->setReadOnly(true);
        // Selectable with the mouse for copying, but Tab and the first focus go to Ok.
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setGeometry(EditLeft, top, editWidth, EditHeight);
        label->setBuddy(edit);
        labels_[i] = label;
        edits_[i] = edit;
    }

    ok_ = new QPushButton("Ok", this);
    ok_->setObjectName("OkButton");
    ok_->setDefault(true);
    // The 88-px Ok button is centred horizontally on the form.
    ok_->setGeometry((FormWidth - 88) / 2, OkTop, 88, ButtonHeight);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    more_ = new QPushButton("More >>", this);
    more_->setObjectName("MoreButton");
    more_->setGeometry(FormWidth - 8 - 96, OkTop, 96, ButtonHeight);
    more_->hide();

    setFixedSize(FormWidth, FormHeight);
}

void TInfoForm::shiftBottom(int dy)
{
    // Only the frame's height, the buttons' positions and the window change, so the rows above the
    // bottom stay where they are.
    bevel_->resize(bevel_->width(), bevel_->height() + dy);
    ok_->move(ok_->x(), ok_->y() + dy);
    more_->move(more_->x(), more_->y() + dy);
    setFixedSize(width(), height() + dy);
}

void TInfoForm::setRowShown(sv::InfoRow row, bool shown)
{
    // When the row already has the wanted visibility, nothing happens. So repeated showInfo calls
    // never shift the bottom twice, and hiding Protocol 4 twice shrinks the window once.
    if (rowEdit(row)->isHidden() == !shown)
        return;
    // A negative shift shrinks the window by one RowPitch; a positive one grows it back.
    shiftBottom(shown ? RowPitch : -RowPitch);
    rowLabel(row)->setVisible(shown);
    rowEdit(row)->setVisible(shown);
}

void TInfoForm::showInfo(const sv::UnitInfo& info)
{
    const sv::UnitInfoTexts texts = sv::unitInfoTexts(info);
    for (std::size_t i = 0; i < sv::InfoRowCount; ++i) {
        // The unit's names are 8-bit text; Latin-1 shows every byte as one character.
        edits_[i]->setText(QString::fromLatin1(texts.rows[i].data(), static_cast<qsizetype>(texts.rows[i].size())));
        // The cursor goes back to position 0, so a long name shows from its start rather than its
        // end.
        edits_[i]->setCursorPosition(0);
    }
    // Only the last rows are ever removed, so the rows left stay contiguous.
    for (sv::InfoRow row : {sv::InfoRow::Protocol3, sv::InfoRow::Protocol4})
        setRowShown(row, !texts.isRemoved(row));
}

void ShowUnitInformation(QWidget* parent, const sv::UnitInfo& info)
{
    TInfoForm form(parent);
    form.showInfo(info);
    form.exec();
}
