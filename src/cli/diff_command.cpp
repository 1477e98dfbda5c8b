/*
 * Compares two project files field by field. `load` opens each file, picks a reader from the
 * header's kind and turns the project into a Tree. `runDiff` refuses two different families, then
 * a `Differ` walks both trees from the root object, recursing through `object`, `value` and
 * `array` and collecting `Difference` records whose path is a list of readable labels. Elements of
 * the RF lists are paired by radio address, using slot maps built from each tree's data map; other
 * lists are paired by position. The records are printed as JSON or as "path: a -> b" lines, and
 * the exit code tells whether any were found.
 */
#include "diff_command.h"

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "common/format.h"
#include "model/open_project.h"
#include "model/project_header.h"
#include "model/project_io.h"
#include "model/protocols.h"
#include "model/standard_project.h"
#include "project_view.h"
#include "rf/profibus_bridge.h"
#include "rf/rf_project.h"

namespace svcfg {

namespace {

// Only the family must match for a comparison. Two standard projects of different kinds still
// compare; `kindName` only feeds the mismatch message.
enum class Family { Standard, Rf, Bridge };

struct Loaded {
    Family family;
    std::string kindName;
    Tree tree;
};

// Opens a file as `show` does and gives its tree; nullopt once the reason was told.
std::optional<Loaded> load(const std::filesystem::path& path, sv::Prompter& prompter)
{
    auto opened = openProject(path, prompter);
    if (!opened)
        return std::nullopt;
    const std::vector<std::uint8_t>* bytes = &opened->bytes;
    const sv::ProjectHeader* header = &opened->header;
    const std::uint16_t kind = header->kind;
    // An unknown kind gives an empty name, which the refusal below uses to choose its message.
    const std::string name(sv::projectKindName(kind));
    if (kind == sv::ProjectKind::RfNetwork) {
        auto project = sv::LoadRfProject(*bytes, *header);
        if (!project) {
            sv::errorMessage(prompter, project.error(), path.string());
            return std::nullopt;
        }
        sv::warnUnreadDevices(prompter, project->unreadDevices);
        return Loaded{Family::Rf, name, rfProjectTree(*project)};
    }
    if (kind == sv::ProjectKind::ProfibusBridge) {
        auto bridge = sv::LoadBridgeProject(*bytes, *header);
        if (!bridge) {
            sv::errorMessage(prompter, bridge.error(), path.string());
            return std::nullopt;
        }
        sv::warnUnreadDevices(prompter, bridge->unreadDevices);
        // Only the bridge's network enters the comparison. It is wrapped in an RfProject with this
        // header so that it gets the same tree as an RF network.
        return Loaded{Family::Bridge, name, rfProjectTree(sv::RfProject{bridge->network, *header, 0})};
    }
    // Any kind that is neither RF, bridge nor standard is refused here, before any reader runs.
    if (!sv::isStandardKind(kind)) {
        if (name.empty())
            sv::errorMessage(prompter, sv::format("Unknown project kind 0x%04X", static_cast<unsigned>(kind)));
        else
            sv::errorMessage(prompter, sv::format("%s projects can't be compared yet", name.c_str()));
        return std::nullopt;
    }
    auto project = sv::LoadStandardProject(*bytes, *header);
    if (!project) {
        sv::errorMessage(prompter, project.error(), path.string());
        return std::nullopt;
    }
    sv::warnUnreadDevices(prompter, project->unreadDevices);
    return Loaded{Family::Standard, name, standardProjectTree(*project)};
}

// `path` holds the labels from the root down to the field or element; `what` decides which of `a`
// and `b` is meaningful.
struct Difference {
    std::vector<std::string> path;
    enum { Changed, Added, Removed } what = Changed;
    Tree a, b; // the values; for an added or removed element, the element
};

// "baudRate" -> "Baud Rate".
std::string words(std::string_view key)
{
    auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string s;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i == 0) {
            s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        } else if (upper(c) || (digit(c) && !digit(key[i - 1]))) {
            s.push_back(' ');
            s.push_back(c);
        } else {
            s.push_back(c);
        }
    }
    return s;
}

