/*
 * Holds the toolbar's fixed button table and the rule that turns window flags and a cursor
 * position into one enabled state per button. Both work on plain values and touch no widget. A
 * ToolButton value links them: it is a row's id and the index into the result.
 */
#include "ui/toolbar/toolbar_rules.h"

namespace remit {

const QList<ToolButtonSpec> &toolButtonSpecs()
{
    // Built once, on the first call. The rows stand in enum order, so a row's index equals its id.
    static const QList<ToolButtonSpec> specs = {
        {cmdNew, "cmdNew", "bitmaps\\new.bmp", "Добавить (Insert)", "Добавить (Insert)"},
        {cmdNewCopy, "cmdNewCopy", "bitmaps\\copy.bmp", "Скопировать (Ctrl + Ins)", "Скопировать (Ctrl + Ins)"},
        {cmdReLoad, "cmdReLoad", "bitmaps\\refresh.bmp", "Перечитать с сервера  (Ctrl + R)", ""},
        {CmdPrint, "CmdPrint", "bitmaps\\print.bmp", "Печать (Ctrl+P)", "Печать (Ctrl+P)"},
        {cmdFirst, "cmdFirst", "bitmaps\\frsrec_s.bmp", "Первая (Ctrl+Home)", "Первая (Ctrl+Home)"},
        {cmdExport, "cmdExport", "bitmaps\\sauver5.bmp", "Экспорт", "Экспорт"},
        {cmdEdit, "cmdEdit", "bitmaps\\wzedit.bmp", "Редактирование (F4)", "Редактирование"},
        {cmdClose, "cmdClose", "bitmaps\\close.bmp", "Закрыть (Ctrl+F4)", "Закрыть (Ctrl+F4)"},
        {cmdSave, "cmdSave", "bitmaps\\nouvea2.bmp", "Подтвердить", "Подтвердить"},
        {cmdImport, "cmdImport", "bitmaps\\open5.bmp", "Импорт", "Импорт"},
        {cmdPrior, "cmdPrior", "bitmaps\\prvrec_s.bmp", "Назад(Ctrl+Page Up)", "Назад(Ctrl+Page Up)"},
        {cmdNext, "cmdNext", "bitmaps\\nxtrec_s.bmp", "Вперед (Ctrl+Page Down)", "Вперед (Ctrl+Page Down)"},
        {cmdLast, "cmdLast", "bitmaps\\lstrec_s.bmp", "Последняя (Ctrl+End)", "Последняя (Ctrl+End)"},
        {cmdDel, "cmdDel", "bitmaps\\delete.bmp", "Удалить(Delete)", "Удалить(Delete)"},
    };
    return specs;
}

ToolbarEnabled toolbarEnabled(const ToolbarFlags &flags, const CursorPlace &place)
{
    ToolbarEnabled on{};
    on[cmdImport] = flags.lAllowImport;
    on[cmdExport] = flags.lAllowExport;
    on[cmdClose] = flags.Closable;
    on[cmdReLoad] = flags.lAllowReload;
    // With first 3, last 9 and current 3, First and Prior go off while Next and Last stay on. A
    // cursor that is not usable turns off all four, and so does one with a single record, where
    // first equals last.
    const bool notFirst = place.usable && place.current != place.first;
    const bool notLast = place.usable && place.current != place.last;
    on[cmdFirst] = on[cmdPrior] = notFirst;
    on[cmdNext] = on[cmdLast] = notLast;
    // This test ignores usable, so Edit can be on while the four move buttons are off.
    on[cmdEdit] = flags.lAllowEd && !place.currentAtEnd;
    on[cmdNew] = flags.lAllowNew;
    on[cmdSave] = flags.lAllowSave;
    on[CmdPrint] = flags.PrintEnabled;
    on[cmdDel] = flags.lAllowDelete;
    on[cmdNewCopy] = flags.lAllowNewCopy;
    return on;
}

} // namespace remit
