#include "global/box_text.h"

std::string ApplicationErrorText(const std::string& message) {
    // Compared as an unsigned byte: every byte of a Cyrillic letter in UTF-8 is above 127, as its
    // single byte was in the Cyrillic code page, so such a message gets its full stop either way.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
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
