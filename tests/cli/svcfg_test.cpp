// svcfg from outside: the real binary on project files that the tests build
// byte by byte from the file layout, with checksums computed here.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rf_project_bytes.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// --- bytes -------------------------------------------------------------------

void put16(Bytes& b, std::size_t off, unsigned v)
{
    // Stores v little-endian, low byte first, so 430 (0x01AE) becomes AE 01. at() throws
    // std::out_of_range when off + 1 is past the end, so a wrong layout offset fails the test
    // instead of writing outside the buffer.
    b.at(off) = static_cast<std::uint8_t>(v);
    b.at(off + 1) = static_cast<std::uint8_t>(v >> 8);
}

// Same little-endian order as put16 over four bytes: 19200 (0x00004B00) is written as 00 4B 00 00.
void put32(Bytes& b, std::size_t off, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        b.at(off + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads the little-endian 16-bit value that put16 writes, so get16 after put16 at the same offset
// gives back v & 0xFFFF.
unsigned get16(const Bytes& b, std::size_t off) { return b.at(off) | (b.at(off + 1) << 8); }

// Each value keeps only its low byte, so 0x1FF would be stored as FF. Bytes land at consecutive
// offsets from off.
void putBytes(Bytes& b, std::size_t off, std::initializer_list<unsigned> values)
{
    for (unsigned v : values)
        b.at(off++) = static_cast<std::uint8_t>(v);
}

// Writes the characters and then one zero byte, so it needs s.size() + 1 bytes of room. Bytes
// after the terminator are left as they were. A char above 0x7F, such as '\xE9', is stored as that
// single byte.
void putText(Bytes& b, std::size_t off, std::string_view s)
{
    for (char c : s)
        b.at(off++) = static_cast<std::uint8_t>(c);
    b.at(off) = 0;
}

// Appends the low `width` bytes of v, low byte first. The device list uses width 2 for its section
// tags and width 4 for the word after each tag.
void appendLe(Bytes& out, std::uint32_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends the whole of b to the end of out. It is used to chain blocks and records into one file
// image.
void append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// 16-bit wrapping sum of the bytes from offset 4 to the end.
unsigned checksum(const Bytes& block)
{
    unsigned s = 0;
    // The sum skips bytes 0..3, which hold the block length and the stored checksum. The checksum
    // can then be written into bytes 2..3 without changing the sum, but it must be written after
    // every other field, including the trailing block id.
    for (std::size_t i = 4; i < block.size(); ++i)
        s += block[i];
    return s & 0xFFFF;
}

// --- project files -------------------------------------------------------------

struct Item {
    // The field order is the order of the brace lists in the tests, for example {5, 3, 0, 100, 0,
    // 4, 0, 7}. There, type 5 is expected back as direction "output" with unit "words", type 0 as
    // "input"/"bits" and type 6 as "input"/"dwords".
    unsigned type, registerType, fileNumber, first, bitNumber, count, firstOffset, changeOfState;
};
struct Module {
    std::string name;
    // Written as a 16-bit word. It is shown back in hex, so 0xFFF4 appears as "0xFFF4".
    unsigned marker;
    std::vector<Item> items;
};
struct Device {
    std::string name;
    // A port of 0 is expected back as "port 1" and 1 as "port 2". mappingMode, mappingOrder and
    // the module count are single bytes, and df1Word is 16 bits: 0x0304 is shown as 772.
    unsigned port, protocol, slaveId, df1Word, mappingMode, mappingOrder;
    std::vector<Module> modules;
};

// Version 103 keeps modules in 102-byte records with 10-byte items and no file number.
Bytes encodeModule(const Module& m, unsigned version)
{
    // Only version 103 selects the wide layout. Every other version, 104 included, gets the
    // 86-byte record.
    const bool old = version == 103;
    Bytes r(old ? 102 : 86);
    putText(r, 0, m.name);
    // The marker sits right after the name area. A name therefore has room for 15 characters in
    // the old record and 31 in the new one, because putText also writes a terminator that must
    // come before the marker.
    put16(r, old ? 16 : 32, m.marker);
    // The item count is one byte. The item loop below is not limited by it, so the count and the
    // items written can only disagree if more than 255 items are given.
    r[old ? 21 : 37] = static_cast<std::uint8_t>(m.items.size());
    for (std::size_t k = 0; k < m.items.size(); ++k) {
        const Item& i = m.items[k];
        if (old) {
            // Item k starts 10 bytes after the one before, so k = 1 lands at 32. The 102-byte
            // record has room for 8 such items.
            const std::size_t at = 22 + 10 * k;
            putBytes(r, at, {i.type, i.registerType});
            put16(r, at + 2, i.first);
            r[at + 4] = static_cast<std::uint8_t>(i.bitNumber);
            put16(r, at + 5, i.count);
            r[at + 7] = static_cast<std::uint8_t>(i.firstOffset);
            put16(r, at + 8, i.changeOfState);
        } else {
            // Items are 12 bytes here because the two-byte file number comes right after the type
            // bytes, so k = 1 lands at 50. 38 + 4 * 12 = 86 means this record holds at most four
            // items. A fifth item would make at() throw.
            const std::size_t at = 38 + 12 * k;
            putBytes(r, at, {i.type, i.registerType});
            put16(r, at + 2, i.fileNumber);
            put16(r, at + 4, i.first);
            r[at + 6] = static_cast<std::uint8_t>(i.bitNumber);
            put16(r, at + 7, i.count);
            r[at + 9] = static_cast<std::uint8_t>(i.firstOffset);
            put16(r, at + 10, i.changeOfState);
        }
    }
    return r;
}

Bytes encodeDevice(const Device& d, unsigned version)
{
    // Fixed 44-byte device record: name at 0..31, port byte at 32, protocol at 33, slave id at 35,
    // df1Word at 36, and bytes 38..40 left zero. Module records follow directly, one per module,
    // in the layout that `version` selects.
    Bytes r(44);
    putText(r, 0, d.name);
    r[32] = static_cast<std::uint8_t>(d.port);
    put16(r, 33, d.protocol);
    r[35] = static_cast<std::uint8_t>(d.slaveId);
    put16(r, 36, d.df1Word);
    // Mapping mode, mapping order and module count are three consecutive single bytes at 41..43,
    // so the module count is cut to its low byte above 255.
    putBytes(r, 41, {d.mappingMode, d.mappingOrder, static_cast<unsigned>(d.modules.size())});
    for (const Module& m : d.modules)
        append(r, encodeModule(m, version));
    return r;
}

// A standard project file as the editor writes it; the blocks are finished
// (length, version, block id, checksum) by build().
struct ProjectBuilder {
    // The defaults describe an empty D/E project (kind 0x4703) at version 104. Tests change single
    // fields before calling build().
    unsigned kind = 0x4703;
    unsigned version = 104;
    unsigned editor = 10400;
    // Raw 512-byte port blocks. build() fills in the length, the block version, the id and the
    // checksum, so the tests only set the protocol record and the description.
    Bytes ports[2]{Bytes(512), Bytes(512)};
    // Each entry is copied whole into the data map by build(). A shorter entry would leave zero
    // bytes behind it, and a longer one would overrun into the next slot.
    std::vector<Bytes> entries; // 64 bytes each
    std::vector<Device> devices;
    // Copied to the end of the file as they are. They hold two 64-byte port descriptors at offsets
    // 0 and 64, and stay zero unless a test fills them.
    Bytes descriptors = Bytes(128);

    ProjectBuilder()
    {
        // Offset 40 of each port block holds the record size word. An empty project keeps 430
        // there, as NewWritesTheEmptyProjectOfEachKind checks.
        put16(ports[0], 40, 430);
        put16(ports[1], 40, 430);
    }

    Bytes build() const
    {
        // The header is 16 bytes: kind, version, signature, the version text and the editor number
        // at 14. putText writes "Vr01.04" at 6..12 with its terminator at 13, just before the
        // editor word.
        Bytes f(16);
        put16(f, 0, kind);
        put16(f, 2, version);
        put16(f, 4, 0x47F7);
        putText(f, 6, "Vr01.04");
        put16(f, 14, editor);

        const unsigned ids[2] = {0x8011, 0x9011};
        for (int p = 0; p < 2; ++p) {
            // Works on a copy so build() stays const and can be called again after a test changes
            // fields. The finishing fields overwrite whatever the test put at 0, 4, 510 and 2.
            Bytes b = ports[p];
            put16(b, 0, 512);
            // The block version word is always 104, even when `version` is 103. Only the header
            // word and the module layout follow `version`.
            put16(b, 4, 104);
            put16(b, 510, ids[p]);
            // The checksum goes in last because the sum from offset 4 includes the block id just
            // written at 510.
            put16(b, 2, checksum(b));
            append(f, b);
        }

        // A data map with n entries is 398 + 64 * n bytes. With no entries it is the 398 bytes
        // seen in a new file, and with the seven entries of fullProject it is 846 bytes.
        Bytes dm(398 + 64 * entries.size());
        put16(dm, 0, static_cast<unsigned>(dm.size()));
        put16(dm, 4, 104);
        put16(dm, 392, 64);
        put16(dm, 394, static_cast<unsigned>(entries.size()));
        // Entry i starts at 396 + 64 * i, right after the entry size and entry count words at 392
        // and 394. The block id then follows the last entry.
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::copy(entries[i].begin(), entries[i].end(), dm.begin() + 396 + 64 * static_cast<std::ptrdiff_t>(i));
        // The id always sits in the last two bytes, whatever the entry count. For n = 0 it lands
        // at 396.
        put16(dm, dm.size() - 2, 0xB011);
        put16(dm, 2, checksum(dm));
        append(f, dm);

        // The device list starts with a two-byte section tag, four zero bytes and a one-byte
        // device count. With no devices these are the seven bytes 34 8A 00 00 00 00 00 that a new
        // file has at 1438.
        appendLe(f, 0x8A34, 2);
        appendLe(f, 0, 4);
        f.push_back(static_cast<std::uint8_t>(devices.size()));
        for (const Device& d : devices)
            append(f, encodeDevice(d, version));
        // Every device is written a second time in a section of its own, tagged 0x8A35 and
        // followed by its index as a 4-byte word. A module change therefore changes two places in
        // the file, and the 103/104 size test counts each module twice.
        for (std::size_t i = 0; i < devices.size(); ++i) {
            appendLe(f, 0x8A35, 2);
            appendLe(f, static_cast<std::uint32_t>(i), 4);
            append(f, encodeDevice(devices[i], version));
        }
        // The closing tag is followed by the 128 descriptor bytes, which end the file.
        appendLe(f, 0x8A36, 2);
        append(f, descriptors);
        return f;
    }
};

// Protocol code at block offset 6 and record offset 0, and the record size word.
void setProtocol(Bytes& block, unsigned code, unsigned recordSize)
{
    put16(block, 6, code);
    put16(block, 42, code);
    put16(block, 40, recordSize);
}

// Every key of `expected` must be in `actual` with the same value; arrays and
// scalars compare whole.
void expectSubset(const json& expected, const json& actual, const std::string& where = "")
{
    // Non-objects, arrays included, must equal the actual value exactly. Only objects are compared
    // key by key, so extra keys in `actual` are allowed only inside objects.
    if (!expected.is_object()) {
        EXPECT_EQ(expected, actual) << "at " << where;
        return;
    }
    // The ASSERT macros here return only from this helper, not from the calling test. The caller
    // goes on with its other checks after a structural mismatch.
    ASSERT_TRUE(actual.is_object()) << "at " << where << ": " << actual.dump();
    for (const auto& [key, value] : expected.items()) {
        // `where` builds a slash path such as "/parameters/routes" so that a failure names the
        // nested key it happened at.
        ASSERT_TRUE(actual.contains(key)) << "missing " << where << "/" << key;
        expectSubset(value, actual[key], where + "/" + key);
    }
}

// Prints head, then `fill` until there are `total` values, as upper-case two-digit hex separated
// by single spaces. hexRun({1, 2, 3}, 24) gives "01 02 03" followed by 21 times " 00". If head
// already has total or more values, all of head is printed and no fill is added.
std::string hexRun(std::initializer_list<unsigned> head, std::size_t total, unsigned fill = 0)
{
    std::string s;
    std::size_t n = 0;
    char buf[4];
    auto add = [&](unsigned v) {
        // buf holds two digits and the terminator, so only values up to 0xFF print whole. snprintf
        // cuts anything longer to its first two digits.
        std::snprintf(buf, sizeof buf, "%02X", v);
        // n is still zero for the first value, so no leading space is written. Every later value
        // is preceded by one space.
        s += (n++ ? " " : "");
        s += buf;
    };
    for (unsigned v : head)
        add(v);
    while (n < total)
        add(fill);
    return s;
}

// A D/P project with something in every part: a DeviceNet slave and a
// Profibus proxy, two devices, one transfer entry per DataRef layout and both
// Profibus port descriptors.
struct RefCase {
    // Protocol code of the side this reference belongs to. The code, not the position, selects how
    // the 24 bytes are decoded.
    unsigned code;
    Bytes ref;
    // The exact JSON object that show must print for this reference, whether it stands on the
    // source or the destination side of an entry.
    json expected;
};

std::vector<RefCase> refCases()
{
    // Every reference is 24 bytes. The listed values go at the start and the rest stays zero,
    // which is why the unknown code 77 is expected back as 3 set bytes followed by 21 zero bytes.
    auto ref = [](std::initializer_list<unsigned> v) {
        Bytes b(24);
        putBytes(b, 0, v);
        return b;
    };
    return {
        {1040, ref({4, 4, 4, 0, 0xD2, 0x04, 3, 0, 8, 0}),
         {{"slaveId", 4}, {"registerType", 4}, {"bitFlag", 4}, {"first", 1234}, {"bitNumber", 3}, {"count", 8}}},
        {1159, ref({7, 3, 0, 0, 10, 0, 0, 0, 2, 0}),
         {{"slaveId", 7}, {"registerType", 3}, {"bitFlag", 0}, {"first", 10}, {"bitNumber", 0}, {"count", 2}}},
        {1043, ref({2, 7, 0x55, 0, 9, 0, 20, 0, 1, 0, 5, 0}),
         {{"slaveId", 2},
          {"registerType", 7},
          {"df1Word", 85},
          {"fileNumber", 9},
          {"firstElement", 20},
          {"bitNumber", 1},
          {"count", 5}}},
        {1156, ref({3, 2, 6, 0, 10, 0}),
         {{"area", "DIAG"}, {"flags", "0x02"}, {"wordData", true}, {"offset", 6}, {"count", 10}}},
        {1157, ref({2, 0, 4, 0, 0, 0, 12, 0}),
         {{"area", "output"}, {"flags", "0x00"}, {"wordData", false}, {"offset", 4}, {"count", 12}}},
        {1184, ref({1, 2, 0, 0, 0, 0, 3, 0}),
         {{"area", "input"}, {"flags", "0x02"}, {"wordData", true}, {"offset", 0}, {"count", 3}}},
        {77, ref({1, 2, 3}), {{"bytes", hexRun({1, 2, 3}, 24)}}},
    };
}

ProjectBuilder fullProject()
{
    // D/P kind and an editor number other than the default, so the test can tell that show reads
    // these header words from the file.
    ProjectBuilder p;
    p.kind = 0x4704;
    p.editor = 10115;

    Bytes& dnet = p.ports[0];
    // Port 1 gets the DeviceNet slave record with record size 19. Its remaining words are set like
    // the DeviceNet case of ShowDecodesEveryProtocolRecordByName, which expects 11 and the two
    // bytes back as "word11", "mac" and "baud".
    setProtocol(dnet, 1184, 19);
    // 0xE9 is a single 8-bit byte. The test expects it back as U+00E9 in JSON and as the UTF-8
    // pair C3 A9 in the text output.
    putText(dnet, 8, "Halle \xE9 7");
    put16(dnet, 44, 11);
    putBytes(dnet, 46, {2, 2});
    put16(dnet, 48, 8);
    put16(dnet, 50, 8);

    Bytes& proxy = p.ports[1];
    // Port 2 is a Profibus proxy, record size 414, with "word2" set to 2 and address 12.
    setProtocol(proxy, 1156, 414);
    put16(proxy, 44, 2);
    putBytes(proxy, 46, {12, 7});

    // Aggregate order is name, port, protocol, slaveId, df1Word, mappingMode, mappingOrder,
    // modules. "Proxy Device" has two modules holding three items between them, and "Second" has
    // none, so only the first device produces module records.
    p.devices = {
        {"Proxy Device", 1, 1156, 12, 0x0304, 1, 3,
         {{"Mod A", 0xFFF4, {{5, 3, 0, 100, 0, 4, 0, 7}, {0, 1, 0, 7, 5, 16, 2, 0}}},
          {"Mod B", 0x1234, {{6, 4, 12, 300, 0, 2, 0, 65535}}}}},
        {"Second", 0, 1184, 1, 0, 0, 0, {}},
    };

    const auto refs = refCases();
    // The entries form a ring: entry i reads refs[i] and writes refs[i + 1], and the last entry
    // goes back to refs[0]. Every layout thus appears once as a source and once as a destination.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const RefCase& src = refs[i];
        const RefCase& dst = refs[(i + 1) % refs.size()];
        Bytes e(64);
        put16(e, 0, src.code);
        put16(e, 2, dst.code);
        // Bytes 4 and 5 are the source and destination ports. They alternate, so entry 0 goes from
        // "port 1" to "port 2" and entry 1 the other way round.
        putBytes(e, 4, {static_cast<unsigned>(i % 2), static_cast<unsigned>((i + 1) % 2)});
        // Length 2 * i + 2 gives every entry a different value (2, 4, ... 14), so a decoder that
        // mixes up entries fails. The word at 12 carries i and is expected back as
        // "changeOfState".
        put16(e, 6, static_cast<unsigned>(2 * i + 2));
        put16(e, 10, 10);
        put16(e, 12, static_cast<unsigned>(i));
        put16(e, 14, 0x0011);
        // The source reference fills bytes 16..39 and the destination 40..63, which uses all 64
        // bytes of the entry.
        std::copy(src.ref.begin(), src.ref.end(), e.begin() + 16);
        std::copy(dst.ref.begin(), dst.ref.end(), e.begin() + 40);
        p.entries.push_back(e);
    }

    // First descriptor: protocol 1157 with the two bytes 8 and 16, expected back as inputWords and
    // outputWords. The second descriptor at 64 has a nine-character name at 68 and a word at 116,
    // expected back as gsdFile and baudSupport.
    put16(p.descriptors, 0, 1157);
    putBytes(p.descriptors, 4, {8, 16});
    put16(p.descriptors, 64, 1156);
    putText(p.descriptors, 64 + 4, "MYDEV.GSD");
    put16(p.descriptors, 64 + 52, 0x0283);
    return p;
}

// --- running svcfg ---------------------------------------------------------------

struct Outcome {
    // Also stays -1 when fork or waitpid fails, because run() returns the outcome before filling
    // it in.
    int code = -1; // -1: killed by a signal
    std::string out;
    std::string err;
};

// A refusal on stderr: the system's message on one line, then the detail that
// starts with `detailStart` (the file) on the next, and nothing else.
void expectMessageAndDetail(const std::string& err, const std::string& message, const std::string& detailStart)
{
    // The first newline ends the message line. Everything after it must be exactly one detail
    // line.
    const std::size_t first = err.find('\n');
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.substr(0, first), message);
    const std::string detail = err.substr(first + 1);
    // rfind with position 0 only matches at the start, so this checks that the detail begins with
    // detailStart.
    EXPECT_EQ(detail.rfind(detailStart, 0), 0u) << detail;
    // The + 1 leaves room for the trailing newline, so at least one character of reason must
    // follow the file name.
    EXPECT_GT(detail.size(), detailStart.size() + 1) << "a reason after the file";
    // A single line means the only newline in the detail is its last character. A missing newline
    // or a second line both fail this check.
    EXPECT_EQ(detail.find('\n'), detail.size() - 1) << "one line: " << detail;
}

class Svcfg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the string must be writable; data() on a
        // non-const std::string gives that. Each test gets a new folder of its own.
        std::string tmpl = (fs::temp_directory_path() / "svcfg-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Errors are ignored so that a folder that cannot be removed does not turn a test's result
        // into a teardown failure.
        fs::remove_all(dir_, ec);
    }

    fs::path at(const std::string& name) const { return dir_ / name; }

    // Runs svcfg inside the test's folder; file names in `args` are relative to it.
    Outcome run(const std::vector<std::string>& args) const
    {
        const std::string outPath = at(".stdout").string();
        const std::string errPath = at(".stderr").string();
        const std::string dir = dir_.string();
        // execv needs char* pointers, so the arguments are copied into strings this function owns.
        // The copies stay alive until execv, or until the function returns in the parent.
        std::vector<std::string> copies(args);
        // SVCFG_PATH names the binary under test and is also argv[0]. The const_cast is needed
        // only because execv's argv type is not const.
        std::vector<char*> argv{const_cast<char*>(SVCFG_PATH)};
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        // The child sets up its descriptors itself before exec. The parent therefore needs no
        // locks or pipes, and reads the output files only after the child has ended.
        const pid_t pid = fork();
        if (pid == 0) {
            // stdin is /dev/null, so a command that waits for input gets end-of-file at once
            // instead of blocking the test.
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // 126 marks a failure to set up the child, such as an open, dup2 or chdir that failed.
            // The file names passed as arguments are then resolved relative to the test folder.
            if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                chdir(dir.c_str()) != 0)
                _exit(126);
            execv(SVCFG_PATH, argv.data());
            // Reached only if execv itself failed, for example when SVCFG_PATH does not exist.
            // _exit skips the atexit handlers and stream flushes of the copied test process.
            _exit(127);
        }
        Outcome r;
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return r;
        // A child killed by a signal does not count as exited, and code keeps -1. Any such crash
        // then fails every check on the exit code.
        if (WIFEXITED(status))
            r.code = WEXITSTATUS(status);
        // The files are read only after waitpid, when the child has closed them, so all its output
        // is there. .stdout and .stderr live in the test folder but are separate from the project
        // files the tests check.
        r.out = readText(".stdout");
        r.err = readText(".stderr");
        return r;
    }

    std::string readText(const std::string& name) const
    {
        // If the file does not exist the stream is in a failed state and the result is an empty
        // string. readFile then gives an empty Bytes.
        std::ifstream in(at(name), std::ios::binary);
        // Reading through streambuf iterators in binary mode keeps every byte, zeros and 0x0D
        // included.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    Bytes readFile(const std::string& name) const
    {
        std::string s = readText(name);
        return Bytes(s.begin(), s.end());
    }
    void writeFile(const std::string& name, const Bytes& b) const
    {
        // Truncates any earlier file of the same name, so a test can reuse "p.prj" or "bad.prj"
        // for each case.
        std::ofstream out(at(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    json showJson(const std::string& name) const
    {
        Outcome r = run({"show", name, "--json"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The non-throwing parse returns a discarded value on output that is not valid JSON.
        // Callers check is_discarded() before indexing into it.
        return json::parse(r.out, nullptr, false);
    }

    fs::path dir_;
};

// --- new -----------------------------------------------------------------------

TEST_F(Svcfg, NewWritesTheEmptyProjectOfEachKind)
{
    // Kind words expected in the header for each name given to new.
    const std::pair<const char*, unsigned> kinds[] = {{"D/E", 0x4703}, {"D/P", 0x4704}, {"E/P", 0x4705}};
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run({"new", name, "a.prj"}).code, 0);
        // Writing a second file with the same command checks that new writes the same bytes every
        // time, for example no time stamp in the file.
        ASSERT_EQ(run({"new", name, "b.prj"}).code, 0);
        const Bytes f = readFile("a.prj");
        // 16-byte header, two 512-byte port blocks and the 398-byte data map give 1438, then 9
        // bytes of tags and count plus 128 descriptor bytes: 1575.
        ASSERT_EQ(f.size(), 1575u);
        EXPECT_EQ(readFile("b.prj"), f) << "saving twice must give identical files";

        EXPECT_EQ(get16(f, 0), kind);
        EXPECT_EQ(get16(f, 2), 104u);
        EXPECT_EQ(get16(f, 4), 0x47F7u);
        // Eight bytes: the seven version characters and their zero terminator.
        EXPECT_EQ(std::string(f.begin() + 6, f.begin() + 14), std::string("Vr01.04\0", 8));

        struct {
            std::size_t at, length;
            unsigned sum, id;
        } blocks[] = {{16, 512, 424, 0x8011}, {528, 512, 440, 0x9011}, {1040, 398, 361, 0xB011}};
        for (const auto& b : blocks) {
            const Bytes block(f.begin() + static_cast<std::ptrdiff_t>(b.at),
                              f.begin() + static_cast<std::ptrdiff_t>(b.at + b.length));
            EXPECT_EQ(get16(block, 0), b.length);
            EXPECT_EQ(get16(block, 2), b.sum);
            // Recomputing the sum here makes sure the stored value is right, not just equal to the
            // number in this table.
            EXPECT_EQ(checksum(block), b.sum);
            EXPECT_EQ(get16(block, 4), 104u);
            EXPECT_EQ(get16(block, b.length - 2), b.id);
        }
        // Port 1 starts at 16: protocol 0 at its offset 6 (none selected) and record size 430 at
        // offset 40.
        EXPECT_EQ(get16(f, 16 + 6), 0u);
        EXPECT_EQ(get16(f, 16 + 40), 430u);
        EXPECT_EQ(get16(f, 1040 + 392), 64u);
        EXPECT_EQ(get16(f, 1040 + 394), 0u);

        // An empty device list, no device sections, two zero port descriptors.
        Bytes tail = {0x34, 0x8A, 0, 0, 0, 0, 0, 0x36, 0x8A};
        tail.resize(tail.size() + 128);
        // 1438 is where the data map ends in a project with no entries.
        EXPECT_EQ(Bytes(f.begin() + 1438, f.end()), tail);
        // Each pass of the loop then writes a.prj and b.prj from scratch for the next kind.
        fs::remove(at("a.prj"));
        fs::remove(at("b.prj"));
    }
}

TEST_F(Svcfg, AnExistingFileIsReplacedWhole)
{
    ASSERT_EQ(run({"new", "D/E", "a.prj"}).code, 0);
    ASSERT_EQ(run({"new", "E/P", "b.prj"}).code, 0);
    // new over an existing file: the kind word afterwards must be D/P, not the D/E written before.
    ASSERT_EQ(run({"new", "D/P", "a.prj"}).code, 0);
    EXPECT_EQ(get16(readFile("a.prj"), 0), 0x4704u);
    ASSERT_EQ(run({"convert", "b.prj", "a.prj"}).code, 0);
    // convert onto an existing file: the output must match the E/P source byte for byte, so
    // nothing of the old D/P file is left.
    EXPECT_EQ(readFile("a.prj"), readFile("b.prj"));
}

TEST_F(Svcfg, NewReportsAFileThatCannotBeCreated)
{
    // The folder does not exist, so the file cannot be created, and exit code 1 is expected with
    // one exact message line.
    Outcome r = run({"new", "D/E", "no-such-folder/a.prj"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Unable to create Project File!\n");
}

// --- show ------------------------------------------------------------------------

TEST_F(Svcfg, ShowDecodesANewProjectAsJsonAndText)
{
    ASSERT_EQ(run({"new", "D/E", "a.prj"}).code, 0);
    // showJson already expects exit code 0 and empty stderr. The checks below concern only the
    // decoded tree.
    json j = showJson("a.prj");
    ASSERT_FALSE(j.is_discarded());
    expectSubset(json::parse(R"({
        "header": {"kind": "0x4703", "kindName": "D/E", "version": 104, "signature": "0x47F7",
                   "versionText": "Vr01.04"},
        "blocks": [
            {"block": "port 1", "length": 512, "storedChecksum": 424, "computedChecksum": 424, "version": 104, "blockId": "0x8011"},
            {"block": "port 2", "length": 512, "storedChecksum": 440, "computedChecksum": 440, "version": 104, "blockId": "0x9011"},
            {"block": "data map", "length": 398, "storedChecksum": 361, "computedChecksum": 361, "version": 104, "blockId": "0xB011"}],
        "deviceList": {"count": 0, "devices": []},
        "dataMap": {"entryCount": 0, "entries": []},
        "descriptors": [{"protocol": 0, "bytes": ""}, {"protocol": 0, "bytes": ""}]
    })"),
                 j);
    ASSERT_EQ(j["ports"].size(), 2u);
    for (const json& port : j["ports"])
        expectSubset({{"protocol", 0}, {"listName", "<Select Protocol>"}, {"recordSize", 430}}, port);
    // correctedKind is expected only when the ports disagree with the kind in the header (see
    // ShowNamesTheKindALoadCorrects). An empty D/E project must not get one.
    EXPECT_FALSE(j["header"].contains("correctedKind"));

    Outcome text = run({"show", "a.prj"});
    EXPECT_EQ(text.code, 0);
    // The text form prints the same keys as the JSON, two spaces deeper for each nested object.
    EXPECT_NE(text.out.find("header:\n  kind: 0x4703\n  kindName: D/E\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("blocks:\n  #1:\n    block: port 1\n    length: 512\n    storedChecksum: 424\n"),
              std::string::npos);
    EXPECT_NE(text.out.find("    listName: <Select Protocol>\n"), std::string::npos);
}

struct PortCase {
    const char* name;
    // Called on a fresh 512-byte port block. build() then adds the length, the version, the id and
    // the checksum, so fill only needs to set record fields.
    std::function<void(Bytes&)> fill; // port 1's block, record at offset 42
    json expected;                    // a subset of the port's tree
};

TEST_F(Svcfg, ShowDecodesEveryProtocolRecordByName)
{
    // The expected table for a route count above 32: only 32 routes are decoded, with firstId
    // 1..32 and all other fields zero.
    json allRoutes = json::array();
    for (unsigned i = 1; i <= 32; ++i)
        allRoutes.push_back({{"firstId", i}, {"idCount", 0}, {"radioId", 0}, {"address", 0}, {"mode", 0}});

    const PortCase cases[] = {
        {"Modbus RTU slave",
         [](Bytes& b) {
             // The mapping words at 472..484 lie past the route table: flags 1 at 472, slave id 9
             // at 474, registers at 475 and 477, and 0x1234 (4660) at 483 as bitData.
             setProtocol(b, 1040, 219);
             putBytes(b, 44, {1, 7, 2});
             put32(b, 47, 19200);
             put32(b, 51, 25);
             b[55] = 1;
             put16(b, 56, 1500);
             b[58] = 2;
             // Two 6-byte routes starting at 59, as the route count at 58 asks: {5, 10, 3, 4, 3,
             // 0} and {20, 1, 7, 8, 1, 0}.
             putBytes(b, 59, {5, 10, 3, 4, 3, 0, 20, 1, 7, 8, 1, 0});
             put16(b, 472, 1);
             b[474] = 9;
             put16(b, 475, 1100);
             put16(b, 477, 2100);
             put16(b, 483, 0x1234);
         },
         json::parse(R"({"protocol": 1040, "protocolName": "Modbus RTU", "listName": "Modbus Slave",
             "recordSize": 219, "flags": "0x0001",
             "parameters": {"protocol": 1040, "role": "slave", "dataBits": 7, "parity": "Odd", "baudRate": 19200,
                 "turnaround": 25, "alwaysOne": 1, "timeout": 1500, "routeCount": 2,
                 "routes": [{"firstId": 5, "idCount": 10, "radioId": 3, "address": 4, "mode": 3},
                            {"firstId": 20, "idCount": 1, "radioId": 7, "address": 8, "mode": 1}]},
             "mapping": {"slaveId": 9, "inputRegister": 1100, "outputRegister": 2100, "bitData": 4660}})")},
        {"Modbus ASCII master, route count beyond the table",
         [](Bytes& b) {
             setProtocol(b, 1041, 219);
             putBytes(b, 44, {0, 8, 4});
             put32(b, 47, 115200);
             // The count at 58 says 40, but only 32 routes of 6 bytes are filled (59..250). The
             // expected output stops there and still shows routeCount 40.
             b[58] = 40;
             for (std::size_t i = 0; i < 32; ++i)
                 b[59 + 6 * i] = static_cast<std::uint8_t>(i + 1);
         },
         {{"protocolName", "Modbus ASCII"},
          {"listName", "Modbus Master"},
          {"parameters", {{"role", "master"}, {"parity", "Space"}, {"baudRate", 115200}, {"routeCount", 40},
                          {"routes", allRoutes}}}}},
        {"DF1, slave byte set but read back as master",
         [](Bytes& b) {
             setProtocol(b, 1043, 430);
             // In the DF1 record the byte at 47 is expected back as portType "RS422". The baud
             // rate therefore starts at 48, one byte later than in the Modbus records.
             putBytes(b, 44, {1, 8, 0, 2});
             put32(b, 48, 38400);
             put32(b, 52, 5);
             put16(b, 56, 2000);
             putBytes(b, 58, {17, 1, 1, 2, 3, 4, 2, 0});
             // The flags word at 252 picks the check: 0x0010 is expected as "BCC" and 0x0001 (the
             // next case) as "CRC".
             put16(b, 252, 0x0010);
             b[474] = 3;
             put16(b, 475, 7);
             put16(b, 477, 100);
             put16(b, 479, 8);
             put16(b, 481, 200);
         },
         json::parse(R"({"protocol": 1043, "protocolName": "Allen-Bradley DF1",
             "listName": "Allen-Bradley DF1 Master", "recordSize": 430,
             "parameters": {"role": "slave", "dataBits": 8, "parity": "None", "portType": "RS422",
                 "baudRate": 38400, "turnaround": 5, "timeout": 2000, "stationId": 17, "routeCount": 1,
                 "routes": [{"firstId": 1, "idCount": 2, "radioId": 3, "address": 4, "mode": 2}],
                 "flags": "0x0010", "checksum": "BCC"},
             "mapping": {"slaveId": 3, "inputFile": 7, "inputElement": 100, "outputFile": 8,
                         "outputElement": 200}})")},
        {"DF1 with CRC",
         [](Bytes& b) {
             setProtocol(b, 1043, 430);
             put16(b, 252, 0x0001);
         },
         {{"parameters", {{"flags", "0x0001"}, {"checksum", "CRC"}, {"routes", json::array()}}}}},
        {"Modbus TCP client",
         [](Bytes& b) {
             setProtocol(b, 1159, 430);
             // The IP address takes bytes 44..47 and the subnet mask 48..51, each shown as dotted
             // text. The route count at 53 selects one 8-byte route from 54.
             putBytes(b, 44, {10, 0, 0, 5, 255, 255, 0, 0});
             b[53] = 1;
             putBytes(b, 54, {3, 4, 10, 1, 2, 3, 9, 1});
             // The byte at 310 picks the role: 1 is expected as "client". The server case leaves
             // it 0.
             b[310] = 1;
             put16(b, 315, 750);
         },
         json::parse(R"({"protocolName": "Modbus TCP", "listName": "Modbus TCP Client",
             "parameters": {"protocol": 1159, "ipAddress": "10.0.0.5", "subnetMask": "255.255.0.0",
                 "routeCount": 1, "role": "client", "noActivity": 0, "response": 750,
                 "routes": [{"firstId": 3, "idCount": 4, "ipAddress": "10.1.2.3", "firstUnitId": 9,
                             "flags": "0x01"}]}})")},
        {"Modbus TCP server",
         [](Bytes& b) {
             setProtocol(b, 1159, 430);
             b[53] = 1;
             putBytes(b, 54, {1, 250, 1, 1, 3, 0, 0, 0});
             put16(b, 313, 120);
             put16(b, 315, 500);
             put16(b, 472, 1);
             b[474] = 1;
             put16(b, 475, 1000);
             put16(b, 477, 2000);
         },
         json::parse(R"({"listName": "Modbus TCP Server",
             "parameters": {"role": "server", "noActivity": 120, "response": 500,
                 "routes": [{"firstId": 1, "idCount": 250, "radioId": 1, "address": 1, "mode": 3}]},
             "mapping": {"slaveId": 1, "inputRegister": 1000, "outputRegister": 2000, "bitData": 0}})")},
        {"DeviceNet slave",
         [](Bytes& b) {
             setProtocol(b, 1184, 19);
             put16(b, 44, 11);
             putBytes(b, 46, {5, 1});
             put16(b, 48, 16);
             put16(b, 50, 32);
             put16(b, 474, 0x0102);
         },
         json::parse(R"({"protocolName": "DeviceNet Slave", "listName": "DeviceNet Slave", "recordSize": 19,
             "parameters": {"protocol": 1184, "word11": 11, "mac": 5, "baud": "250k", "inputSize": 16,
                            "outputSize": 32},
             "mapping": {"word": 258}})")},
        {"Profibus proxy",
         [](Bytes& b) {
             setProtocol(b, 1156, 414);
             put16(b, 44, 2);
             // Address 12 and baud code 9, expected back as baudRate 6000000. Parameter and config
             // data are each a length byte followed by their bytes: params from 51, config from
             // 212.
             putBytes(b, 46, {12, 9});
             put16(b, 48, 0xABCD);
             putBytes(b, 50, {3, 1, 2, 3});
             putBytes(b, 211, {2, 0xD1, 0xE2});
             put16(b, 474, 5);
         },
         json::parse(R"({"protocolName": "Profibus Proxy", "listName": "Profibus Proxy", "recordSize": 414,
             "flags": "0x0000",
             "parameters": {"word2": 2, "address": 12, "baudCode": 9, "baudRate": 6000000, "ident": "0xABCD",
                 "paramLength": 3, "params": "01 02 03", "configLength": 2, "config": "D1 E2"},
             "mapping": {"word": 5}})")},
        {"Profibus proxy, lengths and baud code out of range",
         [](Bytes& b) {
             setProtocol(b, 1156, 414);
             // Baud code 11 has no rate and is expected back as "unknown (11)".
             putBytes(b, 47, {11});
             // A parameter length of 200 is beyond the 160 bytes from 51 to 210. The expected dump
             // stops at 160 bytes while the length is shown as stored.
             b[50] = 200;
             for (std::size_t i = 0; i < 160; ++i)
                 b[51 + i] = 0xAA;
             // A config length of 255 is expected to show only 244 bytes, all zero, with the
             // stored length 255 next to them.
             b[211] = 255;
         },
         {{"parameters",
           {{"baudRate", "unknown (11)"},
            {"paramLength", 200},
            {"params", hexRun({}, 160, 0xAA)},
            {"configLength", 255},
            {"config", hexRun({}, 244)}}}}},
        {"Profibus slave",
         [](Bytes& b) {
             setProtocol(b, 1157, 10);
             putBytes(b, 46, {3, 255});
             // A single bit in the baud mask picks a rate: 0x0080 is expected as 1500000. An empty
             // mask is "auto" and two bits "invalid", as the next two cases check.
             put16(b, 48, 0x0080);
             put16(b, 50, 10);
             put16(b, 472, 1);
         },
         json::parse(R"({"protocolName": "Profibus Slave", "listName": "Profibus Slave", "recordSize": 10,
             "flags": "0x0001",
             "parameters": {"word0": 0, "address": 3, "byte255": 255, "baudMask": "0x0080",
                            "baudRate": 1500000, "diagSize": 10}})")},
        {"Profibus slave, automatic baud rate",
         [](Bytes& b) { setProtocol(b, 1157, 10); },
         {{"parameters", {{"baudMask", "0x0000"}, {"baudRate", "auto"}}}}},
        {"Profibus slave, two baud bits",
         [](Bytes& b) {
             setProtocol(b, 1157, 10);
             put16(b, 48, 0x0003);
         },
         {{"parameters", {{"baudMask", "0x0003"}, {"baudRate", "invalid"}}}}},
        {"unknown protocol code",
         [](Bytes& b) {
             // Unknown code 1234 has no named decoding and is expected to fall back to raw bytes,
             // here the code bytes D2 04 and the byte set at 45.
             setProtocol(b, 1234, 430);
             b[45] = 7;
         },
         {{"protocol", 1234},
          {"protocolName", "none"},
          {"listName", "<Select Protocol>"},
          {"parameters", {{"bytes", "D2 04 00 07"}}}}},
    };

    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder p;
        // Only port 1 is filled. Port 2 stays the empty default, and only ports[0] of the output
        // is compared.
        c.fill(p.ports[0]);
        writeFile("p.prj", p.build());
        json j = showJson("p.prj");
        ASSERT_FALSE(j.is_discarded());
        expectSubset(c.expected, j["ports"][0]);
    }
}

TEST_F(Svcfg, ShowDecodesDevicesDataMapAndDescriptors)
{
    // fullProject fills every part, so this one file checks the header, the ports, the devices,
    // the data map and the descriptors together.
    writeFile("full.prj", fullProject().build());
    json j = showJson("full.prj");
    ASSERT_FALSE(j.is_discarded());

    expectSubset({{"kind", "0x4704"}, {"kindName", "D/P"}, {"editorNumber", 10115}}, j["header"]);
    EXPECT_FALSE(j["header"].contains("correctedKind"));
    // 8-bit text is taken as Latin-1.
    EXPECT_EQ(j["ports"][0]["description"], "Halle \u00e9 7");

    ASSERT_EQ(j["deviceList"]["count"], 2);
    // The first device is compared whole, so any field show adds or drops there fails the test.
    // The second is only checked as a subset.
    EXPECT_EQ(j["deviceList"]["devices"][0], json::parse(R"({
        "name": "Proxy Device", "port": "port 2", "protocol": 1156, "protocolName": "Profibus Proxy",
        "slaveId": 12, "df1Word": 772, "mappingMode": 1, "mappingOrder": 3, "moduleCount": 2,
        "modules": [
          {"name": "Mod A", "marker": "0xFFF4", "itemCount": 2, "items": [
            {"direction": "output", "unit": "words", "registerType": 3, "fileNumber": 0, "first": 100,
             "bitNumber": 0, "count": 4, "firstOffset": 0, "changeOfState": 7},
            {"direction": "input", "unit": "bits", "registerType": 1, "fileNumber": 0, "first": 7,
             "bitNumber": 5, "count": 16, "firstOffset": 2, "changeOfState": 0}]},
          {"name": "Mod B", "marker": "0x1234", "itemCount": 1, "items": [
            {"direction": "input", "unit": "dwords", "registerType": 4, "fileNumber": 12, "first": 300,
             "bitNumber": 0, "count": 2, "firstOffset": 0, "changeOfState": 65535}]}]})"));
    expectSubset({{"name", "Second"}, {"port", "port 1"}, {"moduleCount", 0}, {"modules", json::array()}},
                 j["deviceList"]["devices"][1]);

    // Each side of an entry is decoded by its own protocol code.
    const auto refs = refCases();
    const json& entries = j["dataMap"]["entries"];
    // Seven entries, one for each reference layout in refCases.
    ASSERT_EQ(j["dataMap"]["entryCount"], refs.size());
    ASSERT_EQ(entries.size(), refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // Matches the ring built in fullProject: entry i's destination is reference i + 1, and the
        // last entry wraps to reference 0.
        const RefCase& dst = refs[(i + 1) % refs.size()];
        expectSubset({{"sourceProtocol", refs[i].code},
                      {"destProtocol", dst.code},
                      {"sourcePort", i % 2 ? "port 2" : "port 1"},
                      {"destPort", i % 2 ? "port 1" : "port 2"},
                      {"length", 2 * i + 2},
                      {"word0", 0},
                      {"word10", 10},
                      {"changeOfState", i},
                      {"word0011", "0x0011"}},
                     entries[i]);
        // Compared whole, so each layout must decode to exactly the listed keys and nothing more.
        EXPECT_EQ(entries[i]["source"], refs[i].expected);
        EXPECT_EQ(entries[i]["dest"], dst.expected);
    }

    EXPECT_EQ(j["descriptors"], json::parse(R"([
        {"protocol": 1157, "inputWords": 8, "outputWords": 16},
        {"protocol": 1156, "gsdFile": "MYDEV.GSD", "baudSupport": "0x0283"}])"));

    // The text form is the same tree: nested objects indented, array elements numbered.
    Outcome text = run({"show", "full.prj"});
    EXPECT_EQ(text.code, 0);
    // The 0xE9 byte from the file comes out as the UTF-8 pair C3 A9 in the text form.
    EXPECT_NE(text.out.find("    description: Halle \xC3\xA9 7\n"), std::string::npos);
    EXPECT_NE(text.out.find("devices:\n    #1:\n      name: Proxy Device\n      port: port 2\n"), std::string::npos)
        << text.out;
    // The second item of Mod A, six levels deep in the tree, indented two spaces per level.
    EXPECT_NE(text.out.find("            #2:\n              direction: input\n              unit: bits\n"),
              std::string::npos)
        << text.out;
}

TEST_F(Svcfg, ShowNamesTheKindALoadCorrects)
{
    struct {
        unsigned port1, port2;
        const char* kind;
        const char* name;
    } cases[] = {{1157, 1184, "0x4704", "D/P"}, {1040, 1156, "0x4705", "E/P"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder p;
        setProtocol(p.ports[0], c.port1, 430);
        setProtocol(p.ports[1], c.port2, 430);
        writeFile("k.prj", p.build());
        json j = showJson("k.prj");
        expectSubset({{"kind", "0x4703"}, {"kindName", "D/E"}, {"correctedKind", c.kind}, {"correctedKindName", c.name}},
                     j["header"]);
    }
}

// --- refused files ---------------------------------------------------------------

TEST_F(Svcfg, DamagedFilesAreRefusedWithTheirMessage)
{
    // A default project. Each case changes a copy of it, so every case has exactly one defect.
    const Bytes good = ProjectBuilder{}.build();
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes f = good;
        change(f);
        return f;
    };
    ProjectBuilder old;
    old.version = 103;
    // A version 103 project with one device holding one module with one item. The single device
    // keeps the offsets below easy to work out.
    old.devices = {{"Dev", 0, 1040, 1, 0, 0, 0, {{"Mod", 0xFFF7, {{0, 4, 0, 1, 0, 1, 0, 0}}}}}};
    Bytes fiveItems = old.build();
    // 16 header + 1024 port bytes + 398 data map + 7 list bytes + 44 device bytes reach the first
    // module record, and 21 is its item count byte in the 103 layout. The count becomes 5 while
    // the record still has room for eight items, and the expected message is "Error", not
    // "Invalid".
    fiveItems.at(16 + 1024 + 398 + 7 + 44 + 21) = 5;

    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty file", {}, "Invalid Project File!"},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 10), "Invalid Project File!"},
        {"wrong signature", changed([](Bytes& f) { put16(f, 4, 0x47F8); }), "Invalid Project File!"},
        {"version 105", changed([](Bytes& f) { put16(f, 2, 105); }), "Unknown Project File!"},
        {"version 102", changed([](Bytes& f) { put16(f, 2, 102); }), "Unable to load Old Project File!"},
        {"cut inside port block 1", Bytes(good.begin(), good.begin() + 316), "Invalid Project File!"},
        {"cut inside the data map", Bytes(good.begin(), good.begin() + 1200), "Invalid Project File!"},
        {"port block checksum", changed([](Bytes& f) { f[16 + 100] ^= 1; }), "Invalid Project File!"},
        {"port block 2 checksum", changed([](Bytes& f) { f[528 + 300] ^= 1; }), "Invalid Project File!"},
        {"data map checksum", changed([](Bytes& f) { f[1040 + 10] ^= 1; }), "Invalid Project File!"},
        {"port block longer than its room", changed([](Bytes& f) { put16(f, 16, 600); }), "Invalid Project File!"},
        {"entry count against length", changed([](Bytes& f) { put16(f, 1040 + 394, 3); }), "Invalid Project File!"},
        {"version 103 module with five items", fiveItems, "Error in Project File!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.prj", c.file);
        for (const char* form : {"", "--json"}) {
            // An empty form string means plain text, so each damaged file is shown both as text
            // and as JSON.
            Outcome r = run(*form ? std::vector<std::string>{"show", "bad.prj", form}
                              : std::vector<std::string>{"show", "bad.prj"});
            EXPECT_EQ(r.code, 1);
            expectMessageAndDetail(r.err, c.message, "bad.prj: ");
            EXPECT_EQ(r.out, "");
        }
        Outcome conv = run({"convert", "bad.prj", "out.prj"});
        EXPECT_EQ(conv.code, 1);
        expectMessageAndDetail(conv.err, c.message, "bad.prj: ");
        // A refused conversion must not create the output file and must leave the input as it was.
        EXPECT_FALSE(fs::exists(at("out.prj")));
        EXPECT_EQ(readFile("bad.prj"), c.file);
    }
}

TEST_F(Svcfg, TheDetailOfARefusalFollowsOnTheNextLine)
{
    Bytes f = ProjectBuilder{}.build();
    // 528 = 16 + 512, the length word of port block 2, which the expected detail gives as 0x0210.
    put16(f, 528, 600);
    writeFile("plant.prj", f);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "plant.prj"},
                                                 {"convert", "plant.prj", "out.prj"}, {"listing", "plant.prj"},
                                                 // refused before the port is opened
                                                 {"send", "plant.prj", "--port", "/dev/nonexistent"},
                                                 {"compare", "plant.prj", "--port", "/dev/nonexistent"}}) {
        Outcome r = run(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err, "Invalid Project File!\nplant.prj: port block 2 has length 600, expected 512 (at byte 0x0210)\n")
            << args[0];
    }
}

