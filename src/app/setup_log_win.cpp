#include "app/setup_log_win.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "app/log_target.h"
#include "app/usage_text.h"
#include "global/dialog_buttons.h"
#include "global/folders_win.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"

namespace {

// The caption of the button that gives `answer`, without its access-key ampersand.
std::string AnswerCaption(int answer) {
    std::string_view caption;
    switch (answer) {
        case mrOk: caption = texts::kButtonOk; break;
        case mrAbort: caption = texts::kButtonAbort; break;
        case mrRetry: caption = texts::kButtonRetry; break;
        case mrIgnore: caption = texts::kButtonIgnore; break;
        case mrYes: caption = texts::kButtonYes; break;
        case mrNo: caption = texts::kButtonNo; break;
        default: caption = texts::kButtonCancel; break;
    }
    std::string text;
    for (const char c : caption)
        if (c != '&') text += c;
    return text;
}

// What the handle tells about the file opened at the log path, and its first bytes (`head` holds
// what facts.Head shows). False when the file cannot be examined, so nothing is taken unseen.
bool ReadFacts(HANDLE file, std::string& head, TLogTargetFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    facts.ReparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.Links = info.nNumberOfLinks;
    facts.Size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    head.assign(LogHeadLength(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        DWORD read = 0;
        if (!ReadFile(file, head.data() + got, static_cast<DWORD>(head.size() - got), &read, nullptr)) return false;
        if (read == 0) break;
        got += read;
    }
    head.resize(got);
    facts.Head = head;
    return true;
}

}  // namespace

TSetupLog::TOpening TSetupLog::Open(const std::string& path) {
    // A script names a log in a folder of its own without making that folder first, as the wizard
    // makes the installation folder it is given. Whether that worked, the open below tells.
    const std::string folder = SplitFilePath(path).Folder;
    if (!folder.empty()) ForceDirectoriesQuiet(folder);
    TOpening opening;
    // The run is elevated: a folder such as C:\Logs that any user could make may hold a link on the
    // way to the log, which would carry its writes elsewhere.
    THeldFolders folders;
    const std::string resolved = ResolvedPath(path);
    if (!folders.Hold(resolved.substr(0, resolved.rfind('\\'))).empty()) {
        opening.Refused = true;
        return opening;
    }
    // Never through a link: opened as it stands, the file itself is judged by this handle. Write
    // sharing is denied, so nobody else writes it between the judgement and the run's last line.
    UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        // A link to a folder cannot be opened as a file at all; it is still a link, not a missing log.
        const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
        opening.Refused = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        return opening;
    }
    std::string head;
    TLogTargetFacts facts;
    if (!ReadFacts(file.Get(), head, facts)) return opening;
    if (JudgeLogTarget(facts) != TLogTargetVerdict::Take) {
        opening.Refused = true;
        return opening;
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) return opening;
    opening.Log = std::make_unique<TSetupLog>(std::move(file), std::move(folders));
    opening.Log->Write("\xEF\xBB\xBF");
    return opening;
}

void TSetupLog::Write(std::string_view text) noexcept {
    DWORD written = 0;
    WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void TSetupLog::Line(const std::string& text) { LineOf({text}); }

void TSetupLog::LineOf(std::initializer_list<std::string_view> parts) noexcept {
    const auto put = [this](std::string_view text) {
        for (const char c : text) {
            if (lineLength_ == line_.size()) {
                Write({line_.data(), lineLength_});
                lineLength_ = 0;
            }
            // A message may hold a line break of its own ("\r" before its second line): in the log
            // it stays on its one line.
            line_[lineLength_++] = c == '\r' || c == '\n' ? ' ' : c;
        }
    };
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char time[32];
    const int length = std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
                                      now.wDay, now.wHour, now.wMinute, now.wSecond);
    lineLength_ = 0;
    put({time, length > 0 ? static_cast<std::size_t>(length) : 0});
    for (const std::string_view part : parts) put(part);
    if (lineLength_ + 2 > line_.size()) {
        Write({line_.data(), lineLength_});
        lineLength_ = 0;
    }
    line_[lineLength_++] = '\r';
    line_[lineLength_++] = '\n';
    Write({line_.data(), lineLength_});
    lineLength_ = 0;
}

void TSetupLog::Start(const std::string& commandLine) { Line(texts::LogStart(commandLine)); }
void TSetupLog::Identity(const std::string& line) { Line(line); }
void TSetupLog::CommandLineRefused(const std::string& problem) {
    Line(texts::LogError(problem));
    Line(std::string(texts::kSwitchesHeading));
    for (const TSwitchRow& row : kSwitchRows) LineOf({row.Name, texts::kSwitchDash, row.Meaning});
}
void TSetupLog::InstallFolder(const std::string& folder) { Line(texts::LogInstallFolder(folder)); }
void TSetupLog::Question(const std::string& text) { Line(texts::LogQuestion(text)); }
void TSetupLog::Answer(int answer) { Line(texts::LogAnswer(AnswerCaption(answer))); }
void TSetupLog::UnattendedAnswer(int answer) { Line(texts::LogUnattendedAnswer(AnswerCaption(answer))); }
void TSetupLog::Outcome(TExitStatus status) { Line(texts::LogOutcome(ExitStatusMeaning(status), status)); }

void TSetupLog::ArchiveChecked(const std::string& archivePath, const std::string& message) {
    Line(message.empty() ? texts::LogArchiveSound(archivePath) : texts::LogArchiveDamaged(message));
}
void TSetupLog::SealRefused(const std::string&, const std::string& message, const std::string& reason) {
    Line(texts::LogSealRefused(message, reason));
}
void TSetupLog::ArchiveAbsent(const std::string& archivePath) { Line(texts::LogArchiveAbsent(archivePath)); }

void TSetupLog::Entry(const std::string& target, TEntryAction action) {
    std::string_view lead = texts::kLogFailed;
    switch (action) {
        case TEntryAction::Replaced: lead = texts::kLogReplaced; break;
        case TEntryAction::Created: lead = texts::kLogCreated; break;
        case TEntryAction::WrittenInPlace: lead = texts::kLogWrittenInPlace; break;
        case TEntryAction::Skipped: lead = texts::kLogSkipped; break;
        case TEntryAction::Unchanged: lead = texts::kLogUnchanged; break;
        case TEntryAction::Failed: break;
    }
    LineOf({lead, target, texts::kLogEntryEnd});
}

void TSetupLog::RecordPlaceRefused(const std::string& place) { Line(texts::LogRecordPlaceRefused(place)); }

void TSetupLog::Error(const std::string& message) { Line(texts::LogError(message)); }
