// Typed Unicode characters to key input, the same for every backend.
#include "platform/terminal/terminal_backend.h"
#include "platform/text/cp437.h"

namespace platform {

TerminalInput InputFromUnicode(char32_t codePoint) {
    TerminalInput in;
    in.kind = InputKind::key;
    if (codePoint < 32) {
        in.key = static_cast<uint16_t>(codePoint);
        in.charCode = static_cast<uint8_t>(codePoint);
        return in;
    }
    if (codePoint == 127) {  // the DEL character most terminals send for Backspace
        in.key = 8;
        in.charCode = 8;
        return in;
    }
    auto byte = cp437::FromUnicode(codePoint);
    if (!byte || *byte < 32) {
        in.kind = InputKind::refused;
        return in;
    }
    in.key = *byte;
    in.charCode = *byte;
    return in;
}

}  // namespace platform
