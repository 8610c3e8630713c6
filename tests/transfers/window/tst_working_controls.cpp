// The working window's tables: the toolbar flags, the keys, the double click and both shortcut
// menus, by what the window's cursors show.

#include "transfers/window/working_controls.h"

#include <QTest>

using namespace remit;

// The macro specializes a Qt template, so it stands in the global namespace and names each type in
// full. These four are the types that travel through test columns, where addColumn and QFETCH need
// their metatype.
Q_DECLARE_METATYPE(remit::WorkingState)
Q_DECLARE_METATYPE(remit::WorkingFlags)
Q_DECLARE_METATYPE(remit::WorkingKey)
Q_DECLARE_METATYPE(remit::WorkingCommand)

namespace {

// "L" lists grid or "T" transfers grid, then the letters of what holds: l a current list, w the
// list is working, t a current transfer, p payable.
WorkingState state(const char *text)
{
    // The letters are looked for anywhere in the text and case matters, so the capital T or L of
    // the grid does not count as t or l. "Tlw" gives the transfers grid, a current list that is
    // working, no current transfer and nothing payable.
    const QString s = QString::fromLatin1(text);
    WorkingState w;
    w.grid = s.startsWith(u'T') ? WorkingGrid::Transfers : WorkingGrid::Lists;
    w.hasList = s.contains(u'l');
    w.listWorking = s.contains(u'w');
    w.hasTransfer = s.contains(u't');
    w.payable = s.contains(u'p');
    return w;
}

WorkingFlags flags(bool isNew, bool ed, bool del, bool save)
{
    // The braces fill WorkingFlags by position, so the order here has to follow its members; the
    // rows below read as new, edit, delete, save.
    return {isNew, ed, del, save};
}

using C = WorkingCommand;

// Joins a menu into one line, so that a single comparison covers the bar numbers, their order, the
// prompts and what is unavailable, shown by a trailing " -". The commands are not in the text;
// menus() checks some of them by position.
QString menuText(const QList<WorkingMenuBar> &bars)
{
    QStringList parts;
    // The prompt and the mark go in through one two-argument arg(), so a percent sign inside a
    // prompt would not be taken for a place marker.
    for (const WorkingMenuBar &b : bars)
        parts << QStringLiteral("%1 %2%3").arg(b.bar).arg(b.prompt, b.available ? QString() : QStringLiteral(" -"));
    return parts.join(u'|');
}

} // namespace

class TestWorkingControls : public QObject {
    Q_OBJECT

private slots:
    void toolbarFlags_data()
    {
        QTest::addColumn<WorkingState>("state");
        QTest::addColumn<WorkingFlags>("flags");
        QTest::newRow("no list") << state("L") << flags(true, false, false, false);
        QTest::newRow("a list") << state("Llw") << flags(true, true, true, false);
        QTest::newRow("a payable list") << state("Llwp") << flags(true, true, true, true);
        QTest::newRow("transfers, no list") << state("T") << flags(false, false, false, false);
        // A transfer can be added to a working list before there is one to edit or delete, so here
        // the first flag stands alone.
        QTest::newRow("transfers of a working list, none current") << state("Tlw") << flags(true, false, false, false);
        QTest::newRow("a transfer of a working list") << state("Tlwt") << flags(true, true, true, false);
        // The current transfer does not help once the list stops working: all four flags are off.
        QTest::newRow("a transfer of a list no longer working") << state("Tlt") << flags(false, false, false, false);
        QTest::newRow("payable from the transfers too") << state("Tlwtp") << flags(true, true, true, true);
        QTest::newRow("payable needs a current list") << state("Lp") << flags(true, false, false, false);
    }
    void toolbarFlags()
    {
        QFETCH(WorkingState, state);
        QFETCH(WorkingFlags, flags);
        QCOMPARE(workingFlags(state), flags);
    }

