#pragma once

#include <QString>

#include <functional>

namespace remit {

class MainMenuHost;

// What the bars of the system menu run beyond the active window's own actions. Each runs at the
// event boundary the caller builds into it.
struct SystemMenuActions {
    std::function<void()> printerSetup;                          // "Настройка принтера"
    std::function<void()> pageSetup;                             // "Формат страницы"
    std::function<void()> shutdown;                              // "Завершить работу": the exit routine
    std::function<void()> changePassword;                        // "Смена пароля"
    std::function<void(int bar, const QString &popup)> settings; // "Настройка": the window Admin_Main
    std::function<void()> help;                                  // "Справка"
    std::function<void()> about;                                 // "О программе"
    // Runs a bar's work as one operation at the event boundary (errors go to the error handler).
    std::function<void(const QString &routine, const std::function<void()> &work)> boundary;
};

// The menu text of a prompt written in the platform's menu notation: "\<" marks the access letter
// (shown underlined), a literal "&" stays a literal one.
QString menuText(const QString &prompt);

// DoMenu: replaces the menu bar by the system menu: the pads "Файл", "Правка", "Переводы",
// "Отчеты", "Справочники", "Сервис" and "Помощь" with their popups p_file ... p_help (the three
// in the middle empty), their keys, and the system bars. "Настройка" and the separator before it
// exist only for the role "A", compared exactly.
void DoMenu(MainMenuHost &host, const QString &userRole, const SystemMenuActions &actions);

} // namespace remit