// `parentKey` is the key of the enclosing object, or empty at the root. The position-dependent
// rules come before the table lookup, and any key not in the table falls back to `words`.
std::string fieldLabel(std::string_view parentKey, std::string_view key)
{
    static const std::map<std::string_view, std::string_view> labels = {
        {"ipAddress", "IP Address"}, {"mac", "MAC ID"}, {"df1Word", "DF1 Word"}, {"cos", "Change of State"},
        {"dataMap", "Data map"},     {"unitHeader", "Unit header"},           {"nodeRecords", "Node record"},
        {"ident", "Ident Number"},   {"params", "Parameter Data"},          {"config", "Configuration Data"},
    };
    if ((parentKey == "items" || parentKey == "source" || parentKey == "dest") && key == "first")
        return "First Register";
    // The network's own unit; the remotes' blocks sit under their radio addresses.
    if (parentKey.empty() && key == "unitHeader")
        return "Base / Unit header";
    if (parentKey.empty() && key == "station")
        return "Base / Station";
    if (const auto it = labels.find(key); it != labels.end())
        return std::string(it->second);
    return words(key);
}

// Counts that only repeat the size of the list beside them.
const std::map<std::string_view, std::string_view>& countOf()
{
    static const std::map<std::string_view, std::string_view> counts = {
        {"count", "devices"},     {"itemCount", "items"},    {"moduleCount", "modules"}, {"entryCount", "entries"},
        {"remoteCount", "remotes"}, {"unitCount", "summaries"}, {"routeCount", "routes"},
    };
    return counts;
}

// "Base / Station" gives {"Base", "Station"}, and a label without the separator gives one part.
// `from = at + 3` steps over the three-character separator.
std::vector<std::string> split(const std::string& label)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = label.find(" / ", from)) != std::string::npos; from = at + 3)
        parts.push_back(label.substr(from, at - from));
    parts.push_back(label.substr(from));
    return parts;
}

// Strings are shown without quotes and null as "-". Everything else is shown as its JSON text.
std::string valueText(const Tree& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return "-";
    return v.dump();
}

// An unsigned number is shown as its product code's name when one is known. Otherwise, and for any
// non-number, it is shown as plain text.
std::string protocolText(const Tree& v)
{
    if (!v.is_number_unsigned())
        return valueText(v);
    const std::string_view name = sv::productCodeName(v.get<std::uint16_t>());
    return name.empty() ? valueText(v) : std::string(name);
}

// Each side's slot map is built once, in the constructor. `object` is the entry point, called on
// the two roots with an empty path. `path` works as a shared stack: labels are pushed before each
// recursion and cut back after it, and every difference is appended to `found`.
class Differ {
public:
    Differ(const Tree& a, const Tree& b) : slotsA_(slotAddresses(a)), slotsB_(slotAddresses(b)) {}

    void object(const Tree& a, const Tree& b, std::vector<std::string>& path, std::string_view parentKey)
    {
        // A changed protocol makes its settings a different record: one line for it.
        const bool protocolChanged = a.contains("protocol") && b.contains("protocol") && a["protocol"] != b["protocol"];
        for (const auto& [key, va] : a.items()) {
            if (!b.contains(key)) {
                if (!protocolChanged)
                    add(path, fieldLabel(parentKey, key), Difference::Removed, va, Tree());
                continue;
            }
            const Tree& vb = b[key];
            // `skipped` is consulted only for keys present on both sides.
            if (skipped(a, b, key, protocolChanged))
                continue;
            // Protocol and kind codes are reported by name. `kind` takes the sibling `kindName`,
            // and the others go through `protocolText`.
            if (key == "protocol" || key == "sourceProtocol" || key == "destProtocol" || key == "radioKind" ||
                key == "kind") {
                if (va != vb) {
                    const Tree na = key == "kind" ? a["kindName"] : Tree(protocolText(va));
                    const Tree nb = key == "kind" ? b["kindName"] : Tree(protocolText(vb));
                    add(path, fieldLabel(parentKey, key), Difference::Changed, na, nb);
                }
                continue;
            }
            // Checksums are reported only as valid or invalid, and only when validity differs. For
            // example, if a's stored value equals its computed value and b's does not, the line is
            // "Checksum: valid -> invalid". A stored checksum that changes while staying valid on
            // both sides reports nothing.
            if (key == "storedChecksum" && a.contains("computedChecksum")) {
                const bool okA = va == a["computedChecksum"];
                const bool okB = vb == b["computedChecksum"];
                if (okA != okB)
                    add(path, "Checksum", Difference::Changed, okA ? "valid" : "invalid", okB ? "valid" : "invalid");
                continue;
            }
            std::string label = fieldLabel(parentKey, key);
            // A parameter block is labelled by the name of the protocol it belongs to.
            if (key == "parameters" && a.contains("protocolName"))
                label = a["protocolName"].get<std::string>();
            value(va, vb, path, key, label);
        }
        // Keys found only in b are reported as added, after all of a's keys have been handled.
        for (const auto& [key, vb] : b.items())
            if (!a.contains(key) && !protocolChanged)
                add(path, fieldLabel(parentKey, key), Difference::Added, Tree(), vb);
    }

