#pragma once
// RF network project files built byte by byte from the file layout: the four
// blocks sealed here, and the device list, proxy module and node record
// sections of any version, so readers are checked against the layout itself.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/protocols.h"
#include "project_bytes.h"

namespace sv::test {

using Buf = std::vector<std::uint8_t>;

inline Buf unitHeader(std::uint8_t address, std::uint8_t role, unsigned remotes = 1, unsigned kind = ProductCode::Wit2410)
{
    Buf h(256);
    h[6] = kind & 0xFF;
    h[7] = kind >> 8;
    h[8] = 18;
    h[10] = kind & 0xFF;
    h[11] = kind >> 8;
    h[12] = role;
    h[13] = address;
    h[17] = static_cast<std::uint8_t>(remotes);
    sealBlock(h, 0x8001);
    return h;
}

inline Buf station(unsigned code, const std::string& description)
{
    Buf s(512);
    s[6] = code & 0xFF;
    s[7] = code >> 8;
    for (std::size_t i = 0; i < description.size() && i < 32; ++i)
        s[8 + i] = static_cast<std::uint8_t>(description[i]);
    // The size of the protocol's port block, as a station is finalized.
    const unsigned size = code == 1040 || code == 1041 ? 219 : code == 1156 ? 414 : code == 1157 ? 10 : code == 1184 ? 19 : 430;
    s[40] = size & 0xFF;
    s[41] = static_cast<std::uint8_t>(size >> 8);
    s[42] = s[6];
    s[43] = s[7];
    sealBlock(s, 0x9001);
    return s;
}

struct TestModule {
    std::string name;
    unsigned items = 1;
    unsigned fileNumber = 9; // of every item; old records have none
};
struct TestDevice {
    std::string name;
    std::vector<TestModule> modules;
};

// Item k of a module: register 100 + k, count 2 + k, change of state 7.
inline Buf encodeModule(const TestModule& m, bool old)
{
    FileBytes r;
    if (old) {
        r.text(m.name, 16).u16(0xFFF7).u16(0).u8(0).u8(m.items);
        for (unsigned k = 0; k < 4; ++k) {
            if (k < m.items)
                r.u8(1).u8(4).u16(100 + k).u8(0).u16(2 + k).u8(0).u16(7);
            else
                r.zeros(10);
        }
        r.zeros(102 - 62);
    } else {
        r.text(m.name, 32).u16(0xFFF7).u16(0).u8(0).u8(m.items);
        for (unsigned k = 0; k < 4; ++k) {
            if (k < m.items)
                r.u8(1).u8(4).u16(m.fileNumber).u16(100 + k).u8(0).u16(2 + k).u8(0).u16(7);
            else
                r.zeros(12);
        }
    }
    return r.b;
}

inline Buf encodeDevice(const TestDevice& d, unsigned version)
{
    FileBytes r;
    r.text(d.name, 32).u8(2).u16(ProductCode::ModbusRtu).u8(5).u16(0).zeros(3).u8(0).u8(0).u8(d.modules.size());
    for (const TestModule& m : d.modules)
        r.raw(encodeModule(m, version >= 101 && version <= 103));
    return r.b;
}

inline void deviceListSection(Buf& out, unsigned version, std::uint32_t slot, const std::vector<TestDevice>& devices)
{
    FileBytes f;
    if (version >= 103)
        f.u16(0x8A34);
    f.i32(static_cast<std::int32_t>(slot)).u8(devices.size());
    for (const TestDevice& d : devices)
        f.raw(encodeDevice(d, version));
    out.insert(out.end(), f.b.begin(), f.b.end());
}

inline void proxySection(Buf& out, unsigned version, std::uint32_t slot, const TestDevice& d)
{
    FileBytes f;
    f.u16(0x8A35).i32(static_cast<std::int32_t>(slot)).raw(encodeDevice(d, version));
    out.insert(out.end(), f.b.begin(), f.b.end());
}

// The node record section with descriptor i starting with the bytes i + 1, 0x5A
// (all zero unless `filled`); `bytes` of it.
inline void nodeSection(Buf& out, std::size_t bytes = 4096, bool filled = true)
{
    Buf all(4096);
    for (std::size_t i = 0; i < 64 && filled; ++i) {
        all[64 * i] = static_cast<std::uint8_t>(i + 1);
        all[64 * i + 1] = 0x5A;
    }
    out.push_back(0x36);
    out.push_back(0x8A);
    out.insert(out.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(bytes));
}

// A base (Modbus RTU, address 1) and Modbus TCP remotes, with the summaries and
// the number of remotes as the editor writes them.
struct RfFile {
    unsigned version = 104;
    unsigned editor = 10400;
    Buf header = unitHeader(1, 1);
    Buf station = test::station(ProductCode::ModbusRtu, "Base");
    std::vector<std::uint8_t> remotes; // radio addresses
    std::vector<Buf> entries;          // 64 bytes each
    Buf sections;