TEST_F(Svcfg, AFileEndingInsideItsDeviceListWarnsWithTheCount)
{
    ProjectBuilder p;
    p.devices = {{"A", 0, 1040, 1, 0, 0, 0, {}}, {"B", 0, 1040, 2, 0, 0, 0, {}}, {"C", 0, 1040, 3, 0, 0, 0, {}}};
    Bytes f = p.build();
    // Past the 44-byte first device and 10 bytes into the second. The first device is expected to
    // be kept and the other two reported as lost.
    f.resize(16 + 1024 + 398 + 7 + 44 + 10); // inside the second device
    writeFile("cut.prj", f);
    const std::string warning = "The project file ends inside its device list: 2 devices could not be read.\n";

    Outcome shown = run({"show", "cut.prj", "--json"});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.err.substr(0, warning.size()), warning);
    const json j = json::parse(shown.out);
    EXPECT_EQ(j["deviceList"]["count"], 1);

    Outcome conv = run({"convert", "cut.prj", "out.prj"});
    EXPECT_EQ(conv.code, 0) << conv.err;
    // The warning is expected before anything else convert writes to stderr.
    EXPECT_EQ(conv.err.substr(0, warning.size()), warning) << "before anything else";
    // What was kept is saved in full: the converted file opens without a warning.
    Outcome again = run({"show", "out.prj"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.err.find("device list"), std::string::npos) << again.err;

    // RF: the list the file ends inside is dropped whole.
    sv::test::RfFile rf;
    // An RF project with one device list of three empty devices, cut 20 bytes short. All three are
    // expected to be reported as lost, not just the last one.
    sv::test::deviceListSection(rf.sections, 104, 0, std::vector<sv::test::TestDevice>(3, {"D", {}}));
    Bytes r = rf.build();
    r.resize(r.size() - 20);
    writeFile("rf.prj", r);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", "rf.prj"}, {"convert", "rf.prj", "rf-out.prj"}}) {
        Outcome o = run(args);
        EXPECT_EQ(o.code, 0) << o.err;
        const std::string dropped = "The project file ends inside its device list: 3 devices could not be read.\n";
        EXPECT_EQ(o.err.substr(0, dropped.size()), dropped) << args[0];
    }
}

