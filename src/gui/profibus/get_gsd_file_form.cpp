/*
 * Runs the dialog that sets up a GSD slave for a proxy port. The constructor finds the GSD file,
 * either the remembered one or one picked in the open dialog, and reads it, showing every load
 * error. It builds a ModuleSelection from a working copy of the descriptor and sets Tag to 1 only
 * when all of that succeeds; otherwise it returns early with no widgets built. The Add, Insert,
 * Delete and Parameter buttons change the selection through child dialogs, and redraw refreshes
 * the labels and the list. OK finishes the selection, and reject turns every other close into a
 * save question when something changed.
 */
#include "profibus/get_gsd_file_form.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <filesystem>
#include <utility>

#include "common/result.h"
#include "controls/widget_builders.h"
#include "model/routing_rules.h"
#include "profibus/gsd_module_config_form.h"
#include "profibus/prbus_prm_data_form.h"

namespace {

// GSD texts are Latin-1.
QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

// Widget pointers and the flag shared by the handlers, kept out of the header.
struct TGetGSDFileForm::Impl {
    sv::Prompter& prompter;
    // Set by OK and Cancel before the dialog closes, so reject then closes without asking again.
    bool ending = false;

    QLabel* device = nullptr;
    QLabel* address = nullptr;
    // In/out, input, output length and modules: the slave's maxima and the selection's.
    std::array<QLabel*, 4> maxima{};
    std::array<QLabel*, 4> current{};
    QTreeWidget* list = nullptr;
    QPushButton* add = nullptr;
    QPushButton* insert = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* parameter = nullptr;

    explicit Impl(sv::Prompter& p) : prompter(p) {}