    std::vector<Difference> found;

private:
    using SlotMap = std::map<std::size_t, unsigned>;

    // An RF tree names its units by slot in the device lists and node records;
    // the data map's summaries give each slot its radio address.
    static SlotMap slotAddresses(const Tree& t)
    {
        SlotMap m;
        if (t.contains("dataMap") && t["dataMap"].contains("summaries"))
            for (const auto& s : t["dataMap"]["summaries"])
                m[s["unit"].get<std::size_t>()] = s["address"].get<unsigned>();
        return m;
    }

    // True for keys whose difference is shown elsewhere or only repeats another field. Each rule
    // depends on a sibling key being present, so the same name is still compared in other objects.
    bool skipped(const Tree& a, const Tree& b, const std::string& key, bool protocolChanged) const
    {
        // Both only record which editor wrote the file.
        if (a.contains("editorNumber") && (key == "editorNumber" || key == "versionText"))
            return true;
        if (key == "computedChecksum" || key == "kindName" || key == "radioKindName")
            return true;
        // A unit's place in the remote table or the summaries follows from the addresses around it.
        if (key == "unit" && a.contains("address"))
            return true;
        // A rate is told once, as the system names it, not also by its code or mask.
        if ((key == "baudCode" || key == "baudMask") && a.contains("baudRate"))
            return true;
        // A block's length follows from what it holds.
        if (a.contains("block") && key == "length")
            return true;
        if (protocolChanged &&
            (key == "protocolName" || key == "listName" || key == "parameters" || key == "mapping"))
            return true;
        // When the source or destination protocol differs, the protocol line stands for the whole
        // block, and the block's fields are not compared.
        if (key == "source" && a.contains("sourceProtocol") && a["sourceProtocol"] != b["sourceProtocol"])
            return true;
        if (key == "dest" && a.contains("destProtocol") && a["destProtocol"] != b["destProtocol"])
            return true;
        // A count is skipped only when the two lists differ in length. With equal lengths, a
        // differing count is still reported as an ordinary change.
        if (const auto it = countOf().find(key); it != countOf().end()) {
            const std::string list(it->second);
            if (a.contains(list) && b.contains(list) && a[list].is_array() && b[list].is_array() &&
                a[list].size() != b[list].size())
                return true;
        }
        return false;
    }

    // Equal values report nothing. Two objects recurse with the label's parts pushed onto the
    // path, and two arrays go to `array`. Anything else, including a type change, becomes one
    // Changed line.
    void value(const Tree& a, const Tree& b, std::vector<std::string>& path, const std::string& key,
               const std::string& label)
    {
        if (a == b)
            return;
        if (a.is_object() && b.is_object()) {
            // The lists of devices and remotes are named by their elements alone.
            const std::vector<std::string> parts =
                key == "deviceList" || key == "remoteTable" ? std::vector<std::string>{} : split(label);
            path.insert(path.end(), parts.begin(), parts.end());
            object(a, b, path, key);
            // Removing exactly what was pushed restores the path for the caller's next key.
            path.resize(path.size() - parts.size());
            return;
        }
        if (a.is_array() && b.is_array()) {
            array(a, b, path, key);
            return;
        }
        add(path, label, Difference::Changed, a, b);
    }