TEST_F(Svcfg, AMissingFileCannotBeOpened)
{
    for (const auto& args : {std::vector<std::string>{"show", "none.prj"}, {"convert", "none.prj", "out.prj"},
                             {"show", "."}}) {
        Outcome r = run(args);
        EXPECT_EQ(r.code, 1);
        // The detail line names the argument as given and says why it could not be opened: a
        // folder for ".", a missing file otherwise.
        EXPECT_EQ(r.err, "Unable to open project file\n" + args[1] +
                             (args[1] == "." ? ": it is a folder\n" : ": no such file\n"));
    }
}

TEST_F(Svcfg, OtherProjectKindsShowTheHeaderAndStop)
{
    const struct {
        unsigned kind;
        const char* name;
        const char* shown;
        const char* converted;
    } cases[] = {
        {0x4799, "unknown", "Unknown project kind 0x4799", "Unknown project kind 0x4799"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Just 40 bytes with only header words set. The test expects show to print the header as
        // JSON and then stop, with exit code 1.
        Bytes f(40);
        put16(f, 0, c.kind);
        put16(f, 2, 104);
        put16(f, 4, 0x47F7);
        put16(f, 14, 10400);
        writeFile("o.prj", f);

        Outcome r = run({"show", "o.prj", "--json"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, std::string(c.shown) + "\n");
        json j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        expectSubset({{"header", {{"kindName", c.name}, {"version", 104}, {"editorNumber", 10400}}}}, j);

        Outcome conv = run({"convert", "o.prj", "out.prj"});
        EXPECT_EQ(conv.code, 1);
        EXPECT_EQ(conv.err, std::string(c.converted) + "\n");
        EXPECT_FALSE(fs::exists(at("out.prj")));
    }
}

// --- usage ---------------------------------------------------------------------

TEST_F(Svcfg, BadUsageExitsWithTwo)
{
    const std::vector<std::string> cases[] = {
        {},
        {"frob"},
        {"new"},
        {"new", "D/E"},
        {"new", "X/Y", "x.prj"},
        {"new", "RF", "x.prj"},
        {"show"},
        {"show", "a.prj", "b.prj"},
        {"show", "a.prj", "--bogus"},
        {"convert", "a.prj"},
    };
    // Every case is expected to exit with code 2 and some message on stderr. "RF" in capitals is
    // expected to be refused, although "rf" is accepted by new.
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0] + " ..." + std::to_string(args.size()));
        Outcome r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err, "");
    }
    // None of the refused new commands may leave x.prj behind.
    EXPECT_FALSE(fs::exists(at("x.prj")));
}

