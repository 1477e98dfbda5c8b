/*
 * Keeps configuration sections as files in one directory, one file per 16-bit address, and reads
 * them back into a SectionMap. loadSections scans the directory, takes only names of the exact
 * form section-XXXX.bin, reads each through readFile with the MaxSectionSize cap, and collects
 * problems as messages instead of stopping. saveSection writes through writeFile to a .tmp sibling
 * and renames it over the target.
 */
#include "section_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/format.h"

namespace sv::sim {

namespace fs = std::filesystem;

// Four upper-case hex digits, zero-padded: address 0x8011 gives "section-8011.bin", 0x00A gives
// "section-000A.bin".
std::string sectionFileName(std::uint16_t address) { return format("section-%04X.bin", unsigned{address}); }

// Reads in 4096-byte chunks and gives up as soon as the total would pass maxSize, so an oversized
// file is never read whole.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t maxSize)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> data;
    char buf[4096];
    // The loop ends when a read reaches end of file; gcount still reports the bytes of that short
    // last read, so they are appended.
    while (in) {
        in.read(buf, sizeof buf);
        std::size_t n = static_cast<std::size_t>(in.gcount());
        if (data.size() + n > maxSize)
            return std::nullopt;
        data.insert(data.end(), buf, buf + n);
    }
    // bad() tells a read error apart from the ordinary end-of-file stop, which sets only eof and
    // fail.
    if (in.bad())
        return std::nullopt;
    return data;
}

bool writeFile(const std::string& path, CBytes bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so the returned stream state also covers errors in the final write.
    out.close();
    return static_cast<bool>(out);
}

SectionMap loadSections(const std::string& dir, std::vector<std::string>& errors)
{
    SectionMap sections;
    std::error_code ec;
    // With the error_code overload, a missing or unreadable directory throws nothing; the loop
    // runs zero times and the error is reported after it.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        // section-XXXX.bin, four hexadecimal digits in either case
        if (name.size() != 16 || name.rfind("section-", 0) != 0 || name.substr(12) != ".bin" ||
            !std::all_of(name.begin() + 8, name.begin() + 12, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            continue;
        // The four digits are checked above, so stoul cannot throw and the value fits 16 bits;
        // names that differ only in digit case give the same address, and the later one read
        // replaces the earlier.
        unsigned long address = std::stoul(name.substr(8, 4), nullptr, 16);
        auto data = readFile(entry.path().string(), MaxSectionSize);
        if (!data) {
            errors.push_back(entry.path().string() + ": unreadable or larger than 65535 bytes");
            continue;
        }
        sections[static_cast<std::uint16_t>(address)] = std::move(*data);
    }
    if (ec)
        errors.push_back(dir + ": " + ec.message());
    return sections;
}

// A failed write leaves the target file untouched.
bool saveSection(const std::string& dir, std::uint16_t address, CBytes bytes, std::string& error)
{
    fs::path target = fs::path(dir) / sectionFileName(address);
    fs::path temp = target;
    temp += ".tmp";
    if (!writeFile(temp.string(), bytes)) {
        error = temp.string() + ": cannot be written";
        return false;
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        error = target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace sv::sim
