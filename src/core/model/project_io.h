#pragma once
// Project files on disk, for every kind: read a whole file, and write one so
// that the file it replaces survives any failure until all was written.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bytes.h"
#include "common/prompter.h"
#include "common/result.h"

namespace sv {

// No project comes near this; a larger file is read only this far and the
// kind's reader refuses it by its content.
inline constexpr std::size_t MaxProjectFileSize = 64u * 1024u * 1024u;

// The whole file; "Unable to open project file" when it cannot be opened or
// read, with why (no such file, a folder, the system's reason) as the detail.
Result<std::vector<std::uint8_t>> readProjectFile(const std::filesystem::path& path);

// Writes through a temporary file in the same folder that replaces the old file
// only when everything was written. What a failed write reports is shared by
// every project kind.
enum class WriteFailure { None, Create, Write, Replace };
WriteFailure writeFileReplacing(const std::filesystem::path& path, CBytes data);
void reportWriteFailure(WriteFailure f, Prompter& prompter);

} // namespace sv
