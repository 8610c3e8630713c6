// The confirmed transfers window's tables: the toolbar flags, the keys, the double click and both
// shortcut menus, by what the window's cursors show.

#include "transfers/confirmed/confirmed_controls.h"

#include <QTest>

using namespace remit;

// QTest keeps the columns of a data table as QVariant, so each type used in addColumn and QFETCH
// is declared here, at global scope as the macro requires.
Q_DECLARE_METATYPE(remit::ConfirmedState)
Q_DECLARE_METATYPE(remit::ConfirmedFlags)
Q_DECLARE_METATYPE(remit::ListKey)
Q_DECLARE_METATYPE(remit::ListCommand)

namespace {

// "L" lists grid or "T" transfers grid, then l a current list, t a current transfer.
ConfirmedState state(const char *text)
{
    // The search is case-sensitive, so the capital that names the grid does not count as a current
    // row: "Tl" is the transfers grid with a list but no transfer, "Tlt" has both.
    const QString s = QString::fromLatin1(text);
    ConfirmedState c;
    c.grid = s.startsWith(u'T') ? ListGrid::Transfers : ListGrid::Lists;
    c.hasList = s.contains(u'l');
    c.hasTransfer = s.contains(u't');
    return c;
}

using C = ListCommand;

// An empty menu gives an empty string. The text leaves out the command of a bar, which has to be
// checked separately.
QString menuText(const QList<ListMenuBar> &bars)
{
    QStringList parts;
    for (const ListMenuBar &b : bars)
        parts << QStringLiteral("%1 %2").arg(b.bar).arg(b.prompt);
    return parts.join(u'|');
}

} // namespace

// The functions under test take a plain state and return flags, a command or menu bars, so no
// window or table is opened here. Each _data slot supplies the rows for the slot of the same name,
// which runs once per row and fetches the columns by their names.
class TestConfirmedControls : public QObject {
    Q_OBJECT

private slots:
    void toolbarFlags_data()
    {
        QTest::addColumn<ConfirmedState>("state");
        QTest::addColumn<ConfirmedFlags>("flags");
        QTest::newRow("no list") << state("L") << ConfirmedFlags{false, false};
        QTest::newRow("a list") << state("Llt") << ConfirmedFlags{true, true};
        // A current list is not enough once the transfers grid is the active one: the first flag
        // then follows the current transfer, and the second stays off even when there is one, as
        // the next row shows.
        QTest::newRow("transfers, none current") << state("Tl") << ConfirmedFlags{false, false};
        QTest::newRow("transfers, one current") << state("Tlt") << ConfirmedFlags{true, false};
    }
    void toolbarFlags()
    {
        QFETCH(ConfirmedState, state);
        QFETCH(ConfirmedFlags, flags);
        QCOMPARE(confirmedFlags(state), flags);
    }

    void keys_data()
    {
        QTest::addColumn<ListKey>("key");
        QTest::addColumn<ConfirmedState>("state");
        QTest::addColumn<ListCommand>("command");
        QTest::newRow("grid switch in the lists") << ListKey::GridSwitch << state("L") << C{C::FocusTransfers};
        QTest::newRow("Enter in the transfers") << ListKey::Enter << state("Tlt") << C{C::FocusLists};
        // Insert is answered with Taken in both grids, a different result from the None that an
        // unknown key gives.
        QTest::newRow("Insert in the lists") << ListKey::Insert << state("Llt") << C{C::Taken};
        QTest::newRow("Insert in the transfers") << ListKey::Insert << state("Tlt") << C{C::Taken};
        QTest::newRow("Delete on a list") << ListKey::Delete << state("Llt") << C{C::Delete};
        // Delete becomes a command only in the lists grid with a current list; in the other cases
        // here it is Taken, not None.
        QTest::newRow("Delete without a list") << ListKey::Delete << state("L") << C{C::Taken};
        QTest::newRow("Delete on a transfer") << ListKey::Delete << state("Tlt") << C{C::Taken};
        QTest::newRow("F4 on a list") << ListKey::F4 << state("Llt") << C{C::Edit};
        // The same key leads to a different command in each grid, and without a current transfer
        // it gives None even though a list is current.
        QTest::newRow("F4 on a transfer") << ListKey::F4 << state("Tlt") << C{C::EditPer, 0};
        QTest::newRow("F4 without a transfer") << ListKey::F4 << state("Tl") << C{C::None};
        // Both marking keys give Mark and differ only in its argument, 1 for Space and 8 for
        // marking to the end.
        QTest::newRow("Space on a list") << ListKey::Space << state("Ll") << C{C::Mark, 1};
        QTest::newRow("mark to the end") << ListKey::MarkToEnd << state("Ll") << C{C::Mark, 8};
        QTest::newRow("Space in the transfers") << ListKey::Space << state("Tlt") << C{C::None};
        QTest::newRow("Space without a list") << ListKey::Space << state("L") << C{C::None};
        QTest::newRow("another key") << ListKey::Other << state("Llt") << C{C::None};
    }
    void keys()
    {
        QFETCH(ListKey, key);
        QFETCH(ConfirmedState, state);
        QFETCH(ListCommand, command);
        QCOMPARE(confirmedKey(key, state), command);
    }

    void doubleClicks()
    {
        // The grid that was clicked decides, not the grid in the state: here the state says
        // transfers, but a click in the lists still gives Edit.
        QCOMPARE(confirmedDoubleClick(ListGrid::Lists, state("Tlt")), (C{C::Edit}));
        QCOMPARE(confirmedDoubleClick(ListGrid::Lists, state("L")), C{});
        QCOMPARE(confirmedDoubleClick(ListGrid::Transfers, state("Llt")), (C{C::EditPer, 0}));
        // A current list does not help a click in the transfers grid when no transfer is current.
        QCOMPARE(confirmedDoubleClick(ListGrid::Transfers, state("Ll")), C{});
    }

    // The bars are left out when there is nothing to act on.
    void menus()
    {
        QCOMPARE(menuText(confirmedListsMenu(state("Ll"))),
                 QStringLiteral("1 Просмотреть список|2 Аннулировать список"));
        QCOMPARE(menuText(confirmedListsMenu(state("L"))), QString());
        // The transfers menu depends on the current transfer and is filled even while the state
        // names the lists grid.
        QCOMPARE(menuText(confirmedTransfersMenu(state("Llt"))),
                 QStringLiteral("1 Просмотреть перевод|2 Скопировать перевод"));
        // The copying bar uses the same EditPer command as F4 and the double click, with 2 as its
        // argument where those pass 0.
        QCOMPARE(confirmedTransfersMenu(state("Llt")).at(1).command, (C{C::EditPer, 2}));
        QCOMPARE(menuText(confirmedTransfersMenu(state("Tl"))), QString());
    }
};

QTEST_MAIN(TestConfirmedControls)
#include "tst_confirmed_controls.moc"