    Buf remoteTable() const
    {
        Buf t(44 + 784 * remotes.size());
        t[38] = static_cast<std::uint8_t>(remotes.size());
        t[40] = 784 & 0xFF;
        t[41] = 784 >> 8;
        for (std::size_t i = 0; i < remotes.size(); ++i) {
            const std::size_t e = 42 + 784 * i;
            t[e] = remotes[i];
            t[e + 12] = 0;
            t[e + 13] = 1; // 256
            t[e + 15] = 2; // 512
            const Buf h = unitHeader(remotes[i], 2, baseRemotes());
            const Buf s = test::station(ProductCode::ModbusTcp, "Remote " + std::to_string(i + 1));
            std::copy(h.begin(), h.end(), t.begin() + static_cast<std::ptrdiff_t>(e + 16));
            std::copy(s.begin(), s.end(), t.begin() + static_cast<std::ptrdiff_t>(e + 272));
        }
        sealBlock(t, 0xA001);
        return t;
    }
    Buf dataMap() const
    {
        Buf d(398 + 64 * entries.size());
        d[6] = static_cast<std::uint8_t>(remotes.size() + 1);
        auto summary = [&](std::size_t unit, std::uint8_t address, unsigned code) {
            d[8 + 6 * unit] = address;
            d[8 + 6 * unit + 2] = code & 0xFF;
            d[8 + 6 * unit + 3] = static_cast<std::uint8_t>(code >> 8);
        };
        summary(0, header[13], static_cast<unsigned>(station[6] | (station[7] << 8)));
        for (std::size_t i = 0; i < remotes.size(); ++i)
            summary(i + 1, remotes[i], ProductCode::ModbusTcp);
        d[392] = 64;
        d[394] = static_cast<std::uint8_t>(entries.size());
        d[395] = static_cast<std::uint8_t>(entries.size() >> 8);
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::copy(entries[i].begin(), entries[i].end(), d.begin() + static_cast<std::ptrdiff_t>(396 + 64 * i));
        sealBlock(d, 0xB001);
        return d;
    }
    Buf build() const
    {
        FileBytes f;
        f.header(0x4701, version, 0x47F7, editor);
        Buf h = header;
        h[17] = static_cast<std::uint8_t>(baseRemotes());
        sealBlock(h, 0x8001);
        f.raw(h).raw(station).raw(remoteTable()).raw(dataMap()).raw(sections);
        return f.b;
    }
    unsigned baseRemotes() const { return remotes.empty() ? 1 : static_cast<unsigned>(remotes.size()); }
    // Where the remote table starts in the built file.
    static constexpr std::size_t remoteTableAt = 16 + 256 + 512;
    std::size_t dataMapAt() const { return remoteTableAt + 44 + 784 * remotes.size(); }
    std::size_t sectionsAt() const { return dataMapAt() + 398 + 64 * entries.size(); }
};

} // namespace sv::test