    void keys_data()
    {
        QTest::addColumn<WorkingKey>("key");
        QTest::addColumn<WorkingState>("state");
        QTest::addColumn<WorkingCommand>("command");
        QTest::newRow("tab from the lists") << WorkingKey::GridSwitch << state("L") << C{C::FocusTransfers};
        QTest::newRow("tab from the transfers") << WorkingKey::GridSwitch << state("Tlwt") << C{C::FocusLists};
        QTest::newRow("enter from the lists") << WorkingKey::Enter << state("Llw") << C{C::FocusTransfers};
        QTest::newRow("enter from the transfers") << WorkingKey::Enter << state("T") << C{C::FocusLists};
        QTest::newRow("insert in the transfers") << WorkingKey::Insert << state("Tlw") << C{C::AddPer};
        // With no list to add a transfer to, Insert falls back from AddPer to AddNew.
        QTest::newRow("insert in the transfers without a list") << WorkingKey::Insert << state("T") << C{C::AddNew};
        QTest::newRow("insert in the lists") << WorkingKey::Insert << state("Llw") << C{C::AddNew};
        QTest::newRow("delete a transfer") << WorkingKey::Delete << state("Tlwt") << C{C::DelPer};
        QTest::newRow("delete without a transfer") << WorkingKey::Delete << state("Tlw") << C{};
        QTest::newRow("delete a list") << WorkingKey::Delete << state("Llw") << C{C::Delete};
        QTest::newRow("delete without a list") << WorkingKey::Delete << state("L") << C{};
        QTest::newRow("F4 on a list") << WorkingKey::F4 << state("Llw") << C{C::Edit};
        QTest::newRow("F4 without a list") << WorkingKey::F4 << state("L") << C{};
        // The number after EditPer picks the variant: 0 for editing here, while menus() expects 1
        // for the message, 2 for the copy and 3 for the category.
        QTest::newRow("F4 on a transfer") << WorkingKey::F4 << state("Tlwt") << C{C::EditPer, 0};
        QTest::newRow("F4 without a transfer") << WorkingKey::F4 << state("Tlw") << C{};
        const std::pair<WorkingKey, int> marks[] = {
            {WorkingKey::Space, 1},     {WorkingKey::Plus, 2},      {WorkingKey::Minus, 3},
            {WorkingKey::Star, 4},      {WorkingKey::ShiftUp, 5},   {WorkingKey::ShiftDown, 6},
            {WorkingKey::MarkToTop, 7}, {WorkingKey::MarkToEnd, 8},
        };
        // Each of the eight keys gives three rows. Star, for instance, is Mark with 4 on a current
        // list, and an empty command without one or from the transfers grid, even though that
        // state has a current list.
        for (const auto &[key, mode] : marks) {
            QTest::addRow("mark %d", mode) << key << state("Llw") << C{C::Mark, mode};
            QTest::addRow("mark %d without a list", mode) << key << state("L") << C{};
            QTest::addRow("mark %d in the transfers", mode) << key << state("Tlwt") << C{};
        }
        QTest::newRow("any other key") << WorkingKey::Other << state("Llw") << C{};
    }
    void keys()
    {
        QFETCH(WorkingKey, key);
        QFETCH(WorkingState, state);
        QFETCH(WorkingCommand, command);
        QCOMPARE(workingKey(key, state), command);
    }

    void doubleClicks()
    {
        QCOMPARE(workingDoubleClick(WorkingGrid::Lists, state("Llw")), (C{C::Edit}));
        QCOMPARE(workingDoubleClick(WorkingGrid::Lists, state("L")), C{});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(workingDoubleClick(WorkingGrid::Transfers, state("Tlwt")), (C{C::EditPer, 0}));
        QCOMPARE(workingDoubleClick(WorkingGrid::Transfers, state("Tlw")), C{});
        QCOMPARE(workingDoubleClick(WorkingGrid::Transfers, state("Tlt")), C{});
    }

    void menus()
    {
        QCOMPARE(menuText(listsMenu(state("L"))),
                 QStringLiteral("1 Добавить список|2 Удалить список -|3 Редактировать список -|4 Категория перевода "
                                "-|5 Письменное сообщение -"));
        QCOMPARE(menuText(listsMenu(state("Llw"))),
                 QStringLiteral("1 Добавить список|2 Удалить список|3 Редактировать список|4 Категория "
                                "перевода|5 Письменное сообщение"));
        // at() counts from 0 and the bars from 1, so at(3) is bar 4, the category.
        QCOMPARE(listsMenu(state("Llw")).at(3).command, (C{C::EditPer, 3}));
        QCOMPARE(listsMenu(state("Llw")).at(4).command, (C{C::EditPer, 1}));
        QCOMPARE(menuText(transfersMenu(state("Tlw"))),
                 QStringLiteral("1 Добавить перевод|2 Скопировать перевод -|3 Удалить перевод -|4 Редактировать "
                                "перевод -"));
        QCOMPARE(menuText(transfersMenu(state("Tlwt"))),
                 QStringLiteral("1 Добавить перевод|2 Скопировать перевод|3 Удалить перевод|4 Редактировать перевод"));
        QCOMPARE(transfersMenu(state("Tlwt")).at(1).command, (C{C::EditPer, 2}));
        // Adding is unavailable here too: the list is current yet no longer working.
        QCOMPARE(menuText(transfersMenu(state("Tlt"))),
                 QStringLiteral("1 Добавить перевод -|2 Скопировать перевод -|3 Удалить перевод -|4 Редактировать "
                                "перевод -"));
    }
};

QTEST_GUILESS_MAIN(TestWorkingControls)
#include "tst_working_controls.moc"