    // Elements are matched by radio address where the tree gives one, else by place.
    std::optional<unsigned> addressOf(const Tree& e, const std::string& key, bool sideA) const
    {
        if (key == "remotes" || key == "summaries")
            return e["address"].get<unsigned>();
        if (key == "deviceLists" || key == "proxyModules" || key == "nodeRecords") {
            const SlotMap& m = sideA ? slotsA_ : slotsB_;
            if (const auto it = m.find(e["slot"].get<std::size_t>()); it != m.end())
                return it->second;
        }
        return std::nullopt;
    }

    // An element's place in the path: one or two names.
    std::vector<std::string> elementLabel(const Tree& e, const std::string& key, std::size_t index, bool sideA) const
    {
        static const std::map<std::string_view, std::string_view> parts = {
            {"summaries", "Summary"}, {"deviceLists", "Devices"}, {"proxyModules", "Proxy modules"},
            {"nodeRecords", "Node record"}};
        if (const auto address = addressOf(e, key, sideA)) {
            std::vector<std::string> label{sv::format("Radio address %u", *address)};
            if (const auto it = parts.find(key); it != parts.end())
                label.emplace_back(it->second);
            return label;
        }
        if (const auto it = parts.find(key); it != parts.end() && e.contains("slot"))
            return {sv::format("Slot %u", e["slot"].get<unsigned>()), std::string(it->second)};
        if (key == "blocks" && e.contains("block"))
            return {"Block " + e["block"].get<std::string>()};
        static const std::map<std::string_view, std::string_view> names = {
            {"ports", "Port"},    {"devices", "Device"}, {"modules", "Module"},        {"items", "Item"},
            {"entries", "Entry"}, {"routes", "Route"},   {"descriptors", "Descriptor"},
        };
        const auto it = names.find(key);
        std::string s = (it != names.end() ? std::string(it->second) : words(key)) + " " + std::to_string(index + 1);
        if (key == "devices" && e.contains("name") && e["name"].is_string())
            s += " \"" + e["name"].get<std::string>() + "\"";
        return {s};
    }

    // `std::map` keeps `byAddress` sorted, so keyed pairs come out in ascending address order.
    // Each pair holds the element's index in a, in b, or in both.
    void array(const Tree& a, const Tree& b, std::vector<std::string>& path, const std::string& key)
    {
        // Keyed: a slot or radio address; both sides listed in the order of b, then what only a has.
        std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> pairs;
        // Keyed pairing needs at least one element, and every element on both sides must be an
        // object with an address. A single element without one sends the whole array to positional
        // pairing.
        bool keyed = !a.empty() || !b.empty();
        for (const Tree& e : a)
            keyed = keyed && e.is_object() && addressOf(e, key, true).has_value();
        for (const Tree& e : b)
            keyed = keyed && e.is_object() && addressOf(e, key, false).has_value();
        if (keyed) {
            std::map<unsigned, std::size_t> inA;
            for (std::size_t i = 0; i < a.size(); ++i)
                inA[*addressOf(a[i], key, true)] = i;
            std::map<unsigned, std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> byAddress;
            for (const auto& [address, i] : inA)
                byAddress[address].first = i;
            for (std::size_t j = 0; j < b.size(); ++j)
                byAddress[*addressOf(b[j], key, false)].second = j;
            for (const auto& [address, pair] : byAddress)
                pairs.push_back(pair);
        } else {
            // With 3 elements in a and 2 in b, the pairs are (0,0), (1,1) and (2,none), so the
            // third element of a is reported as removed.
            for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
                pairs.emplace_back(i < a.size() ? std::optional(i) : std::nullopt,
                                   i < b.size() ? std::optional(i) : std::nullopt);
        }
        for (const auto& [ia, ib] : pairs) {
            if (ia && ib) {
                if (a[*ia] == b[*ib])
                    continue;
                // A renamed element keeps its place; it is named as in b.
                const auto label = elementLabel(b[*ib], key, *ib, false);
                if (a[*ia].is_object() && b[*ib].is_object()) {
                    path.insert(path.end(), label.begin(), label.end());
                    object(a[*ia], b[*ib], path, key);
                    path.resize(path.size() - label.size());
                } else {
                    // Elements that are not both objects are reported as one Changed line under
                    // the element's label.
                    add(path, label, Difference::Changed, a[*ia], b[*ib]);
                }
            } else if (ia) {
                add(path, elementLabel(a[*ia], key, *ia, true), Difference::Removed, a[*ia], Tree());
            } else {
                add(path, elementLabel(b[*ib], key, *ib, false), Difference::Added, Tree(), b[*ib]);
            }
        }
    }

