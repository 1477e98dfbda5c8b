#pragma once
// A transparent Profibus bridge: an RF network of exactly two units. The base
// answers the DP master as the slave (Profibus Slave, 1157), the remote drives
// the real slave (Profibus Proxy, 1156). The user sets only the radio, the
// slave address and two baud rates; everything else is written from them
// before every save and send. Its file is the RF project file with its own
// project kind (0x4702) and untagged device list sections.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/prompter.h"
#include "common/result.h"
#include "link/operation.h"
#include "model/port_dialog_rules.h"
#include "model/project_header.h"
#include "rf/rf_network.h"

namespace sv {

inline constexpr std::string_view BridgeBaseDescription = "Profibus Bridge Base (Slave)";
// 32 characters: it fills the description field without a terminating zero.
inline constexpr std::string_view BridgeRemoteDescription = "Profibus Bridge Remote (mMaster)";
inline constexpr std::string_view BridgeTableText = "Transparent Profibus Bridge";
inline constexpr std::uint8_t NoProxyBaud = 255;
inline constexpr std::uint8_t BridgeBaseAddress = 1; // radio addresses
inline constexpr std::uint8_t BridgeRemoteAddress = 2;
inline constexpr std::uint16_t BridgeEntryLength = 256;

namespace BridgeRange {
inline constexpr PortValueRange Hop{0, 63, 2};
inline constexpr PortValueRange RangeOptimization{0, 255, 3};
inline constexpr PortValueRange Address{2, 126, 3};
} // namespace BridgeRange

// FreqBandGroup; the slave group's items are SlaveBaudItems (profibus/profibus_port_rules.h),
// the proxy group has the same rates without "AutoBaud".
inline constexpr std::array<std::string_view, 5> BridgeBands{"USA", "France", "Spain", "Japan", "Canada"};
inline constexpr std::array<std::string_view, 11> BridgeProxyBaudItems{
    "12000000 ", "6000000", "3000000", "1500000", "500000", "187500", "93750", "45450", "31250", "19200", "9600"};

// What the window's controls hold.
struct BridgeSettings {
    std::int32_t hop = 0;              // HopEdit
    std::int32_t rangeOptimization = 0; // RangeOptEdit (WIT2410 only)
    int band = 0;                      // FreqBandGroup 0..4 (WIT2410 only)
    std::int32_t address = 2;          // AddressEdit
    int slaveBaudItem = 0;             // SlaveBaudRateGroup: 0 "AutoBaud", 1..11 from 12000000 down to 9600
    int proxyBaudItem = -1;            // ProxyBaudRateGroup: -1 none, 0..10 from 12000000 down to 9600
    bool operator==(const BridgeSettings&) const = default;
};

// The proxy item of a rate in bit/s (12000000 ... 9600); nullopt for any other rate.
std::optional<int> BridgeProxyItemOfRate(std::uint32_t rate);

class ProfiBridge {
public:
    ProfiBridge();

    RfNetwork network;
    bool saved = false;
    // The send buffer of the last open, save or NewEdit.
    std::vector<std::uint8_t> comparison;
    // Devices of the device lists the opened file ended inside (those lists are dropped).
    std::size_t unreadDevices = 0;

    // Clearing the model for a radio kind (1056 or 1057): two units with their
    // radio records, station codes and port blocks; no proxy rate chosen.
    void Clear(std::uint16_t radioKind);
    // A new bridge: cleared for WIT2410, not saved, the comparison copy taken.
    void NewEdit();

    std::uint16_t radioKind() const { return network.base().radioKind(); }
    bool isWit2410() const { return radioKind() == ProductCode::Wit2410; }

    // The controls as the model shows them.
    BridgeSettings show() const;

    // The baud coupling: on in a new bridge, off for good once the proxy
    // group got a rate from the user or from a loaded file.
    bool couplingOn() const { return !proxyRateChosen_; }
    // A rate chosen in the slave group: the proxy item it selects while the
    // coupling is on, else the proxy item unchanged.
    int slaveRateChosen(int slaveItem, int proxyItem) const;
    // A rate the user chose in the proxy group.
    void proxyRateChosen() { proxyRateChosen_ = true; }

    // The checks before save, save as and both sends, in their order; the first refusal.
    PortDialogCheck validate(const BridgeSettings& s) const;
    // The controls into the model: radio records, station and port blocks, the
    // remote table's text, the summaries and the two data map entries.
    void write(const BridgeSettings& s);
    // write(), then the image into the send buffer.
    void BuildBaseImage(const BridgeSettings& s);
    void BuildRemoteImage(const BridgeSettings& s);
    // Validated and built; the operation and the image for the transfer engine,
    // or the refusal.
    struct Send {
        PortDialogCheck refusal;
        Operation operation = OpSendBase;
        CBytes image;
    };
    Send prepareSend(const BridgeSettings& s, bool remote);

    // The close question: not saved, or the base image built from `s` differs
    // from the comparison copy.
    bool needsSave(const BridgeSettings& s);

    // An opened bridge: saved, and the comparison copy taken from the controls
    // as shown, so that closing it unchanged does not ask.
    void takeOpened();

private:
    friend Result<ProfiBridge> LoadBridgeProject(CBytes file, const ProjectHeader& header);
    bool proxyRateChosen_ = false;
    std::uint8_t hopMode_ = 0; // a loaded WIT2410 base's hopping mode stays
};

// `file` is the whole file, `header` what ReadProjectHeader made of it. The
// bridge as opened (not yet taken: see takeOpened), or the message for the
// user: "Unknown Project File!", "Unable to load Old Project File!",
// "Invalid Project File!" or "Error in Project File!", with what was wrong where.
Result<ProfiBridge> LoadBridgeProject(CBytes file, const ProjectHeader& header);

// The bytes of the file; writes `s` into the model and builds the base image first.
std::vector<std::uint8_t> SerializeBridgeProject(ProfiBridge& bridge, const BridgeSettings& s,
                                                 std::uint16_t editorNumber = thisEditorNumber());

// Writes the file by replacing; sets the saved flag and takes the comparison
// copy. 0 on success, -1 after the failure was reported. Validation is the caller's.
int SaveBridgeProject(const std::filesystem::path& path, ProfiBridge& bridge, const BridgeSettings& s,
                      Prompter& prompter, std::uint16_t editorNumber = thisEditorNumber());

} // namespace sv
