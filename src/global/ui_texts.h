// Every text the user sees, once, exactly as shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

inline constexpr std::string_view kAppTitle = "Установка обновлений";
inline constexpr std::string_view kErrorCaption = "Ошибка";
inline constexpr std::string_view kConfirmTitle = "Подтверждение";

// Captions of the confirmation dialog's buttons, in the order of the button kinds.
inline constexpr std::string_view kButtonYes = "&Да";
inline constexpr std::string_view kButtonNo = "&Нет";
inline constexpr std::string_view kButtonOk = "OK";
inline constexpr std::string_view kButtonCancel = "Отмена";
inline constexpr std::string_view kButtonAbort = "&Отказ";
inline constexpr std::string_view kButtonRetry = "&Повтор";
inline constexpr std::string_view kButtonIgnore = "&Игнор";

// Extraction.
inline std::string ArchiveReadError(const std::string& archive) {
    return "Ошибка чтения архива: \"" + archive + "\".";
}
inline std::string ArchiveEntryReadError(const std::string& archive, const std::string& target) {
    return "Ошибка чтения архива: \"" + archive + "\", \"" + target + "\".";
}
inline std::string ArchiveFormatError(const std::string& archive) {
    return "Ошибка в формате архива: \"" + archive + "\".";
}
inline std::string FolderCreateError(const std::string& folder) {
    return "Ошибка создания директории: \"" + folder + "\".";
}
inline std::string FileWriteError(const std::string& target) {
    return "Ошибка записи файла: \"" + target + "\".";
}
// A junction, mount point or symbolic link on the way to a folder the update writes in.
inline std::string FolderThroughLink(const std::string& link) {
    return "Путь к папке проходит через ссылку: \"" + link + "\". Укажите вместо неё папку, на которую она указывает.";
}
// The seal check.
inline std::string ArchiveDamaged(const std::string& archive) { return "Архив повреждён: \"" + archive + "\"."; }
inline std::string ArchiveNotAuthentic(const std::string& archive) {
    return "Подлинность архива не подтверждена: \"" + archive + "\".";
}
// A setup.exe that carries no update and finds none beside it.
inline std::string UpdateFilesMissing(const std::string& folder) {
    return "Не найдены файлы обновления в папке: \"" + folder +
           "\".\rФайлы обновления должны находиться в этой папке: извлеките все файлы из загруженного архива.";
}
inline std::string FileLabel(const std::string& name) { return "Файл: " + name + "..."; }
// An exception that carries no message of its own.
inline constexpr std::string_view kUnknownException = "Unknown exception.";
// The run's own fault: an entry's turn found its entry neither written nor being written. Its
// turn stops the run rather than report what it has not done.
inline std::string EntryNotInFlight(std::size_t index) {
    return "Internal error: entry " + std::to_string(index + 1) + " was not handed over for writing.";
}

// Run control.
inline constexpr std::string_view kProgramNotFound = "Не обнаружена программа в указанной папке. Продолжить?";
inline constexpr std::string_view kInstallFolderError = "Ошибка создания директории.\rУкажите другое имя.";
inline constexpr std::string_view kAbortQuestion = "Прервать установку программы?";
// An unattended run without /D= that found the program in several folders: it installs into none.
inline std::string ProgramFoundInSeveralFolders(const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& folder : folders) list += (list.empty() ? "\"" : ", \"") + folder + "\"";
    return "Программа обнаружена в нескольких папках: " + list + ". Укажите папку установки параметром /D=.";
}

