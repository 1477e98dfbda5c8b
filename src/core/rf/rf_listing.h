#pragma once
// The readable listing of an RF network's data map, grouped by node: for each
// node the data it receives ("Input Data") and sends ("Output Data"), one line
// per transfer entry. The display lists control nodes only; the printed pages
// list control, data and special nodes in three sections.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datamap/page_layout.h"
#include "model/bytes.h"
#include "rf/rf_network.h"

namespace sv {

// What the listing is made from; copied, never changed.
struct RfListingSource {
    std::string fileName;
    std::vector<std::uint8_t> dataMap; // the working DataMapBlock
    std::array<NodeSummary, MaxRfUnits> summaries{};
    std::array<StationBlock, MaxRfUnits> stations{};
};

RfListingSource MakeRfListingSource(const RfNetwork& network, std::string fileName);

enum class NodeClass : std::uint8_t { Special = 0, Control = 1, Data = 2 };
std::string_view nodeClassName(NodeClass c); // "Control", "Data", "Special"

// One end of a transfer entry: the unit's radio address and protocol code as
// the entry states them, and its DataRef.
struct RfEndpoint {
    std::uint8_t address = 0;
    std::uint16_t code = 0;
    CBytes ref;
};

inline constexpr std::string_view RfDisplayLineFormat = " %-18s %-26.26s %-11s %-20s";

struct RfListingLine {
    std::string reference;      // the node's own end
    std::uint8_t address = 0;   // the other end's unit
    std::string description;    // of that unit
    std::string shortProtocol;  // display form ("Mbus Mstr")
    std::string longProtocol;   // print form ("Modbus Master")
    std::string otherReference; // the other end
    std::string radioNode() const; // "[%d],%s"
    std::string displayText() const;
};

struct RfListingGroup {
    bool input = false;
    std::uint8_t address = 0;
    int slaveId = 0;
    // An output group of the node of the last input group leaves its header out
    // (the display; the print shows it again after a page break).
    bool headerShown = true;
    std::string header;        // "Control Node: [3],Line 1, Modbus Slave (Slave Id: 1)"
    std::string displayHeader; // the same, a long Modbus TCP description shortened
    std::string title;         // "Input Data" or "Output Data"
    std::vector<RfListingLine> lines;
};

class RfListing {
public:
    explicit RfListing(RfListingSource source);

    const RfListingSource& source() const { return src_; }
    std::size_t entryCount() const { return count_; }
    RfEndpoint sourceSide(std::size_t entry) const;
    RfEndpoint destinationSide(std::size_t entry) const;
    // Entry indexes by source (destination) radio address and that side's keys; stable.
    const std::vector<std::size_t>& sourceOrder() const { return sourceOrder_; }
    const std::vector<std::size_t>& destinationOrder() const { return destOrder_; }

    // The first unit slot whose NodeSummary has this radio address.
    std::optional<std::size_t> nodeIndex(std::uint8_t address) const;
    // e0 of a Modbus or Modbus TCP end, else 0.
    static int endpointSlaveId(const RfEndpoint& e);
    NodeClass classOf(const RfEndpoint& e) const;
    // Some entry has an end of this class.
    bool hasClass(NodeClass c) const;

    std::vector<RfListingGroup> groups(NodeClass c) const;
    // The display: the control nodes' groups, one string per line.
    std::vector<std::string> displayLines() const;
    std::string displayText() const; // every line ended by '\n'

private:
    std::string nodeHeader(const RfEndpoint& e, NodeClass c, bool display) const;
    std::string ownReference(const RfEndpoint& e) const;
    std::string otherReference(const RfEndpoint& e) const;

    RfListingSource src_;
    std::size_t count_ = 0;
    std::vector<std::size_t> sourceOrder_;
    std::vector<std::size_t> destOrder_;
    std::vector<NodeClass> sourceClass_;
    std::vector<NodeClass> destClass_;
};

// The printed pages: page 1 heading, then the sections "Control Nodes", "Data
// Nodes" and "Special Nodes" (each when it has an end). Line heights are the
// font heights (page.pixelsPerPoint per point) times 1.4 at 16 points, 1.3
// below; the top and bottom margins one 16-point line; page.topMargin and
// page.bottomMargin are not used.
PageLayout LayoutRfDataMapPages(const RfListing& listing, const PrintHeading& heading, const PageGeometry& page,
                                const FontMetrics& metrics);

// "SondreVale RF Configuration Editor - <file>" (the print job's title).
std::string RfPrintDocumentTitle(std::string_view fileName, bool dazarud);

} // namespace sv