TEST_F(Svcfg, HelpListsTheCommands)
{
    Outcome r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"new", "show", "convert"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    Outcome show = run({"show", "--help"});
    EXPECT_EQ(show.code, 0);
    EXPECT_NE(show.out.find("--json"), std::string::npos);
}

// --- convert --------------------------------------------------------------------

TEST_F(Svcfg, ConvertKeepsAVersion104FileByteForByte)
{
    // Opening derives the data map anew, as the editor does; a file the editor
    // wrote (here: the first convert's output) then comes out byte for byte.
    writeFile("in.prj", fullProject().build());
    // The input's data map is built by the test and may come out different after the first
    // convert. Only the second convert must copy the first one's output byte for byte.
    Outcome r = run({"convert", "in.prj", "out.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = run({"convert", "out.prj", "again.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile("again.prj"), readFile("out.prj"));

    ASSERT_EQ(run({"new", "E/P", "new.prj"}).code, 0);
    // Converting a file onto itself must give the same bytes as a newly written project of the
    // same kind.
    ASSERT_EQ(run({"convert", "new.prj", "new.prj"}).code, 0);
    ASSERT_EQ(run({"new", "E/P", "again.prj"}).code, 0);
    EXPECT_EQ(readFile("new.prj"), readFile("again.prj"));
}

TEST_F(Svcfg, ConvertWritesAVersion103FileWith86ByteModules)
{
    ASSERT_EQ(run({"new", "D/E", "new.prj"}).code, 0);
    // The editor number this build of svcfg writes, read from offset 14 of a new file. The
    // expected version 104 output must carry it.
    const unsigned thisEditor = get16(readFile("new.prj"), 14);

    // Version 103 module records carry no DF1 file number.
    ProjectBuilder p = fullProject();
    for (Device& d : p.devices)
        for (Module& m : d.modules)
            for (Item& i : m.items)
                i.fileNumber = 0;
    p.version = 103;
    p.editor = 777;
    const Bytes old = p.build();
    writeFile("old.prj", old);

    p.version = 104;
    p.editor = thisEditor;
    const Bytes expected = p.build();
    // Each of Mod A and Mod B is written twice (device list and device section), and each 103
    // record is 102 - 86 = 16 bytes longer: 2 * 2 * 16 = 64.
    ASSERT_EQ(old.size() - expected.size(), 2 * 2 * (102 - 86)) << "two modules, each written twice";

    // The converted file is what the same project written as version 104 gives.
    writeFile("expected.prj", expected);
    // The expected project is run through convert too, because opening rebuilds the data map. Both
    // results are then compared as outputs of the same step.
    ASSERT_EQ(run({"convert", "expected.prj", "expected-opened.prj"}).code, 0);
    Outcome r = run({"convert", "old.prj", "new104.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile("new104.prj"), readFile("expected-opened.prj"));
    EXPECT_EQ(get16(readFile("new104.prj"), 2), 104u);
    EXPECT_EQ(readFile("old.prj"), old);
}

// --- RF networks ------------------------------------------------------------------

TEST_F(Svcfg, NewRfWritesTheNetworkOfANewWindow)
{
    ASSERT_EQ(run({"new", "rf", "a.prj"}).code, 0);
    ASSERT_EQ(run({"new", "rf", "b.prj"}).code, 0);
    const Bytes f = readFile("a.prj");
    // Header, then the unit header (256), the station block (512), the remote table (44), the data
    // map (398), a 2-byte closing tag and 4096 bytes of node records.
    ASSERT_EQ(f.size(), 16u + 256 + 512 + 44 + 398 + 2 + 4096);
    EXPECT_EQ(readFile("b.prj"), f);
    EXPECT_EQ(get16(f, 0), 0x4701u);
    EXPECT_EQ(get16(f, 2), 104u);
    EXPECT_EQ(get16(f, 4), 0x47F7u);

    struct {
        std::size_t at, length;
        unsigned id;
    } blocks[] = {{16, 256, 0x8001}, {272, 512, 0x9001}, {784, 44, 0xA001}, {828, 398, 0xB001}};
    for (const auto& b : blocks) {
        const Bytes block(f.begin() + static_cast<std::ptrdiff_t>(b.at),
                          f.begin() + static_cast<std::ptrdiff_t>(b.at + b.length));
        EXPECT_EQ(get16(block, 0), b.length);
        EXPECT_EQ(get16(block, 2), checksum(block));
        EXPECT_EQ(get16(block, 4), 104u);
        EXPECT_EQ(get16(block, b.length - 2), b.id);
    }
    // Base WIT2410, role 1, address 1, one remote; no protocol yet.
    EXPECT_EQ(get16(f, 16 + 6), 1056u);
    EXPECT_EQ(get16(f, 16 + 8), 18u);
    EXPECT_EQ(get16(f, 16 + 10), 1056u);
    // The eight bytes at 12..19 of the unit header. Only two positions are 1: role and address at
    // the start, and the remote count at the sixth byte.
    EXPECT_EQ(Bytes(f.begin() + 16 + 12, f.begin() + 16 + 20), (Bytes{1, 1, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(get16(f, 272 + 6), 0u);
    EXPECT_EQ(get16(f, 272 + 40), 430u);
    EXPECT_EQ(get16(f, 784 + 38), 0u);
    EXPECT_EQ(get16(f, 784 + 40), 784u);
    EXPECT_EQ(get16(f, 828 + 392), 64u);
    EXPECT_EQ(get16(f, 828 + 394), 0u);
    // No lists, then the 64 zero node records.
    Bytes tail{0x36, 0x8A};
    tail.resize(2 + 4096);
    EXPECT_EQ(Bytes(f.begin() + 1226, f.end()), tail);

    // A new window leaves the summaries alone; opening rebuilds them, so the
    // converted file gains the unit count and the base's summary (address 1, role 1).
    ASSERT_EQ(run({"convert", "a.prj", "c.prj"}).code, 0);
    Bytes opened = f;
    put16(opened, 828 + 6, 1);
    putBytes(opened, 828 + 8, {1, 1});
    // The three bytes set to 1 above all lie in the summed part of the block, so the stored
    // checksum rises by exactly 3.
    put16(opened, 828 + 2, get16(f, 828 + 2) + 3);
    EXPECT_EQ(readFile("c.prj"), opened);
}

TEST_F(Svcfg, ShowDecodesAnRfProject)
{
    sv::test::RfFile file;
    file.remotes = {5};
    Bytes entry(64);
    put16(entry, 0, 1040);  // Modbus base
    put16(entry, 2, 1157);  // to a Profibus slave
    // Source at unit address 1 and destination at unit address 5. The remote added above has
    // address 5.
    putBytes(entry, 4, {1, 5});
    put16(entry, 6, 20);
    put16(entry, 10, 10);
    put16(entry, 12, 3);
    put16(entry, 14, 0x11);
    putBytes(entry, 16, {7, 4});
    // The source reference uses the 1040 layout: slave id 7, register type 4, first 40 at +4,
    // count 10 at +8.
    put16(entry, 16 + 4, 40);
    put16(entry, 16 + 8, 10);
    putBytes(entry, 40, {1, 2});
    // The destination reference uses the 1157 layout: area byte 1 and flags 2 at +0 and +1, offset
    // 6, then 0x80 (expected back as bitValue 128) and count 10.
    put16(entry, 40 + 2, 6);
    put16(entry, 40 + 4, 0x80);
    put16(entry, 40 + 6, 10);
    file.entries = {entry};
    sv::test::deviceListSection(file.sections, 104, 0, {{"Dev", {{"Mod", 2}}}});
    sv::test::proxySection(file.sections, 104, 1, {"Proxy", {}});
    sv::test::nodeSection(file.sections);
    writeFile("rf.prj", file.build());

    json j = showJson("rf.prj");
    ASSERT_FALSE(j.is_discarded());
    expectSubset(json::parse(R"({
        "header": {"kind": "0x4701", "kindName": "RF", "version": 104, "editorNumber": 10400},
        "unitHeader": {"block": "unit header", "length": 256, "blockId": "0x8001", "radioKind": 1056,
                       "radioRecordSize": 18,
                       "radio": {"kind": 1056, "kindName": "WIT2410", "role": "base", "address": 1, "band": "USA",
                                 "hopPattern": 0, "hopMode": "Use Hopping Pattern", "remotes": 1,
                                 "rangeOptimization": 0, "transmitPower": "100 mW", "carried": 0}},
        "station": {"length": 512, "blockId": "0x9001", "controlNode": false,
                    "port": {"protocol": 1040, "description": "Base", "recordSize": 219}},
        "remoteTable": {"length": 828, "blockId": "0xA001", "remoteCount": 1, "entrySize": 784},
        "dataMap": {"length": 462, "blockId": "0xB001", "unitCount": 2,
                    "summaries": [{"unit": 0, "address": 1, "role": 0, "protocol": 1040, "optionWord": "0x0000"},
                                  {"unit": 1, "address": 5, "role": 0, "protocol": 1159, "optionWord": "0x0000"}],
                    "entrySize": 64, "entryCount": 1,
                    "entries": [{"sourceProtocol": 1040, "destProtocol": 1157, "sourceAddress": 1, "destAddress": 5,
                                 "length": 20, "word0": 0, "word10": 10, "changeOfState": 3, "word0011": "0x0011",
                                 "source": {"slaveId": 7, "registerType": 4, "bitFlag": 0, "first": 40,
                                            "bitNumber": 0, "count": 10},
                                 "dest": {"area": "input", "flags": "0x02", "wordData": true, "offset": 6,
                                          "count": 10, "bitValue": 128}}]}
    })"),
                 j);
    // The proxy section was written for slot 1 and is expected back with that slot and device
    // name.
    ASSERT_EQ(j["proxyModules"].size(), 1u);
    expectSubset({{"slot", 1}, {"device", {{"name", "Proxy"}, {"radioAddress", 2}, {"moduleCount", 0}}}},
                 j["proxyModules"][0]);
    const json& remote = j["remoteTable"]["remotes"].at(0);
    expectSubset({{"unit", 1}, {"address", 5}, {"headerSize", 256}, {"stationSize", 512}}, remote);
    expectSubset({{"radio", {{"role", "remote"}, {"address", 5}}}}, remote["unitHeader"]);
    expectSubset({{"port", {{"protocol", 1159}, {"description", "Remote 1"}}}}, remote["station"]);
    const json& list = j["deviceLists"].at(0);
    expectSubset({{"slot", 0}, {"count", 1}}, list);
    const json& module = list["devices"].at(0)["modules"].at(0);
    EXPECT_EQ(module["name"], "Mod");
    EXPECT_EQ(module["items"].size(), 2u);
    // Values the TestModule helper is expected to have written into the module's second item.
    expectSubset({{"first", 101}, {"count", 3}, {"changeOfState", 7}, {"fileNumber", 9}}, module["items"][1]);
    ASSERT_EQ(j["nodeRecords"].size(), 64u);
    // The last of the 64 node records. Its protocol word is expected to be 0x5A40.
    expectSubset({{"slot", 63}, {"protocol", 0x5A40}}, j["nodeRecords"][63]);

    Outcome text = run({"show", "rf.prj"});
    EXPECT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("  radio:\n    kind: 1056\n    kindName: WIT2410\n    role: base\n"), std::string::npos)
        << text.out;
}

TEST_F(Svcfg, ConvertRfFiles)
{
    auto network = [](unsigned version, unsigned editor) {
        sv::test::RfFile file;
        file.version = version;
        file.editor = editor;
        file.remotes = {3, 4};
        // One entry filled with 0x21 in every byte. It must come through conversion exactly as
        // written, even though no protocol code matches.
        file.entries = {Bytes(64, 0x21)};
        const sv::test::TestModule m{"Mod", 3, 0};
        sv::test::deviceListSection(file.sections, version, 1, {{"A", {m}}});
        sv::test::proxySection(file.sections, version, 2, {"P", {m, m}});
        sv::test::nodeSection(file.sections);
        return file.build();
    };
    // A version 104 file keeps its editor number and comes out byte for byte.
    const Bytes current = network(104, 777);
    writeFile("in.prj", current);
    Outcome r = run({"convert", "in.prj", "out.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile("out.prj"), current);

    // A version 103 file is written as version 104 by this editor.
    ASSERT_EQ(run({"new", "rf", "new.prj"}).code, 0);
    const unsigned thisEditor = get16(readFile("new.prj"), 14);
    writeFile("old.prj", network(103, 777));
    // Converting in place. The result must equal the same network built as version 104 with this
    // build's editor number.
    r = run({"convert", "old.prj", "old.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile("old.prj"), network(104, thisEditor));
}

TEST_F(Svcfg, DamagedRfFilesAreRefusedWithTheirMessage)
{
    sv::test::RfFile base;
    base.remotes = {3};
    const Bytes good = base.build();
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes f = good;
        change(f);
        return f;
    };
    sv::test::RfFile many = base;
    // One device list of 33 empty devices, expected to be refused with "Error in Project File!".
    sv::test::deviceListSection(many.sections, 104, 0, std::vector<sv::test::TestDevice>(33, {"D", {}}));

    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"header only", Bytes(good.begin(), good.begin() + 16), "Invalid Project File!"},
        {"version 100", changed([](Bytes& f) { put16(f, 2, 100); }), "Unable to load Old Project File!"},
        {"version 105", changed([](Bytes& f) { put16(f, 2, 105); }), "Unknown Project File!"},
        {"station longer than its room", changed([](Bytes& f) { put16(f, 272, 513); }), "Invalid Project File!"},
        {"cut in the remote table", Bytes(good.begin(), good.begin() + 1000), "Invalid Project File!"},
        {"remote table checksum", changed([](Bytes& f) { f[784 + 100] ^= 1; }), "Invalid Project File!"},
        {"33 devices in a list", many.build(), "Error in Project File!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.prj", c.file);
        Outcome r = run({"show", "bad.prj", "--json"});
        EXPECT_EQ(r.code, 1);
        expectMessageAndDetail(r.err, c.message, "bad.prj: ");
        EXPECT_EQ(r.out, "");
        Outcome conv = run({"convert", "bad.prj", "out.prj"});
        EXPECT_EQ(conv.code, 1);
        expectMessageAndDetail(conv.err, c.message, "bad.prj: ");
        // As with the other project kinds, a refused RF file must not produce an output file.
        EXPECT_FALSE(fs::exists(at("out.prj")));
    }
}

} // namespace