// The wizard window: captions of the window definition.
inline constexpr std::string_view kProductLabel = "Brisquel";
inline constexpr std::string_view kVersionLabel = "v1.15.191000";
inline constexpr std::string_view kWelcomeTitle = "Добро пожаловать в мастер обновления.";
inline constexpr std::string_view kWelcomeHint = "Для начала нажмите \"Далее\".";
inline constexpr std::string_view kCloseProgramsHint = "Убедитесь, что программы Velmora закрыты.";
inline constexpr std::string_view kButtonNext = "Далее";
inline constexpr std::string_view kInstallPathPrompt = "Укажите путь к установленным программам:";
inline constexpr std::string_view kBrowseButton = "...";
inline constexpr std::string_view kInstallPathHint = "В этой директории должны находится VelmoraMap  и VelmoraWork";
inline constexpr std::string_view kButtonBack = "Назад";
inline constexpr std::string_view kButtonStart = "Начать";
inline constexpr std::string_view kProgressTitle = "Процесс обновления.";
inline constexpr std::string_view kPreparing = "Подготовка...";
inline constexpr std::string_view kButtonAbortRun = "Прервать";
inline constexpr std::string_view kFinishedOk = "Обновление программы завершено.";
inline constexpr std::string_view kFinishedBad = "Обновление не завершено.";
inline constexpr std::string_view kButtonClose = "Закрыть";
inline constexpr std::string_view kChooseFolderPrompt = "Выберите директорию:";

// The command line: the box of /? (the same table is in the README) and its messages.
inline constexpr std::string_view kProgramFileName = "setup.exe";
inline constexpr std::string_view kSwitchesHeading = "Параметры:";
inline constexpr std::string_view kSwitchSilentName = "/S";
inline constexpr std::string_view kSwitchFolderName = "/D=<папка>";
inline constexpr std::string_view kSwitchLogName = "/LOG=<файл>";
inline constexpr std::string_view kSwitchHelpName = "/?";
inline constexpr std::string_view kSwitchDash = " — ";
inline constexpr std::string_view kSwitchSilent = "обновить без окна, без вопросов и без сообщений";
inline constexpr std::string_view kSwitchFolder = "папка установки; последним в строке, пробелы допустимы";
inline constexpr std::string_view kSwitchLog = "журнал обновления в файле (UTF-8)";
inline constexpr std::string_view kSwitchHelp = "эта справка";
inline constexpr std::string_view kExitStatusesHeading = "Коды завершения:";
inline constexpr std::string_view kStatusComplete = "обновление завершено";
inline constexpr std::string_view kStatusFailed = "ошибка, обновление не завершено";
inline constexpr std::string_view kStatusClosed = "мастер закрыт до нажатия \"Начать\"";
inline constexpr std::string_view kStatusAborted = "установка прервана пользователем";
inline constexpr std::string_view kStatusIncomplete = "не завершено: пропущен файл";
inline constexpr std::string_view kStatusBadCommandLine = "командная строка не распознана";
inline constexpr std::string_view kStatusLogUnusable = "журнал не может быть записан в указанный файл";
inline std::string UnknownArgument(const std::string& argument) {
    return "Параметр не распознан: \"" + argument + "\".";
}
// /D= takes the rest of the line, so what follows it and can only be another switch was put after it.
inline std::string FolderSwitchNotLast(const std::string& following) {
    return "Параметр /D= должен быть последним в командной строке, а за ним указано: \"" + following + "\".";
}
// What the vendor called the update the program carries (dtpack bundle --update-version and
// --update-name): the first line of the box of /?, and the log's line after its first.
inline std::string UpdateIdentity(const std::string& version, const std::string& name) {
    return "Обновление: " + (name.empty() ? std::string() : "\"" + name + "\", ") + "версия " + version + ".";
}
inline std::string LogOpenError(const std::string& file) { return "Ошибка создания журнала: \"" + file + "\"."; }
// A log path that names the program, an archive or the seal: refused before anything is written.
inline std::string LogIsUpdateFile(const std::string& file) {
    return "Журнал не может быть записан в файл обновления: \"" + file + "\".";
}
// A log path where something other than a new or empty file or an earlier log of this program
// stands (a link, a second name of another file, somebody's file): refused, its bytes kept.
inline std::string LogRefused(const std::string& file) {
    return "Журнал не может быть записан в этот файл: \"" + file +
           "\". Укажите новый файл или журнал прежнего обновления.";
}

