#pragma once
// The text form of a show tree: "key: value" lines indented by depth, array
// elements as numbered items (#1, #2, ...).

#include <ostream>

#include "project_view.h"

namespace svcfg {

void renderText(const Tree& tree, std::ostream& out);

} // namespace svcfg
