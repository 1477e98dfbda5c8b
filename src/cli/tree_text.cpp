/*
 * Turns a show tree into indented "key: value" lines. renderText walks the top level, renderNode
 * recurses and indents two spaces per depth, and scalarText formats the leaves. Objects list their
 * keys, arrays number their elements from #1, and an empty object or array prints "(none)" rather
 * than a header with no children.
 */
#include "tree_text.h"

#include <string>

#include "common/format.h"

namespace svcfg {

namespace {

// One line per value: control characters would break the line structure.
std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become \xNN. A newline inside a value prints as \x0A and cannot
        // start a false line. Bytes from 0x80 up pass unchanged.
        if (u < 0x20 || u == 0x7F)
            out += sv::format("\\x%02X", u);
        else
            out.push_back(c);
    }
    return out;
}

std::string scalarText(const Tree& v)
{
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // An empty string prints as two quotes so that it stays distinct from the "-" of null.
        return s.empty() ? "\"\"" : escaped(s);
    }
    if (v.is_null())
        return "-";
    return v.dump();
}

void renderNode(const Tree& v, const std::string& label, int depth, std::ostream& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (!v.is_structured()) {
        out << indent << label << ": " << scalarText(v) << '\n';
        return;
    }
    if (v.empty()) {
        out << indent << label << ": (none)\n";
        return;
    }
    out << indent << label << ":\n";
    if (v.is_object()) {
        for (const auto& [key, child] : v.items())
            renderNode(child, key, depth + 1, out);
    } else {
        std::size_t n = 0;
        for (const auto& child : v)
            renderNode(child, "#" + std::to_string(++n), depth + 1, out);
    }
}

} // namespace

void renderText(const Tree& tree, std::ostream& out)
{
    // A root that is not an object, such as an array or a scalar, is labelled "value" at depth 0,
    // so an array's items appear under "value:".
    if (!tree.is_object()) {
        renderNode(tree, "value", 0, out);
        return;
    }
    for (const auto& [key, child] : tree.items())
        renderNode(child, key, 0, out);
}

} // namespace svcfg