// The log (/LOG=): one line per event, after its date and time.
inline std::string LogStart(const std::string& commandLine) { return "Запуск: " + commandLine; }
inline std::string LogInstallFolder(const std::string& folder) { return "Папка установки: \"" + folder + "\"."; }
inline std::string LogArchiveAbsent(const std::string& archive) { return "Архив отсутствует: \"" + archive + "\"."; }
inline std::string LogArchiveSound(const std::string& archive) { return "Архив проверен: \"" + archive + "\"."; }
inline std::string LogArchiveDamaged(const std::string& message) { return "Архив не прошёл проверку: " + message; }
// An archive the seal does not vouch for: the check's line with the reason, the faults `dtpack verify`
// reports.
inline std::string LogSealRefused(const std::string& message, const std::string& reason) {
    return LogArchiveDamaged(message) + " Причина: " + reason + ".";
}
inline constexpr std::string_view kSealListMissing = "нет файла SHA256SUMS";
inline constexpr std::string_view kSealListUnreadable = "файл SHA256SUMS не читается";
inline constexpr std::string_view kSealListTooLarge = "файл SHA256SUMS больше 64 КиБ, из него ничего не читается";
inline constexpr std::string_view kSealListLineOutOfFormat =
    "строка файла SHA256SUMS не в формате sha256sum, из него ничего не читается";
inline constexpr std::string_view kSealListNamedTwice =
    "файл SHA256SUMS называет один файл дважды, из него ничего не читается";
inline constexpr std::string_view kSealSignatureMissing = "нет файла SHA256SUMS.sig";
inline constexpr std::string_view kSealSignatureInvalid = "подпись SHA256SUMS.sig не подтверждается ключом программы";
inline constexpr std::string_view kSealNotListed = "архив не указан в SHA256SUMS";
inline constexpr std::string_view kSealDigestDiffers = "SHA-256 архива не совпадает с указанным в SHA256SUMS";
// An entry's line: its lead, the target, kLogEntryEnd. Written without a string of its own, so
// that the line of an entry committed ahead of its turn allocates nothing.
inline constexpr std::string_view kLogReplaced = "Заменён: \"";
inline constexpr std::string_view kLogCreated = "Создан: \"";
inline constexpr std::string_view kLogWrittenInPlace = "Записан на месте: \"";
inline constexpr std::string_view kLogSkipped = "Пропущен: \"";
// A target in use that already held the update's bytes: left as it was.
inline constexpr std::string_view kLogUnchanged = "Без изменений (уже содержит обновление): \"";
inline constexpr std::string_view kLogFailed = "Не записан: \"";
inline constexpr std::string_view kLogEntryEnd = "\".";
inline std::string LogQuestion(const std::string& question) { return "Вопрос: " + question; }
inline std::string LogAnswer(const std::string& answer) { return "Ответ: " + answer + "."; }
// An answer the program gives itself: every answer under /S, and in the wizard a question closed
// because the program is ending.
inline std::string LogUnattendedAnswer(const std::string& answer) { return "Ответ без участия пользователя: " + answer + "."; }
// The place of the records of runs in flight is not the administrators' alone: it is never read.
inline std::string LogRecordPlaceRefused(const std::string& place) {
    return "Место записей о незавершённых обновлениях не прошло проверку и не прочитано: \"" + place +
           "\". Новые файлы записываются рядом с заменяемыми.";
}
inline std::string LogError(const std::string& message) { return "Ошибка: " + message; }
inline std::string LogOutcome(std::string_view meaning, int status) {
    return "Итог: " + std::string(meaning) + " (код завершения " + std::to_string(status) + ").";
}

// Platform messages (English, as the platform words them).
inline std::string InvalidDataType(const std::string& name) { return "Invalid data type for '" + name + "'"; }
inline std::string FailedToGetData(const std::string& name) { return "Failed to get data for '" + name + "'"; }
// An escaped error that carries no message of its own.
inline constexpr std::string_view kUnknownError = "Unknown error";

}  // namespace texts