    // Wraps a single label for the overload below.
    void add(const std::vector<std::string>& path, const std::string& label, decltype(Difference::what) what,
             Tree a, Tree b)
    {
        add(path, std::vector<std::string>{label}, what, std::move(a), std::move(b));
    }

    // Copies the current path and appends the label's parts, so later pushes and pops on the
    // shared path do not affect the record.
    void add(const std::vector<std::string>& path, const std::vector<std::string>& label,
             decltype(Difference::what) what, Tree a, Tree b)
    {
        Difference d;
        d.path = path;
        d.path.insert(d.path.end(), label.begin(), label.end());
        d.what = what;
        d.a = std::move(a);
        d.b = std::move(b);
        found.push_back(std::move(d));
    }

    SlotMap slotsA_, slotsB_;
};

// A whole element in one line: its first few fields.
std::string summary(const Tree& e)
{
    if (!e.is_object())
        return valueText(e);
    // A remote by its station's protocol and description.
    if (e.contains("station") && e["station"].contains("port")) {
        const Tree& port = e["station"]["port"];
        return port.value("protocolName", "") + ", \"" + port.value("description", "") + "\"";
    }
    std::string s;
    int shown = 0;
    for (const auto& [key, v] : e.items()) {
        if (v.is_structured() || key == "protocol" || key == "slot" || key == "reserved" ||
            (key == "unit" && e.contains("address")))
            continue;
        // The check comes after the skipped keys, so up to five shown fields are printed.
        if (++shown > 5)
            break;
        if (!s.empty())
            s += ", ";
        const bool protocol = key == "sourceProtocol" || key == "destProtocol";
        s += fieldLabel("", key) + " " +
             (key == "name" ? "\"" + valueText(v) + "\"" : protocol ? protocolText(v) : valueText(v));
    }
    return s;
}

// {"Radio address 5", "Node record", "Baud Rate"} becomes "Radio address 5 / Node record / Baud
// Rate".
std::string joined(const std::vector<std::string>& path)
{
    std::string s;
    for (const auto& p : path)
        s += (s.empty() ? "" : " / ") + p;
    return s;
}

} // namespace

// The second file is not read when the first one fails to load.
int runDiff(const std::filesystem::path& a, const std::filesystem::path& b, OutputForm form, std::ostream& out,
            sv::Prompter& prompter)
{
    const auto left = load(a, prompter);
    if (!left)
        return ExitFailed;
    const auto right = load(b, prompter);
    if (!right)
        return ExitFailed;
    if (left->family != right->family) {
        sv::errorMessage(prompter, sv::format("Projects of different kinds can't be compared: %s is %s, %s is %s",
                                              a.string().c_str(), left->kindName.c_str(), b.string().c_str(),
                                              right->kindName.c_str()));
        return ExitUsage;
    }

    // The slot maps are taken from the same trees that are compared next.
    Differ differ(left->tree, right->tree);
    std::vector<std::string> path;
    differ.object(left->tree, right->tree, path, "");

    // A change carries both values `a` and `b`. An added or removed element carries `change` and
    // the whole `element`.
    if (form == OutputForm::Json) {
        Tree list = Tree::array();
        for (const Difference& d : differ.found) {
            Tree j;
            j["path"] = d.path;
            if (d.what == Difference::Changed) {
                j["a"] = d.a;
                j["b"] = d.b;
            } else {
                j["change"] = d.what == Difference::Added ? "added" : "removed";
                j["element"] = d.what == Difference::Added ? d.b : d.a;
            }
            list.push_back(std::move(j));
        }
        out << list.dump(2) << '\n';
    } else {
        for (const Difference& d : differ.found) {
            out << joined(d.path) << ": ";
            if (d.what == Difference::Changed)
                out << valueText(d.a) << " -> " << valueText(d.b) << '\n';
            else
                out << (d.what == Difference::Added ? "added (" + summary(d.b) + ")" : "removed (" + summary(d.a) + ")")
                    << '\n';
        }
    }
    out.flush();
    // Any reported difference makes the exit code ExitFailed.
    return differ.found.empty() ? ExitOk : ExitFailed;
}

} // namespace svcfg
