#pragma once
// What a project window needs from the main window. TMainForm implements it;
// tests use a fake.

#include <QString>

#include "app/brand.h"
#include "common/file_dialogs.h"
#include "common/prompter.h"
#include "link/operation.h"
#include "model/bytes.h"

class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual sv::Brand brand() const = 0;     // from Type, through sv::brandOf
    virtual int model() const = 0;           // Model
    virtual int userLevel() const = 0;       // 0 Basic, 1 Advanced, 2 Expert
    virtual QString projectDir() const = 0;  // ProjPath
    virtual QString gsdDir() const = 0;      // GSDPath
    virtual QString downloadDir() const = 0; // DownloadDir
    virtual sv::Prompter& prompter() = 0;
    virtual sv::FileDialogs& fileDialogs() = 0; // hosts the project save dialog

    // The main window's menu actions, reached from the editors' own menus.
    virtual void fileNew() = 0;
    virtual void fileOpen() = 0;
    virtual void fileExit() = 0;
    virtual void getConfiguration() = 0;
    virtual void getUnitInformation() = 0;
    virtual void flashNewFirmware() = 0;
    // Hand an image to the transfer engine (kind: OpSendStandard, OpSendBase or OpSendRemote).
    virtual void sendConfiguration(sv::CBytes image, sv::Operation kind) = 0;
    virtual void compareConfiguration(sv::CBytes image, sv::Operation kind) = 0;
};

// The brand word of every brand-dependent text.
inline QString brandName(sv::Brand brand)
{
    const std::string_view word = sv::brandWord(brand);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}
