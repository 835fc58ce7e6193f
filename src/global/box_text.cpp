#include "global/box_text.h"

std::string ApplicationErrorText(const std::string& message) {
    // Compared as an unsigned byte: every byte of a Cyrillic letter in UTF-8 is above 127, as its
    // single byte was in the Cyrillic code page, so such a message gets its full stop either way.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

namespace {

bool EndsRun(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the UTF-8 character that starts at `at`.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

// The longest head of `run` (whole characters, at least one) that fits the width, cut after its
// last backslash when it has one (a backslash that begins the run would leave a line of its own).
std::size_t FittingHead(std::string_view run, int maxWidth, const std::function<int(std::string_view)>& width) {
    std::size_t fits = CharacterLength(run, 0);
    for (std::size_t next = fits; next < run.size();) {
        next += CharacterLength(run, next);
        if (width(run.substr(0, next)) > maxWidth) break;
        fits = next;
    }
    if (fits == run.size()) return fits;
    const std::size_t slash = run.substr(0, fits).rfind('\\');
    return slash != std::string_view::npos && slash > 0 ? slash + 1 : fits;
}

}  // namespace

std::string WithLongRunsBroken(const std::string& text, int maxWidth,
                               const std::function<int(std::string_view)>& width) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (EndsRun(text[at])) {
            out += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !EndsRun(text[end])) ++end;
        std::string_view run = std::string_view(text).substr(at, end - at);
        while (CharacterLength(run, 0) < run.size() && width(run) > maxWidth) {
            const std::size_t head = FittingHead(run, maxWidth, width);
            out.append(run.substr(0, head)).append("\r\n");
            run.remove_prefix(head);
        }
        out.append(run);
        at = end;
    }
    return out;
}

std::string WithLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) out += '\n';
    }
    return out;
}
