#pragma once
// The configuration of a standard bridge: the working copies the dialogs edit,
// the image built from them (what is saved and sent) and the reference copy
// taken at the last load or save.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "device_list.h"
#include "protocols.h"
#include "records.h"

namespace sv {

struct PortSummary {
    std::uint8_t port = 0;
    std::uint8_t master = 0;
    std::uint16_t protocol = 0;
    std::string name; // "Modbus Master", ..., "Unknown Device"
};

class StandardConfig {
public:
    using PortBlock = std::array<std::uint8_t, PortBlockOff::Size>;
    using PortDescriptor = std::array<std::uint8_t, PortDescriptorSize>;

    StandardConfig();

    // Working copies.
    std::array<PortBlock, 2> ports{};
    std::vector<std::uint8_t> dataMap;            // DataMapOff::Room bytes
    std::array<PortDescriptor, 2> descriptors{};
    DeviceList deviceList;
    std::string description;                      // stored in port 1's block at offset 8
    // Per port, never saved.
    std::array<std::uint16_t, 2> modbusRegisters{100, 100};
    std::array<std::uint16_t, 2> wordModeFlags{};

    // The image (StandardImageSize bytes) and the reference copy.
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> reference;

    void BuildImage();
    void ResetPort(int port, ProtocolIndex index);
    bool AcceptPortBlock(CBytes block, int port);
    bool AcceptDataMapBlock(CBytes block);
    void ClearAll();

    // Builds the image and compares it with the reference copy.
    bool isModified();
    // After a successful load or save.
    void takeReference();
    // After a failed load.
    void restoreImage() { image = reference; }
    bool loadedOrSaved() const { return loadedOrSaved_; }
    void markLoaded() { loadedOrSaved_ = true; }

    PortSummary portSummary(int port) const;
    ProtocolIndex protocolIndex(int port) const { return ProtocolListIndex(ports[port]); }
    std::uint16_t entryCount() const;

    // The image's three blocks (valid after BuildImage).
    CBytes imagePortBlock(int port) const;
    CBytes imageDataMapBlock() const;
    std::size_t imageLength() const;

private:
    bool loadedOrSaved_ = false;
};

} // namespace sv
