#include "app/command_line.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithSwitch(std::string_view text, std::string_view name) {
    return text.size() >= name.size() &&
           std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

bool IsSwitch(std::string_view text, std::string_view name) {
    return text.size() == name.size() && StartsWithSwitch(text, name);
}

// The program's name follows rules of its own: up to the closing quote, or up to the first blank.
std::size_t AfterProgramName(std::string_view line) {
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        at = line.find('"', 1);
        at = at == std::string_view::npos ? line.size() : at + 1;
    } else {
        while (at < line.size() && !IsBlank(line[at])) ++at;
    }
    return at;
}

// The folder of /D= is the raw rest of the line, not a parsed argument: the convention lets it
// hold blanks unquoted. A path never holds a quote, so quotes put around it are dropped; blanks at
// either end go, as the wizard trims its field.
std::string FolderFromTail(std::string_view tail) {
    std::string folder;
    for (const char c : tail)
        if (c != '"') folder += c;
    folder.erase(0, 3);  // "/D="
    while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
    std::size_t blanks = 0;
    while (blanks < folder.size() && IsBlank(folder[blanks])) ++blanks;
    folder.erase(0, blanks);
    return folder;
}

// Where, in the raw rest of the line from /D= on, something begins that can only be another switch:
// a blank (or the start of the value) and then "/" and a letter, or a blank and then a quote with
// more after it, once the folder has begun. A path holds neither a "/" nor a quote, and a quote
// around the folder or the whole switch is only ever met at its start or at the line's end.
std::optional<std::size_t> SwitchAfterFolder(std::string_view tail) {
    std::size_t at = 0;
    while (at < tail.size() && tail[at] == '"') ++at;
    at += 3;  // "/D="
    bool folderBegun = false;
    for (std::size_t i = at; i < tail.size(); ++i) {
        const bool afterBlank = i == at || IsBlank(tail[i - 1]);
        if (afterBlank && tail[i] == '/' && i + 1 < tail.size() && IsAsciiLetter(tail[i + 1])) return i;
        if (afterBlank && i > at && tail[i] == '"' && folderBegun &&
            tail.find_first_not_of(" \t", i + 1) != std::string_view::npos)
            return i;
        if (!IsBlank(tail[i]) && tail[i] != '"') folderBegun = true;
    }
    return std::nullopt;
}

// As a message shows it: without its quotes, which are only the line's syntax, nor blanks at its end.
std::string ShownArgument(std::string_view text) {
    std::string shown;
    for (const char c : text)
        if (c != '"') shown += c;
    while (!shown.empty() && IsBlank(shown.back())) shown.pop_back();
    return shown;
}

}  // namespace

// As CommandLineToArgvW: 2n backslashes before a quote are n backslashes and the quote opens or
// closes a quoted part; 2n+1 are n and a literal quote; in a quoted part a third quote in a row
// is a literal one.
std::vector<TArgument> SplitArguments(std::string_view line) {
    std::vector<TArgument> arguments;
    std::size_t at = AfterProgramName(line);
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) return arguments;

    arguments.push_back({{}, at});
    std::string* text = &arguments.back().Text;
    int quotes = 0;
    std::size_t backslashes = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (IsBlank(c) && quotes == 0) {
            while (at < line.size() && IsBlank(line[at])) ++at;
            if (at < line.size()) {
                arguments.push_back({{}, at});
                text = &arguments.back().Text;
            }
            backslashes = 0;
        } else if (c == '\\') {
            *text += c;
            ++at;
            ++backslashes;
        } else if (c == '"') {
            if (backslashes % 2 == 0) {
                text->resize(text->size() - backslashes / 2);
                ++quotes;
            } else {
                text->resize(text->size() - backslashes / 2 - 1);
                *text += '"';
            }
            ++at;
            backslashes = 0;
            while (at < line.size() && line[at] == '"') {
                if (++quotes == 3) {
                    *text += '"';
                    quotes = 0;
                }
                ++at;
            }
            if (quotes == 2) quotes = 0;
        } else {
            *text += c;
            ++at;
            backslashes = 0;
        }
    }
    return arguments;
}

TCommandLine ParseCommandLine(std::string_view line) {
    TCommandLine result;
    const auto notUnderstood = [&result](const std::string& argument) {
        if (!result.NotUnderstood) result.NotUnderstood = argument;
    };
    // Past a /D= that is not last, the arguments from the switch after it on.
    std::size_t readFrom = 0;
    for (const TArgument& argument : SplitArguments(line)) {
        if (argument.Start < readFrom) continue;
        const std::string& text = argument.Text;
        if (StartsWithSwitch(text, "/D=")) {
            const std::string_view tail = line.substr(argument.Start);
            if (const std::optional<std::size_t> next = SwitchAfterFolder(tail)) {
                if (!result.NotUnderstood) result.AfterFolder = ShownArgument(tail.substr(*next));
                notUnderstood(text);
                readFrom = argument.Start + *next;
                continue;
            }
            std::string folder = FolderFromTail(tail);
            if (folder.empty()) {
                notUnderstood(text);
            } else {
                result.InstallFolder = std::move(folder);
            }
            break;  // the rest of the line was the folder
        }
        if (IsSwitch(text, "/S") && !result.Silent) {
            result.Silent = true;
        } else if (IsSwitch(text, "/?") && !result.Help) {
            result.Help = true;
        } else if (StartsWithSwitch(text, "/LOG=") && text.size() > 5 && !result.LogFile) {
            result.LogFile = text.substr(5);
        } else {
            notUnderstood(text);
        }
    }
    return result;
}
