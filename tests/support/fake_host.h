/*
 * Implements EditorHost for window tests. The setting getters return public fields that a test
 * sets beforehand, and menu actions only increment their counters. Send and compare copy the image
 * into sent or compared. Prompts and file dialogs go to the embedded FakePrompter and FakeDialogs,
 * so a test scripts answers through prompts and paths through dialogs.
 */
#pragma once
// An EditorHost for window tests: records the calls, answers with fakes.

#include <QString>
#include <vector>

#include "app/editor_host.h"
#include "fake_dialogs.h"
#include "fake_prompter.h"

namespace sv::test {

class FakeHost : public EditorHost {
public:
    int type = 0; // the Type setting; brand() decides as the main window does
    int modelValue = 1;
    int level = 0;
    QString projects = "/tmp";
    QString gsd = "/tmp";
    QString download = "/tmp";
    FakePrompter prompts;
    FakeDialogs dialogs;
    // Each counter starts at zero and counts calls to its matching action, letting a test check
    // that a button reached the host exactly once.
    int newCalls = 0, openCalls = 0, exitCalls = 0, getConfigCalls = 0, unitInfoCalls = 0, flashCalls = 0;

    sv::Brand brand() const override { return sv::brandOf(type); }
    int model() const override { return modelValue; }
    int userLevel() const override { return level; }
    QString projectDir() const override { return projects; }
    QString gsdDir() const override { return gsd; }
    QString downloadDir() const override { return download; }
    sv::Prompter& prompter() override { return prompts; }
    sv::FileDialogs& fileDialogs() override { return dialogs; }
    void fileNew() override { ++newCalls; }
    void fileOpen() override { ++openCalls; }
    void fileExit() override { ++exitCalls; }
    void getConfiguration() override { ++getConfigCalls; }
    void getUnitInformation() override { ++unitInfoCalls; }
    void flashNewFirmware() override { ++flashCalls; }
    void sendConfiguration(sv::CBytes image, sv::Operation kind) override
    {
        // The bytes are copied into a vector the host owns, so a test can inspect them after the
        // call has returned.
        sent.assign(image.begin(), image.end());
        sentKind = kind;
    }
    void compareConfiguration(sv::CBytes image, sv::Operation kind) override
    {
        compared.assign(image.begin(), image.end());
        // Send and compare both write sentKind, so it reports the kind of whichever of the two ran
        // last.
        sentKind = kind;
    }
    // Both stay empty until the first send or compare, so an empty vector means that operation
    // never ran.
    std::vector<std::uint8_t> sent, compared;
    sv::Operation sentKind = sv::OpNone;
};

} // namespace sv::test
