#pragma once
// "Set up GSD File": the Profibus proxy port's slave, read from its GSD file;
// the slave's limits, the selected modules with their I/O addresses, Add,
// Insert and Delete through the chooser, and the parameter data. Works on the
// proxy dialog's copies; the result is taken only after OK.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

#include "common/file_dialogs.h"
#include "common/prompter.h"
#include "profibus/module_selection.h"

class TGetGSDFileForm : public QDialog {
    Q_OBJECT
public:
    // Chooses the file (the remembered one in `gsdDir`, else the open dialog),
    // reads it and asks the incompatibility question. Tag() 1: show the window
    // modally; 0: cancelled or the reading failed (its messages were shown).
    TGetGSDFileForm(sv::Prompter& prompter, sv::FileDialogs& dialogs, const QString& gsdDir,
                    const sv::PortDescriptor& descriptor, const sv::MapDevice& device, const sv::ProxyRecord& record,
                    QWidget* parent = nullptr);
    ~TGetGSDFileForm() override;

    int Tag() const { return tag_; }
    // The working records; after OK what the caller takes (sv::TakeGsdSelection).
    const sv::ModuleSelection& selection() const { return *selection_; }

    void AddSButtonClick();
    void InsertSButtonClick();
    void DeleteSButtonClick();
    void ParameterSButtonClick();
    void OkButtonClick();
    void CancelButtonClick();

protected:
    // Closing otherwise than by OK or Cancel: the close question.
    void reject() override;

private:
    void redraw();
    // The chooser's module, as the file's index; nothing after Cancel.
    std::optional<std::uint16_t> chooseModule();

    struct Impl;
    std::unique_ptr<Impl> d_;
    std::optional<sv::ModuleSelection> selection_;
    int tag_ = 0;
};
