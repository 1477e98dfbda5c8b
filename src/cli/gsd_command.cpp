/*
 * Implements three commands over a GSD file. `runGsd` reads the file and prints the parsed
 * description as JSON or as text. `runGsdLint` loads the raw text and prints per-line notes before
 * the reading errors. `runGsdSelect` builds a ModuleSelection on a default Profibus proxy record,
 * adds the given module indices in order and prints the resulting configuration and parameter
 * bytes, totals and module rows; it stops at the first index that cannot be added and gives the
 * reason. The file's Latin-1 texts are converted to UTF-8 on output, and in text form the output
 * is flushed before any error reaches the Prompter.
 */
#include "gsd_command.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/format.h"
#include "model/defaults.h"
#include "model/protocols.h"
#include "profibus/gsd_reader.h"
#include "profibus/module_selection.h"

namespace svcfg {

namespace {

using Json = nlohmann::ordered_json;

// The file's texts are Latin-1; JSON and the terminal get UTF-8.
std::string utf8(std::string_view latin1)
{
    std::string s;
    s.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            s += ch;
        } else {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// Writes lowercase hex pairs separated by spaces, so {0x01, 0xAB} becomes "01 ab". Empty input
// gives an empty string.
std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    std::string s;
    s.reserve(bytes.size() * 3);
    constexpr char digits[] = "0123456789abcdef";
    for (std::uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Each reference becomes a two-element array, [offset, definition number].
Json refsJson(std::span<const sv::GsdPrmRef> refs)
{
    Json a = Json::array();
    for (const sv::GsdPrmRef& r : refs)
        a.push_back(Json::array({r.offset, r.number}));
    return a;
}

Json descriptionJson(const sv::GsdDescription& d)
{
    Json j;
    j["model_name"] = utf8(d.modelName);
    j["protocol_ident"] = d.protocolIdent;
    j["station_type"] = d.stationType;
    j["gsd_revision"] = d.gsdRevision;
    // An ident number that is absent is written as JSON null instead of being omitted.
    j["ident_number"] = d.identNumber ? Json(*d.identNumber) : Json(nullptr);
    j["baud_mask"] = d.baudMask;
    j["modular_station"] = d.modularStation;
    j["max_modules"] = d.maxModules;
    j["max_input_len"] = d.maxInputLen;
    j["max_output_len"] = d.maxOutputLen;
    j["max_data_len"] = d.maxDataLen;
    j["common_prm_len"] = d.commonPrmLen;
    j["common_prm_bytes"] = hexBytes(d.commonBytes());
    j["common_prm_refs"] = refsJson(d.commonRefs);
    Json modules = Json::array();
    for (const sv::GsdModuleDef& m : d.modules) {
        Json jm;
        jm["name"] = utf8(m.name);
        jm["ref"] = m.reference;
        jm["cfg"] = hexBytes(d.cfgBytes(m));
        jm["prm"] = hexBytes(d.prmBytes(m));
        jm["refs"] = refsJson(d.refs(m));
        modules.push_back(std::move(jm));
    }
    j["modules"] = std::move(modules);
    Json texts = Json::array();
    for (const sv::GsdPrmTextEntry& t : d.texts)
        texts.push_back(Json::array({t.list, t.value, utf8(t.text)}));
    j["texts"] = std::move(texts);
    Json defs = Json::array();
    for (const sv::GsdPrmDef& p : d.prmDefs) {
        Json jp;
        jp["number"] = p.number;
        jp["name"] = utf8(p.name);
        jp["type"] = p.type;
        jp["first_bit"] = p.firstBit;
        jp["last_bit"] = p.lastBit;
        jp["default"] = p.defaultValue;
        jp["min"] = p.minValue;
        jp["max"] = p.maxValue;
        jp["text_ref"] = p.textRef;
        defs.push_back(std::move(jp));
    }
    j["prm_defs"] = std::move(defs);
    return j;
}

// Indexed by the parameter type code. Index 0, "?", also stands for any code of 9 or more (see
// `printDescription`).
constexpr const char* TypeNames[] = {"?",       "UNSIGNED8", "UNSIGNED16", "UNSIGNED32", "SIGNED8",
                                     "SIGNED16", "SIGNED32",  "BIT",        "BITAREA"};
// Entry n names the rate for bit n of the baud mask. Bits above 10 are not named but still show in
// the printed mask.
constexpr const char* BaudRates[] = {"9600",   "19200",   "31250",   "45450",   "93750",   "187500",
                                     "500000", "1500000", "3000000", "6000000", "12000000"};

void printDescription(const sv::GsdDescription& d, std::ostream& out)
{
    out << "Model name: " << utf8(d.modelName) << '\n';
    out << "Protocol ident: " << unsigned(d.protocolIdent) << '\n';
    out << "Station type: " << unsigned(d.stationType) << '\n';
    out << "GSD revision: " << unsigned(d.gsdRevision) << '\n';
    out << "Ident number: " << (d.identNumber ? sv::format("0x%04X", unsigned(*d.identNumber)) : "none") << '\n';
    out << "Baud rates:";
    // A mask of 0x003 prints " 9600 19200 (mask 0x003)".
    for (unsigned bit = 0; bit < 11; ++bit)
        if (d.baudMask & (1u << bit))
            out << ' ' << BaudRates[bit];
    out << sv::format(" (mask 0x%03X)\n", unsigned(d.baudMask));
    out << "Modular station: " << (d.modularStation ? "yes" : "no") << '\n';
    out << "Max modules: " << unsigned(d.maxModules) << '\n';
    out << "Max input length: " << unsigned(d.maxInputLen) << '\n';
    out << "Max output length: " << unsigned(d.maxOutputLen) << '\n';
    out << "Max data length: " << d.maxDataLen << '\n';
    out << "Common parameters (" << unsigned(d.commonPrmLen) << " bytes): " << hexBytes(d.commonBytes()) << '\n';
    for (const sv::GsdPrmRef& r : d.commonRefs)
        out << "  offset " << unsigned(r.offset) << ": definition " << r.number << '\n';
    out << "Modules: " << d.modules.size() << '\n';
    std::size_t n = 0;
    for (const sv::GsdModuleDef& m : d.modules) {
        out << "  #" << ++n << " \"" << utf8(m.name) << "\" reference " << m.reference << '\n';
        out << "    configuration (" << unsigned(m.cfgLen) << "): " << hexBytes(d.cfgBytes(m)) << '\n';
        out << "    parameters (" << unsigned(m.prmLen) << "): " << hexBytes(d.prmBytes(m)) << '\n';
        for (const sv::GsdPrmRef& r : d.refs(m))
            out << "    offset " << unsigned(r.offset) << ": definition " << r.number << '\n';
    }
    out << "Texts: " << d.texts.size() << '\n';
    for (const sv::GsdPrmTextEntry& t : d.texts)
        out << "  list " << t.list << " value " << t.value << ": \"" << utf8(t.text) << "\"\n";
    out << "Parameter definitions: " << d.prmDefs.size() << '\n';
    for (const sv::GsdPrmDef& p : d.prmDefs) {
        // A Bit parameter shows its single bit, and a BitArea shows its first and last bit.
        out << "  " << p.number << " \"" << utf8(p.name) << "\" " << TypeNames[p.type < 9 ? p.type : 0];
        if (p.type == sv::GsdType::Bit)
            out << '(' << unsigned(p.firstBit) << ')';
        else if (p.type == sv::GsdType::BitArea)
            out << '(' << unsigned(p.firstBit) << '-' << unsigned(p.lastBit) << ')';
        out << " default " << p.defaultValue << " range " << p.minValue << " to " << p.maxValue;
        // A text reference of -1 prints no texts part.
        if (p.textRef != -1)
            out << " texts " << p.textRef;
        out << '\n';
    }
}

} // namespace

// In JSON form the reading errors go into `messages` and never reach the Prompter. Whatever
// description was read is included even when reading was not ok.
int runGsd(const std::filesystem::path& file, OutputForm form, std::ostream& out, sv::Prompter& prompter)
{
    const sv::GsdReading r = sv::ReadGsdFile(file);
    if (form == OutputForm::Json) {
        Json j;
        j["ok"] = r.ok();
        Json messages = Json::array();
        for (const sv::LoadError& e : r.errors)
            messages.push_back(utf8(e.text));
        j["messages"] = std::move(messages);
        if (r.description)
            j["description"] = descriptionJson(*r.description);
        out << j.dump(2) << '\n';
    } else {
        if (r.description)
            printDescription(*r.description, out);
        out.flush();
        for (const sv::LoadError& e : r.errors)
            sv::errorMessage(prompter, e.text);
    }
    out.flush();
    return r.ok() ? ExitOk : ExitFailed;
}

// A file that cannot be loaded is reported and ends the command. Otherwise the notes are printed
// even when reading fails, and the exit code follows the reading alone.
int runGsdLint(const std::filesystem::path& file, std::ostream& out, sv::Prompter& prompter)
{
    auto text = sv::loadGsdFile(file);
    if (!text) {
        sv::errorMessage(prompter, text.error().text);
        return ExitFailed;
    }
    const sv::GsdLint lint = sv::lintGsdText(*text);
    for (const sv::GsdLineNote& n : lint.notes)
        out << "line " << n.line << ": " << n.why << ": " << utf8(n.text) << '\n';
    out.flush();
    for (const sv::LoadError& e : lint.reading.errors)
        sv::errorMessage(prompter, e.text);
    return lint.reading.ok() ? ExitOk : ExitFailed;
}

namespace {

// Why `index` cannot be added now; empty when it can.
std::string refusalOf(const sv::ModuleSelection& selection, int index)
{
    const auto& modules = selection.gsd().modules;
    if (index < 0 || static_cast<std::size_t>(index) >= modules.size())
        return sv::format("Module %d does not exist: the file has %d module%s (0 to %d).", index,
                          static_cast<int>(modules.size()), modules.size() == 1 ? "" : "s",
                          static_cast<int>(modules.size()) - 1);
    const std::string name = utf8(modules[static_cast<std::size_t>(index)].name);
    if (!selection.canAdd())
        return sv::format("Module %d (\"%s\") cannot be added: the slave takes no more modules or data "
                          "(%d selected).",
                          index, name.c_str(), static_cast<int>(selection.count()));
    return sv::format("Module %d (\"%s\") is not offered after %d selected modules: it does not fit the room "
                      "that is left, or its configuration bytes do not decode.",
                      index, name.c_str(), static_cast<int>(selection.count()));
}

// The length comes from the record's own length byte.
std::span<const std::uint8_t> recordBytes(const sv::ProxyRecord& r, std::size_t off, std::size_t len)
{
    return std::span<const std::uint8_t>(r).subspan(off, len);
}

} // namespace

// `messages` starts with the reader's errors, so the refusal, if any, comes after them. A
// selection is built only when reading succeeded. `start` runs before any `add`, and `finish` only
// after every index was accepted.
int runGsdSelect(const std::filesystem::path& file, const std::vector<int>& indices, OutputForm form,
                 std::ostream& out, sv::Prompter& prompter)
{
    const sv::GsdReading r = sv::ReadGsdFile(file);
    std::vector<std::string> messages;
    for (const sv::LoadError& e : r.errors)
        messages.push_back(e.text);

    std::optional<sv::ModuleSelection> selection;
    if (r.ok()) {
        sv::PortDescriptor descriptor{};
        sv::putLe16(descriptor, sv::DescriptorOff::Protocol, sv::ProductCode::ProfibusProxy);
        sv::ProxyRecord record{};
        sv::defaultProfibusProxyParams(record);
        selection.emplace(*r.description, descriptor, sv::MapDevice{}, record);
        selection->start();
        for (int index : indices) {
            // `canAdd` is checked first, so `add` is not called on a full selection. The range
            // test comes before the cast, so an index such as 70000 is refused instead of being
            // truncated to another module.
            const bool added = selection->canAdd() && index >= 0 && index <= 0xFFFF &&
                               selection->add(static_cast<std::uint16_t>(index));
            if (!added) {
                messages.push_back(refusalOf(*selection, index));
                // Dropping the selection makes the result a failure, and nothing partial is
                // printed.
                selection.reset();
                break;
            }
        }
        if (selection)
            selection->finish();
    }

    if (form == OutputForm::Json) {
        Json j;
        j["ok"] = selection.has_value();
        Json jm = Json::array();
        for (const std::string& m : messages)
            jm.push_back(utf8(m));
        j["messages"] = std::move(jm);
        if (selection) {
            const sv::ProxyRecord& rec = selection->record();
            const sv::SelectionTotals t = selection->totals();
            j["ident_number"] = sv::le16(rec, sv::ProxyOff::Ident);
            j["cfg"] = hexBytes(recordBytes(rec, sv::ProxyOff::Config, rec[sv::ProxyOff::ConfigLength]));
            j["prm"] = hexBytes(recordBytes(rec, sv::ProxyOff::Params, rec[sv::ProxyOff::ParamLength]));
            j["input_len"] = t.input;
            j["output_len"] = t.output;
            Json rows = Json::array();
            for (const sv::ModuleListRow& row : selection->rows())
                rows.push_back(Json::array({utf8(row.module), row.inputSize, row.inputAddress, row.outputSize,
                                            row.outputAddress}));
            j["rows"] = std::move(rows);
        }
        out << j.dump(2) << '\n';
        out.flush();
        // Only the messages after the reader's errors, that is the refusal, go to the Prompter.
        // The reader's errors stay in the JSON alone.
        if (!selection)
            for (std::size_t k = r.errors.size(); k < messages.size(); ++k)
                sv::errorMessage(prompter, messages[k]);
        return selection ? ExitOk : ExitFailed;
    }

    if (selection) {
        const sv::ProxyRecord& rec = selection->record();
        const sv::SelectionTotals t = selection->totals();
        out << "Device: " << utf8(r.description->modelName) << '\n';
        out << sv::format("Ident number: 0x%04X\n", unsigned(sv::le16(rec, sv::ProxyOff::Ident)));
        out << "Configuration (" << unsigned(rec[sv::ProxyOff::ConfigLength]) << " bytes): "
            << hexBytes(recordBytes(rec, sv::ProxyOff::Config, rec[sv::ProxyOff::ConfigLength])) << '\n';
        out << "Parameters (" << unsigned(rec[sv::ProxyOff::ParamLength]) << " bytes): "
            << hexBytes(recordBytes(rec, sv::ProxyOff::Params, rec[sv::ProxyOff::ParamLength])) << '\n';
        out << "Input length: " << t.input << '\n';
        out << "Output length: " << t.output << '\n';
        out << "Modules: " << selection->count() << '\n';
        // Pads the five columns and trims trailing spaces, for example when the last column is
        // empty.
        auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                        const std::string& e) {
            std::string s = sv::format("  %-32s %-10s %-8s %-10s %s", a.c_str(), b.c_str(), c.c_str(), d.c_str(),
                                       e.c_str());
            s.erase(s.find_last_not_of(' ') + 1);
            out << s << '\n';
        };
        line("Module", "I.Size", "I. Addr", "O.Size", "O. Addr");
        for (const sv::ModuleListRow& row : selection->rows())
            line(utf8(row.module), row.inputSize, row.inputAddress, row.outputSize, row.outputAddress);
    }
    out.flush();
    // In text form every message, the reader's errors included, goes to the Prompter after the
    // output has been flushed.
    for (const std::string& m : messages)
        sv::errorMessage(prompter, m);
    return selection ? ExitOk : ExitFailed;
}

} // namespace svcfg
