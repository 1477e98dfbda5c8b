#pragma once
// Which brand the editor shows, decided once from the `Type` setting. Every
// brand-dependent text and picture asks this, never the raw setting.

#include <cstdint>
#include <string_view>

namespace sv {

// SondreVale: the maker's own editor (Type 0, and any value not listed).
// Neutral: a private label without a brand of its own (Type 1): the SondreVale
// texts, but no maker logo or web address in the About window.
// Dazarud: the private-label brand (Type 2): "Dazarud" in every brand text.
enum class Brand { SondreVale, Neutral, Dazarud };

constexpr Brand brandOf(int type)
{
    switch (type) {
    case 1: return Brand::Neutral;
    case 2: return Brand::Dazarud;
    default: return Brand::SondreVale;
    }
}

// The word that names the unit in texts: "Dazarud" or "SondreVale".
constexpr std::string_view brandWord(Brand b) { return b == Brand::Dazarud ? "Dazarud" : "SondreVale"; }

} // namespace sv
