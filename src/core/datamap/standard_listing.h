#pragma once
// The readable listing of a standard bridge's data map: groups of runs, each
// about one node on one port and the data it sends or receives, with the place
// of every run on both sides. The display shows port 1's groups; the printed
// form (page_layout.h) shows both ports.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/bytes.h"
#include "model/standard_image.h"

namespace sv {

// What the listing window is created with; the listing never changes it.
struct ListingSource {
    std::string fileName;    // the file name part of the window caption
    std::string description; // the project description (printed on page 1)
    std::array<StandardConfig::PortBlock, 2> ports{};
    std::array<PortSummary, 2> summaries{};
    std::vector<std::uint8_t> dataMap; // a DataMapBlock (the working copy or an image's block)
};

// The copies the editor hands to the listing window.
ListingSource MakeListingSource(const StandardConfig& cfg, std::string fileName);

// One side of a transfer entry.
struct EntrySide {
    std::uint8_t port = 0;
    std::uint16_t code = 0;
    CBytes ref; // the 24-byte DataRef
};

// The node of a side: the slave id for Modbus, DF1 and Modbus TCP, else 0.
int NodeNumber(const EntrySide& side);
// "40001 - 40010", "N7:10 - 14", "I000 - I007", ...: the place of a run on one side.
std::string ReferenceText(const EntrySide& side);
// The reference padded to 40 characters, as the first column of a listing line.
std::string FirstColumnText(const EntrySide& side);

inline constexpr std::string_view TableHeadingFormat = " %-39s %-33s";

struct ListingLine {
    std::string reference; // the first column without its padding
    std::string first;     // the first column, 40 characters
    std::string second;    // the other side with its node
    std::string text() const { return first + second; }
};

struct ListingGroup {
    bool input = false; // input group: runs that arrive at the node; output group: runs it sends
    int port = 0;
    int node = 0;
    // The display leaves the heading out when the input group shown last was about
    // the same port and node; the printed form always shows it.
    bool headingShown = true;
    std::string heading;     // "For Modbus Master (Slave Id: 5) to Modbus Slave"
    std::string title;       // "Input Data" or "Output Data"
    std::string tableHeading; // the title and "Data Reference" by TableHeadingFormat
    std::vector<ListingLine> lines;
};

class StandardListing {
public:
    explicit StandardListing(ListingSource source);

    const ListingSource& source() const { return src_; }
    std::size_t entryCount() const { return count_; }
    EntrySide sourceSide(std::size_t entry) const;
    EntrySide destinationSide(std::size_t entry) const;
    // Entry indexes sorted by source (destination) port and the five keys of that side.
    const std::vector<std::size_t>& sourceOrder() const { return sourceOrder_; }
    const std::vector<std::size_t>& destinationOrder() const { return destOrder_; }

    // The groups of port 0 or 1 in the order they are shown.
    std::vector<ListingGroup> groups(int port) const;
    // The display: port 1's groups, one string per line.
    std::vector<std::string> displayLines() const;
    std::string displayText() const; // the lines joined by '\n'
    // "Modbus Master Port", ..., "Undefined Port": the printed heading of a port.
    std::string portHeading(int port) const;

private:
    struct TcpNode {
        bool client = false;
        int device = 0;
        std::array<int, 4> ip{};
        int unit = 0;
    };
    TcpNode tcpNode(const EntrySide& side) const;
    std::string role(int port) const;
    std::string nodeText(const EntrySide& side, int node) const;
    std::string otherPortName(const EntrySide& side) const;
    std::string secondColumn(const EntrySide& side, bool inputGroup) const;

    ListingSource src_;
    std::size_t count_ = 0;
    std::vector<std::size_t> sourceOrder_;
    std::vector<std::size_t> destOrder_;
};

} // namespace sv
