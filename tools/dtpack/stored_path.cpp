/*
 * Turns a UTF-8 stored path into the Windows-1251 bytes an archive holds, or refuses it with a
 * message that says what to mend. EncodeStoredPath converts first, then checks the length of the
 * converted bytes, and last asks StoredPathProblems for faults of form. That function cuts the
 * path at its backslashes and has each component judged by ComponentProblem, so one message can
 * tell several faults at once. No state is kept between calls.
 */
#include "dtpack/stored_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "dtpack/pack_error.h"
#include "dtpack/printable.h"
#include "engine/archive_format.h"
#include "global/cp1251.h"
#include "global/path_text.h"
#include "global/windows_names.h"

namespace dtpack {

namespace {

// The comparison is by exact bytes, so "%installdir%" does not count as a macro. The message in
// StoredPathProblems spells out the same four names and must change with this list.
constexpr std::array<std::string_view, 4> kMacros = {"%InstallDir%", "%WinDir%", "%Fonts%", "%System32%"};

bool BeginsWithMacro(std::string_view folder) {
    // The macro must be the whole folder or end at a backslash: "%WinDir%\Help" passes,
    // "%WinDir%Help" does not.
    return std::any_of(kMacros.begin(), kMacros.end(), [&](std::string_view macro) {
        return folder.starts_with(macro) && (folder.size() == macro.size() || folder[macro.size()] == '\\');
    });
}

std::string ForbiddenCharacter(std::string_view component) {
    const auto c = ForbiddenNameCharacter(component);
    if (!c) return {};
    // A control character is spelled out through Printable, since in raw form it could garble the
    // message.
    if (static_cast<unsigned char>(*c) < 0x20) return "control character " + Printable(std::string(1, *c));
    return std::string("\"") + *c + "\"";
}

// The fault of one component, or an empty text; `role` says which it is.
std::string ComponentProblem(std::string_view component, const std::string& role) {
    // The order of the tests matters: back() further down needs a component that is not empty, and
    // "." and ".." would otherwise be reported as merely ending in a dot.
    if (component.empty()) return role + " is empty";
    const std::string named = role + " \"" + Printable(component) + "\" ";
    if (component == ".") return named + "names its folder itself";
    if (component == "..") return named + "leads to the folder above";
    // ForbiddenCharacter returns the character already in quotes, so the comparison is with the
    // three characters "/" and not with the bare slash.
    if (const std::string bad = ForbiddenCharacter(component); bad == "\"/\"")
        return named + "holds \"/\": use backslashes (\\) between folders";
    else if (!bad.empty())
        return named + "holds " + bad + ", which Windows does not allow in a name";
    if (component.back() == '.' || component.back() == ' ')
        return named + "ends in " + (component.back() == '.' ? "a dot" : "a space") + ", which Windows drops";
    if (IsDeviceName(component)) return named + "is a device name of Windows";
    return {};
}

// The first character of the text that Windows-1251 lacks, as "é" (U+00E9); empty where the text
// is not valid UTF-8 before one.
std::string UnencodableCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        // One character is its first byte and the continuation bytes (10xxxxxx) after it, so each
        // can be tried against the code page alone.
        std::size_t end = i + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
        const std::string_view character = utf8.substr(i, end - i);
        i = end;
        if (Utf8ToCp1251(character)) continue;
        const auto lead = static_cast<unsigned char>(character[0]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A stray continuation byte, a sequence shorter or longer than its lead byte promises, or
        // a lead byte from 0xF8 up is not UTF-8. The empty result makes EncodeStoredPath word its
        // message differently.
        if (length == 1 || character.size() != length || lead >= 0xF8) return {};
        // The mask keeps the payload bits of the lead byte, and each further byte adds six. For
        // "é", bytes C3 A9: C3 & 1F = 3, then 3 << 6 | 29 = E9, printed as U+00E9.
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(character[k]) & 0x3F);
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
        return "\"" + Printable(character) + "\" (" + hex + ")";
    }
    return {};
}

}  // namespace

std::vector<std::string> StoredPathProblems(std::string_view utf8) {
    std::vector<std::string> problems;
    const TSplitPath split = SplitFilePath(utf8);
    // A path written with forward slashes has no folder part only for want of backslashes: the
    // slash is named below, with its mend.
    if (split.Folder.empty() && utf8.find('/') == std::string_view::npos)
        problems.push_back("the stored path has no folder part: the installer stops at this entry");
    else if (!BeginsWithMacro(split.Folder))
        problems.push_back("the folder part does not begin with %InstallDir%, %WinDir%, %Fonts% or %System32%: "
                           "the installer would write wherever the path leads, a relative one in whatever folder it was "
                           "started from");
    // The macro is the first component of a sound path; every other one follows the rules of a name.
    std::size_t start = BeginsWithMacro(split.Folder) ? utf8.find('\\') + 1 : 0;
    // Takes one component a turn. In "%InstallDir%\data\a.txt" start is 13, just past the macro;
    // the next backslash at 17 yields "data", and from 18 no backslash is left, so "a.txt" is the
    // file name and ends the loop.
    for (;;) {
        const std::size_t end = utf8.find('\\', start);
        const bool isName = end == std::string_view::npos;
        const std::string_view component = utf8.substr(start, isName ? end : end - start);
        // A path that ends in a backslash, or an empty text, arrives here with nothing left for
        // the name. It gets a message of its own instead of the general one for an empty
        // component.
        if (isName && component.empty()) {
            problems.push_back("the stored path has an empty file name: the installer cannot write it");
            break;
        }
        const std::string problem = ComponentProblem(component, isName ? "the file name" : "a folder name");
        // "\\server" has two empty folder names: the fault is told once.
        if (!problem.empty() && std::find(problems.begin(), problems.end(), problem) == problems.end())
            problems.push_back(problem);
        if (isName) break;
        start = end + 1;
    }
    return problems;
}

std::string EncodeStoredPath(std::string_view utf8) {
    const std::string quoted = "stored path \"" + Printable(utf8) + "\"";
    const auto bytes = Utf8ToCp1251(utf8);
    if (!bytes) {
        const std::string character = UnencodableCharacter(utf8);
        if (character.empty()) throw PackError(quoted + " is not valid UTF-8, which Windows-1251 cannot encode");
        throw PackError(quoted + " holds " + character +
                        ", which Windows-1251 cannot encode (stored paths are in that code page): rename that file "
                        "or folder");
    }
    // A NUL would end the path early and shift the rest of the table.
    if (bytes->find('\0') != std::string::npos) throw PackError(quoted + " holds a NUL character");
    // The limit counts 1251 bytes, not UTF-8 ones: a hundred Cyrillic letters take 200 bytes in
    // UTF-8 but 100 here.
    if (bytes->size() > kMaxStoredPathBytes)
        throw PackError("a stored path of " + std::to_string(bytes->size()) + " bytes is longer than " +
                        std::to_string(kMaxStoredPathBytes) + ": the installer refuses the archive");
    const std::vector<std::string> problems = StoredPathProblems(utf8);
    if (!problems.empty()) {
        // All faults go into one exception, joined by semicolons, so that a path can be mended in
        // one go.
        std::string message = quoted + ": " + problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) message += "; " + problems[i];
        throw PackError(message);
    }
    return *bytes;
}

}  // namespace dtpack
