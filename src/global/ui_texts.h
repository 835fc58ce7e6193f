// Every text the user sees, once, exactly as shown.
#pragma once

#include <string>
#include <string_view>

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
// The seal check.
inline std::string ArchiveDamaged(const std::string& archive) { return "Архив повреждён: \"" + archive + "\"."; }
inline std::string ArchiveNotAuthentic(const std::string& archive) {
    return "Подлинность архива не подтверждена: \"" + archive + "\".";
}
inline std::string FileLabel(const std::string& name) { return "Файл: " + name + "..."; }
// An exception that carries no message of its own.
inline constexpr std::string_view kUnknownException = "Unknown exception.";

// Run control.
inline constexpr std::string_view kProgramNotFound = "Не обнаружена программа в указанной папке. Продолжить?";
inline constexpr std::string_view kInstallFolderError = "Ошибка создания директории.\rУкажите другое имя.";
inline constexpr std::string_view kAbortQuestion = "Прервать установку программы?";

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

// Platform messages (English, as the platform words them).
inline std::string InvalidDataType(const std::string& name) { return "Invalid data type for '" + name + "'"; }
inline std::string FailedToGetData(const std::string& name) { return "Failed to get data for '" + name + "'"; }
// An escaped error that carries no message of its own.
inline constexpr std::string_view kUnknownError = "Unknown error";

}  // namespace texts
