// The box of /? and the README's section for administrators show one table of switches and one of
// exit statuses.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/exit_status.h"
#include "app/usage_text.h"

namespace {

std::string ReadmeText() {
    std::ifstream file(README_PATH, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << README_PATH;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(UsageText, ListsEverySwitchAndEveryExitStatus) {
    EXPECT_EQ(UsageText(),
              "setup.exe [/S] [/LOG=<файл>] [/D=<папка>]\n"
              "\n"
              "Параметры:\n"
              "/S — обновить без окна, без вопросов и без сообщений\n"
              "/D=<папка> — папка установки; последним в строке, пробелы допустимы\n"
              "/LOG=<файл> — журнал обновления в файле (UTF-8)\n"
              "/? — эта справка\n"
              "\n"
              "Коды завершения:\n"
              "0\tобновление завершено\n"
              "1\tошибка, обновление не завершено\n"
              "2\tмастер закрыт до нажатия \"Начать\"\n"
              "3\tустановка прервана пользователем\n"
              "4\tне завершено: пропущен файл\n"
              "87\tкомандная строка не распознана\n"
              "1622\tжурнал не может быть записан в указанный файл");
}

// An update that names itself (dtpack bundle --update-version, --update-name) is named first.
TEST(UsageText, NamesTheUpdateFirstWhenItNamesItself) {
    const std::string plain = UsageText();
    EXPECT_EQ(UsageText({"7.3.19.4", "Velmora весна 2025"}),
              "Обновление: \"Velmora весна 2025\", версия 7.3.19.4.\n\n" + plain);
    EXPECT_EQ(UsageText({"7.3.19.4", ""}), "Обновление: версия 7.3.19.4.\n\n" + plain);
    EXPECT_EQ(UsageText({}), plain);
}

TEST(UsageText, IsTheTableOfTheReadme) {
    const std::string readme = ReadmeText();
    for (const TSwitchRow& row : kSwitchRows) {
        const std::string line = "| `" + std::string(row.Name) + "` | " + std::string(row.Meaning) + " |";
        EXPECT_NE(readme.find(line), std::string::npos) << "the README has no row " << line;
    }
    for (const TExitStatusRow& row : kExitStatusRows) {
        const std::string line = "| " + std::to_string(row.Status) + " | " + std::string(row.Meaning) + " |";
        EXPECT_NE(readme.find(line), std::string::npos) << "the README has no row " << line;
    }
}

TEST(ExitStatus, TellsEachOutcome) {
    EXPECT_EQ(ExitStatusOf(TRunOutcome::Complete), 0);
    EXPECT_EQ(ExitStatusOf(TRunOutcome::Failed), 1);
    EXPECT_EQ(ExitStatusOf(TRunOutcome::Aborted), 3);
    EXPECT_EQ(ExitStatusOf(TRunOutcome::Incomplete), 4);
}

}  // namespace
