#pragma once

#include <cstdio>
#include <string>

// The texts the updater shows (UTF-8). Those with "%s" take one argument.
namespace updater::texts {

inline constexpr char kUsage[] = "Usage: KX_FIXUP.EXE resource_nm [output_nm MAKEEXE]";
inline constexpr char kProgramNotFound[] = "Оригинальная программа не найдена на вашем компьютере!\r\n";
inline constexpr char kRegistryKeyError[] = "Ошибка при получении ключа %s из Windows registry\r\n";
inline constexpr char kRegistryReadError[] = "Ошибка при чтении из Windows registry (%s)\r\n";
inline constexpr char kRegistryWriteError[] = "Ошибка при записи в Windows registry (%s)\r\n";
inline constexpr char kLevelQuestionCaption[] = "!";
inline constexpr char kLevelQuestion[] =
    "Обнаружено текущее или более позднее обновление!\r\nПродолжить установку?\r\n";
inline constexpr char kUpdatingFile[] = "Обновляем файл %s....";
inline constexpr char kFileInstalled[] = "Обновление успешно завершено!\r\n(%s)\r\n";
inline constexpr char kFileError[] = "Ошибка в процессе обновления файла!\r\n(%s)\r\n";
inline constexpr char kInstalled[] = "Обновление успешно установлено!\r\n";
inline constexpr char kPackageDamaged[] = "Пакет обновления повреждён!\r\n(%s)\r\n";
inline constexpr char kUnsafeName[] = "Недопустимое имя файла в пакете обновления!\r\n(%s)\r\n";
inline constexpr char kCannotOpenProgram[] = "Не удалось открыть файл программы!\r\n(%s)\r\n";
inline constexpr char kCannotOpenPackage[] = "Не удалось открыть файл пакета!\r\n(%s)\r\n";
inline constexpr char kCannotCreateOutput[] = "Не удалось создать файл!\r\n(%s)\r\n";
inline constexpr char kCannotWriteOutput[] = "Ошибка при записи файла!\r\n(%s)\r\n";
inline constexpr char kFolderBusy[] =
    "Программа обновления уже работает с папкой игры!\r\n(%s)\r\n";
inline constexpr char kOk[] = "OK";
inline constexpr char kDone[] = "Done";

// printf of a text with one "%s", as the status line formats its texts.
inline std::string format(const char* format, const std::string& argument)
{
    const int length = std::snprintf(nullptr, 0, format, argument.c_str());
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, argument.c_str());
    return text;
}

}  // namespace updater::texts
