// The log that /LOG= asks for: UTF-8 with a byte-order mark (so that the editors and shells of
// Windows read it as UTF-8), one line per event, each after its local date and time, CR LF. Each
// line is written through at once, so a run that is killed leaves its log up to that moment.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "app/exit_status.h"
#include "engine/held_folders_win.h"
#include "engine/run_log.h"
#include "global/handles_win.h"

class TSetupLog final : public IRunLog {
public:
    struct TOpening;
    // Makes the file's folder when it is missing, refuses a folder reached through a link (the
    // folders on the way are held from then on), then opens the file without following a link and
    // takes it only when JudgeLogTarget (app/log_target.h) does: a new or empty file, or a log of
    // ours, which is emptied through the handle. Others may read it while the run writes.
    static TOpening Open(const std::string& path);
    // Takes an open file, and the folders on its way, held while the log lives; Open makes one.
    explicit TSetupLog(UniqueHandle file, THeldFolders folders = {})
        : folders_(std::move(folders)), file_(std::move(file)) {}
    TSetupLog(const TSetupLog&) = delete;
    TSetupLog& operator=(const TSetupLog&) = delete;

    void Start(const std::string& commandLine);
    // The line that names the update, after the first (app/usage_text.h: IdentityLine).
    void Identity(const std::string& line);
    // A command line not understood: the problem, then the switches the program takes, a line each.
    void CommandLineRefused(const std::string& problem);
    void InstallFolder(const std::string& folder);
    void Question(const std::string& text);
    void Answer(int answer);             // chosen by the user
    void UnattendedAnswer(int answer);   // given by the program itself (under /S, or while it ends)
    void Outcome(TExitStatus status);

    void ArchiveChecked(const std::string& archivePath, const std::string& message) override;
    void SealRefused(const std::string& archivePath, const std::string& message, const std::string& reason) override;
    void ArchiveAbsent(const std::string& archivePath) override;
    void Entry(const std::string& target, TEntryAction action) override;
    void RecordPlaceRefused(const std::string& place) override;
    void Error(const std::string& message) override;

private:
    // A failed write is not reported: the run it describes matters more than its log.
    void Write(std::string_view text) noexcept;
    void Line(const std::string& text);
    // A line of these parts, put together in line_: nothing allocated.
    void LineOf(std::initializer_list<std::string_view> parts) noexcept;

    THeldFolders folders_;
    UniqueHandle file_;
    std::array<char, 1024> line_{};
    std::size_t lineLength_ = 0;
};

struct TSetupLog::TOpening {
    std::unique_ptr<TSetupLog> Log;  // nullptr when the file was not taken
    // Not taken because of what is at the path (a link, a second name, somebody's file): every byte
    // of it is as it was. Otherwise the file could not be created or opened at all.
    bool Refused = false;
};