    // -1 when nothing is highlighted; single selection means the first selected item is the only
    // one.
    int selectedRow() const
    {
        const QList<QTreeWidgetItem*> items = list->selectedItems();
        return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
    }
};

TGetGSDFileForm::TGetGSDFileForm(sv::Prompter& prompter, sv::FileDialogs& dialogs, const QString& gsdDir,
                                 const sv::PortDescriptor& descriptor, const sv::MapDevice& device,
                                 const sv::ProxyRecord& record, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      d_(std::make_unique<Impl>(prompter))
{
    setObjectName("GetGSDFileForm");
    setWindowTitle("Set up GSD File");
    setModal(true);

    const std::filesystem::path folder = gsdDir.toStdString();
    // A copy, so the caller's descriptor stays untouched; the file name is stored in it only when
    // the open dialog picked the file.
    sv::PortDescriptor working = descriptor;
    std::filesystem::path path;
    // A remembered file skips the open dialog altogether.
    if (const std::optional<std::filesystem::path> remembered = sv::RememberedGsdFile(descriptor, folder)) {
        path = *remembered;
    } else {
        const std::optional<std::filesystem::path> chosen = dialogs.openFile(sv::GsdFileFilter, folder);
        // Cancelling the open dialog leaves Tag 0 and builds no window.
        if (!chosen)
            return;
        path = *chosen;
        sv::StoreGsdName(working, path);
    }

    sv::GsdReading reading = sv::ReadGsdFile(path);
    // Every error is shown, even when the reading still counts as ok.
    for (const sv::LoadError& e : reading.errors)
        sv::errorMessage(prompter, e.text);
    // On failure Tag stays 0; the messages above are all the user sees.
    if (!reading.ok())
        return;

    selection_.emplace(std::move(*reading.description), working, device, record);
    // For an incompatible file, any answer but Yes drops the selection and leaves Tag 0. On Yes,
    // clearSelection runs before start.
    if (!selection_->compatible()) {
        if (prompter.ask(sv::IncompatibleFileQuestion, sv::IncompatibleFileCaption, sv::Buttons::YesNo,
                         sv::Icon::Question) != sv::Answer::Yes) {
            selection_.reset();
            return;
        }
        selection_->clearSelection();
    }
    selection_->start();
    // Reached only with a selection in place; callers show the window only when Tag is 1.
    tag_ = 1;

    // ---------------------------------------------------------- the window
    Impl& d = *d_;
    // Labels are created with the dialog as parent; those in the limits grid are re-parented
    // below.
    auto valueLabel = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    d.device = valueLabel("DeviceLabel");
    d.address = valueLabel("AddressLabel");
    QFont bold = d.device->font();
    bold.setBold(true);
    d.device->setFont(bold);
    d.address->setFont(bold);

    auto* limits = new QGroupBox(this);
    limits->setObjectName("LimitsGroup");
    // The three name arrays share one row order with Impl's maxima and current arrays and with
    // redraw.
    const char* maxNames[4] = {"MaxDataLenLabel", "MaxInputLenLabel", "MaxOutputLenLabel", "MaxModulesLabel"};
    const char* curNames[4] = {"DataLenLabel", "InputLenLabel", "OutputLenLabel", "ModulesLabel"};
    const char* rowTexts[4] = {"In/Out Length:", "Input Length:", "Output Length:", "Modules:"};
    auto* grid = new QGridLayout(limits);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    auto* maxHead = new QLabel("Maximum", limits);
    auto* curHead = new QLabel("Selected", limits);
    maxHead->setFont(bold);
    curHead->setFont(bold);
    grid->addWidget(maxHead, 0, 1, Qt::AlignRight);
    grid->addWidget(curHead, 0, 2, Qt::AlignRight);
    // Wide enough for "65535 Bytes" plus 8 pixels, so the number columns do not jump as values
    // change.
    const int numberWidth = fontMetrics().horizontalAdvance("65535 Bytes") + 8;
    for (int i = 0; i < 4; ++i) {
        d.maxima[std::size_t(i)] = valueLabel(maxNames[i]);
        d.current[std::size_t(i)] = valueLabel(curNames[i]);
        for (QLabel* l : {d.maxima[std::size_t(i)], d.current[std::size_t(i)]}) {
            l->setParent(limits);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setMinimumWidth(numberWidth);
        }
        grid->addWidget(new QLabel(rowTexts[i], limits), i + 1, 0);
        grid->addWidget(d.maxima[std::size_t(i)], i + 1, 1);
        grid->addWidget(d.current[std::size_t(i)], i + 1, 2);
    }

    d.list = new QTreeWidget(this);
    d.list->setObjectName("ModuleList");
    d.list->setRootIsDecorated(false);
    d.list->setUniformRowHeights(true);
    d.list->setAllColumnsShowFocus(true);
    d.list->setSelectionMode(QAbstractItemView::SingleSelection);
    d.list->setSelectionBehavior(QAbstractItemView::SelectRows);
    d.list->setHeaderLabels({"Module", "I.Size", "I. Addr", "O.Size", "O. Addr"});
    const QFontMetrics fm = d.list->fontMetrics();
    // The module column holds 31 average characters; odd columns 1 and 3 are sizes, even columns 2
    // and 4 addresses.
    d.list->setColumnWidth(0, fm.horizontalAdvance(QString(31, QChar('n'))));
    for (int c = 1; c < 5; ++c)
        d.list->setColumnWidth(c, fm.horizontalAdvance(c % 2 == 1 ? "244 Bytes" : "I.Addr 244") + 16);
    int width = 0;
    for (int c = 0; c < 5; ++c)
        width += d.list->columnWidth(c);
    // The sum of the column widths plus 24 pixels for frame and scroll bar, and 16 text lines
    // high.
    d.list->setMinimumSize(width + 24, fm.height() * 16);

    auto sideButton = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Not auto-default, so Enter goes to Ok, the dialog's default button.
        b->setAutoDefault(false);
        setHint(b, hint);
        return b;
    };
    d.add = sideButton("AddSButton", "Add", "Add Module to Last");
    d.insert = sideButton("InsertSButton", "Insert", "Insert Module on highlighted line");
    d.remove = sideButton("DeleteSButton", "Delete", "Delete highlighted module");
    d.parameter = sideButton("ParameterSButton", "Parameter Data", "Edit Parameter Data");
    connect(d.add, &QPushButton::clicked, this, &TGetGSDFileForm::AddSButtonClick);
    connect(d.insert, &QPushButton::clicked, this, &TGetGSDFileForm::InsertSButtonClick);
    connect(d.remove, &QPushButton::clicked, this, &TGetGSDFileForm::DeleteSButtonClick);
    connect(d.parameter, &QPushButton::clicked, this, &TGetGSDFileForm::ParameterSButtonClick);

    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TGetGSDFileForm::OkButtonClick);
    connect(cancel, &QPushButton::clicked, this, &TGetGSDFileForm::CancelButtonClick);

