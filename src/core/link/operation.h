#pragma once
// The operations of the transfer engine and how one ended.

#include <cstdint>
#include <optional>
#include <string>

#include "model/image_sections.h"

namespace sv {

// The values are the engine's operation codes.
enum class Operation : int {
    OpNone = 0,
    OpGetConfig = 1,
    OpCompare = 2,
    OpUnitInfo = 3,
    OpFlash = 5,
    OpSendStandard = 8,
    OpSendBase = 9,
    OpSendRemote = 10,
};
using enum Operation;

constexpr bool isSendOperation(Operation op) { return op == OpSendStandard || op == OpSendBase || op == OpSendRemote; }

// The image a send (or a compare of the same kind) carries.
constexpr std::optional<ImageKind> imageKindOf(Operation op)
{
    switch (op) {
    case OpSendStandard: return ImageKind::Standard;
    case OpSendBase: return ImageKind::RfBase;
    case OpSendRemote: return ImageKind::RfRemote;
    default: return std::nullopt;
    }
}

// How an operation ended. Every entry point that was called ends in exactly one
// outcome, also when it did not start (a missing file, Cancel in the question).
struct Outcome {
    enum class Kind {
        Completed, // the operation did all it was asked to
        Failed,    // a check, a file or the link failed; `message` is what the user was shown
        Aborted,   // the user pressed Abort, or answered Cancel before the start
    };
    Kind kind = Kind::Completed;
    std::string message;

    static Outcome completed() { return {Kind::Completed, {}}; }
    static Outcome failed(std::string text) { return {Kind::Failed, std::move(text)}; }
    static Outcome aborted() { return {Kind::Aborted, {}}; }
    bool ok() const { return kind == Kind::Completed; }
    bool operator==(const Outcome&) const = default;
};

} // namespace sv
