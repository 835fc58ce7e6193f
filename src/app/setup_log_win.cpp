#include "app/setup_log_win.h"

#include <windows.h>

#include <cstdio>

#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/long_path_win.h"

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

// A message may hold a line break of its own ("\r" before its second line): in the log it stays
// on its one line.
std::string OnOneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

std::string LocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

}  // namespace

std::unique_ptr<TSetupLog> TSetupLog::Open(const std::string& path) {
    // Others may read it while the run writes (an administrator following it).
    UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    auto log = std::make_unique<TSetupLog>(std::move(file));
    log->Write("\xEF\xBB\xBF");
    return log;
}

void TSetupLog::Write(const std::string& text) {
    DWORD written = 0;
    WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void TSetupLog::Line(const std::string& text) { Write(LocalTime() + OnOneLine(text) + "\r\n"); }

void TSetupLog::Start(const std::string& commandLine) { Line(texts::LogStart(commandLine)); }
void TSetupLog::InstallFolder(const std::string& folder) { Line(texts::LogInstallFolder(folder)); }
void TSetupLog::Question(const std::string& text) { Line(texts::LogQuestion(text)); }
void TSetupLog::Answer(int answer) { Line(texts::LogAnswer(AnswerCaption(answer))); }
void TSetupLog::UnattendedAnswer(int answer) { Line(texts::LogUnattendedAnswer(AnswerCaption(answer))); }
void TSetupLog::Outcome(TExitStatus status) { Line(texts::LogOutcome(ExitStatusMeaning(status), status)); }

void TSetupLog::ArchiveChecked(const std::string& archivePath, const std::string& message) {
    Line(message.empty() ? texts::LogArchiveSound(archivePath) : texts::LogArchiveDamaged(message));
}
void TSetupLog::ArchiveAbsent(const std::string& archivePath) { Line(texts::LogArchiveAbsent(archivePath)); }

void TSetupLog::Entry(const std::string& target, TEntryAction action) {
    switch (action) {
        case TEntryAction::Replaced: Line(texts::LogReplaced(target)); return;
        case TEntryAction::Created: Line(texts::LogCreated(target)); return;
        case TEntryAction::WrittenInPlace: Line(texts::LogWrittenInPlace(target)); return;
        case TEntryAction::Skipped: Line(texts::LogSkipped(target)); return;
        case TEntryAction::Failed: Line(texts::LogFailed(target)); return;
    }
}

void TSetupLog::RecordPlaceRefused(const std::string& place) { Line(texts::LogRecordPlaceRefused(place)); }

void TSetupLog::Error(const std::string& message) { Line(texts::LogError(message)); }