    auto* head = new QGridLayout;
    head->setHorizontalSpacing(8);
    head->addWidget(new QLabel("Device:", this), 0, 0);
    head->addWidget(d.device, 0, 1);
    head->addWidget(new QLabel("Address:", this), 1, 0);
    head->addWidget(d.address, 1, 1);
    head->setColumnStretch(1, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(d.add);
    side->addWidget(d.insert);
    side->addWidget(d.remove);
    side->addSpacing(12);
    side->addWidget(d.parameter);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(d.list, 1);
    body->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // The device beside the limits it brings.
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* headColumn = new QVBoxLayout;
    headColumn->addLayout(head);
    headColumn->addStretch(1);
    top->addLayout(headColumn, 1);
    top->addWidget(limits);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(10);
    main->addLayout(top);
    main->addLayout(body, 1);
    main->addLayout(buttons);

    // Fills labels and list from the selection; safe here because the early returns above leave
    // this code unreached without one.
    redraw();
    d.list->setFocus();
}

TGetGSDFileForm::~TGetGSDFileForm() = default;

// The list, the limits and the buttons after a change; the last row is highlighted.
void TGetGSDFileForm::redraw()
{
    Impl& d = *d_;
    // The selection supplies the limits already formatted as text; the form only sets them.
    const sv::LimitsView v = selection_->limitsView();
    d.device->setText(latin1(v.device));
    d.address->setText(latin1(v.address));
    // Pointers into v, in the same row order as the label arrays, so one loop fills both columns.
    const std::array<const std::string*, 4> maxima{&v.maxInOut, &v.maxInput, &v.maxOutput, &v.maxModules};
    const std::array<const std::string*, 4> current{&v.inOut, &v.input, &v.output, &v.modules};
    for (std::size_t i = 0; i < 4; ++i) {
        d.maxima[i]->setText(latin1(*maxima[i]));
        d.current[i]->setText(latin1(*current[i]));
    }

    // The list is rebuilt from scratch, so list row i is always selection row i, which Insert and
    // Delete rely on.
    d.list->clear();
    for (const sv::ModuleListRow& r : selection_->rows())
        d.list->addTopLevelItem(new QTreeWidgetItem(QStringList{latin1(r.module), latin1(r.inputSize),
                                                                latin1(r.inputAddress), latin1(r.outputSize),
                                                                latin1(r.outputAddress)}));
    // topLevelItem(-1) returns null when the list is empty, so an empty list highlights nothing.
    if (QTreeWidgetItem* last = d.list->topLevelItem(d.list->topLevelItemCount() - 1)) {
        last->setSelected(true);
        d.list->setCurrentItem(last);
        d.list->scrollToItem(last);
    }

    // Add and Insert both need room for one more module; Delete has its own test.
    const bool room = selection_->canAdd();
    d.add->setEnabled(room);
    d.insert->setEnabled(room);
    d.remove->setEnabled(selection_->canDelete());
}

std::optional<std::uint16_t> TGetGSDFileForm::chooseModule()
{
    // The chooser only offers modules that fit the current limits. Its index can still be empty
    // after Ok when no entry was filled.
    TGSDModuleConfigForm chooser(selection_->gsd(), selection_->selectionLimits(), d_->prompter, this);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.chosenIndex();
}

void TGetGSDFileForm::AddSButtonClick()
{
    // These handlers are public and may run without a selection (Tag 0), so each checks first.
    if (!selection_ || !selection_->canAdd())
        return;
    // The window is redrawn only when the selection accepted the module.
    if (const std::optional<std::uint16_t> index = chooseModule(); index && selection_->add(*index))
        redraw();
}

void TGetGSDFileForm::InsertSButtonClick()
{
    if (!selection_ || !selection_->canAdd())
        return;
    // Insert needs a highlighted row; the new module goes at that row's index.
    const int row = d_->selectedRow();
    if (row < 0)
        return;
    if (const std::optional<std::uint16_t> index = chooseModule();
        index && selection_->insert(static_cast<std::size_t>(row), *index))
        redraw();
}

void TGetGSDFileForm::DeleteSButtonClick()
{
    if (!selection_)
        return;
    const int row = d_->selectedRow();
    if (row < 0)
        return;
    // Deleting is confirmed first; any answer but Yes keeps the module.
    if (d_->prompter.ask(sv::DeleteModuleQuestion, sv::DeleteModuleCaption, sv::Buttons::YesNo,
                         sv::Icon::Question) != sv::Answer::Yes)
        return;
    selection_->remove(static_cast<std::size_t>(row));
    redraw();
}

void TGetGSDFileForm::ParameterSButtonClick()
{
    if (!selection_)
        return;
    // The editor works on copies; the blocks change only when it is accepted.
    TPrBusPrmDataForm form(selection_->gsd(), selection_->device(), selection_->blocks(), d_->prompter, this);
    if (form.exec() == QDialog::Accepted)
        selection_->setBlocks(form.blocks());
}

void TGetGSDFileForm::OkButtonClick()
{
    if (!selection_)
        return;
    // finish runs before accept, so the selection is complete when the caller takes it.
    selection_->finish();
    d_->ending = true;
    accept();
}

void TGetGSDFileForm::CancelButtonClick()
{
    // The base QDialog::reject is called directly, not the override, so Cancel never asks the
    // close question.
    d_->ending = true;
    QDialog::reject();
}

void TGetGSDFileForm::reject()
{
    // Closes without asking after OK or Cancel, without a selection, or when nothing changed.
    if (d_->ending || !selection_ || !selection_->changed()) {
        d_->ending = true;
        QDialog::reject();
        return;
    }
    // Yes saves through the OK path, No discards through Cancel, and Cancel or any other answer
    // keeps the window open.
    switch (d_->prompter.ask(sv::DataNotSavedQuestion, sv::DataNotSavedCaption, sv::Buttons::YesNoCancel,
                             sv::Icon::Question)) {
    case sv::Answer::Yes: OkButtonClick(); return;
    case sv::Answer::No: CancelButtonClick(); return;
    default: return; // stays open
    }
}
