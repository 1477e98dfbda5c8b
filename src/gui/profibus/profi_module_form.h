#pragma once
// TProfiModuleForm ("Select Module"): picks one of the selected modules of a
// Profibus proxy port, whose parameter bytes the "Parameter Data" window
// then shows.

#include <QDialog>

#include "model/device_list.h"

class QListWidget;

class TProfiModuleForm : public QDialog {
    Q_OBJECT
public:
    explicit TProfiModuleForm(const sv::MapDevice& device, QWidget* parent = nullptr);

    // After Ok: the chosen module's index (from 0, in list order).
    int Tag() const { return tag_; }

    // Ok or a double click with a highlighted row closes with that row.
    void OkButtonClick();
    void CancelButtonClick();

private:
    QListWidget* list_ = nullptr;
    int tag_ = 0;
};
