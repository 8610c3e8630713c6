#pragma once

// The working window over the transfer fixture's tables: its model, its commands and dialogs that
// are the dialogs' own models, typed into as the operator types, and a second window opened on the
// same tables to compare what the first shows with what a reload computes.

#include "../dialogs/dialog_fixture.h"
#include "../lists/list_fixture.h"

#include "transfers/dialogs/copy_list_dialog.h"
#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/dialogs/transfer_dialog.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/working_commands.h"
#include "transfers/window/working_dialogs.h"
#include "transfers/window/working_window.h"

#include <QTest>

#include <memory>

namespace remit::test {

// One dialog as the operator fills it: what is typed into which control, then OK, or Cancel.
struct DialogStep {
    QStringList typings; // "CONTROL=TEXT"
    bool ok = true;
};

// The window's dialogs as their models, taking one step of the script each time one opens; with no
// step left a dialog is cancelled.
class TypedDialogs final : public WorkingDialogs {
public:
    explicit TypedDialogs(TransferEnv &env) : m_env(env) {}

    QList<DialogStep> steps;
    QStringList opened;         // the modes, in order
    QList<double> amountOnOpen; // pr05 as each transfer dialog opened
    QStringList refusals;       // the messages of refused OKs

    bool editList(const QString &mode) override
    {
        opened << mode;
        if (steps.isEmpty() || !steps.first().ok)
            return take(), false;
        ListHeaderDialogModel dialog(m_env, mode);
        return run(dialog);
    }
    bool editTransfer(const QString &mode) override
    {
        opened << mode;
        amountOnOpen << m_env.vars.value(QStringLiteral("pr05")).number();
        if (steps.isEmpty() || !steps.first().ok)
            return take(), false;
        TransferDialogModel dialog(m_env, mode);
        return run(dialog);
    }
    double copyList() override
    {
        opened << QStringLiteral("COPYLIST");
        if (steps.isEmpty() || !steps.first().ok)
            return take(), 0;
        CopyListDialogModel dialog(m_env);
        return run(dialog) ? dialog.found() : 0;
    }

private:
    DialogStep take() { return steps.isEmpty() ? DialogStep{{}, false} : steps.takeFirst(); }
    bool run(DialogModel &dialog)
    {
        const DialogStep step = take();
        for (const QString &t : step.typings) {
            const qsizetype eq = t.indexOf(u'=');
            if (dialog.type(t.left(eq), t.mid(eq + 1)) != DialogModel::Typed::Done)
                qWarning("cannot type into %s", qPrintable(t.left(eq)));
        }
        const DialogVerdict verdict = dialog.ok();
        if (!verdict.accepted)
            refusals << verdict.message;
        return verdict.accepted;
    }
    TransferEnv &m_env;
};

class WindowFixture : public DialogFixture {
public:
    WindowFixture() : dialogs(env), window(env), reports(dir.path()), commands(window, dialogs, reports)
    {
        // What the window's opening and the list operations reach besides the dialogs' rows.
        create(QStringList{"v12", "v22", "v23", "v31"});
        auto journal = Table::create(file("v26"), SchemaCatalog::schema("v26"));
        journal->addTag("v26__01", "v26__01", expressionKeyBinder("v26__01", journal->schema(), "windows-1251"));
        journal.reset();
        addCounter(*this, "kontrolraz", "", "C", "9");
        addCounter(*this, "newspis", "0");
        addCounter(*this, "newperev", "0");
        addCounter(*this, "newkvit", "0");
        addCoded(*this, 54, 1, "Оплачен");
        addCoded(*this, 54, 4, "Удален");
        addCoded(*this, 55, 3, "Удален");
        IniFile config(path("CONFIG.INI"));
        config.setValue(QStringLiteral("Office"), QStringLiteral("Nomer_ob"), QStringLiteral("220030"));
        config.save();
        oapp.cr_Nomer_ob = QStringLiteral("220030");
        oapp.OrderNumberMin = 1;
        oapp.OrderNumberMax = 9999;
        QDir().mkpath(path("REPORTS"));
        QFile::copy(qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install/REPORTS/rep04w.json"),
                    path(QStringLiteral("REPORTS/rep04w.json")));
    }

    // The window opened as its menu row opens it.
    void open()
    {
        QVERIFY(window.Load());
        window.Open();
    }
    // The list `key` current, with its transfers.
    void show(double key)
    {
        QVERIFY(window.goToList(key));
        window.GetPer();
    }

    // A new transfer to a person in Minsk of `amount`, as typed into the transfer dialog.
    // An empty amount leaves the one the dialog opened with; `more` is typed after.
    static DialogStep person(const QString &amount, const QString &surname = QStringLiteral("ИВАНОВ"),
                             const QStringList &more = {})
    {
        QStringList typed = {"SelNapr=1", "SelKat=1", QStringLiteral("TxtFam=") + surname, "TxtName=ИВАН",
                             "SelInd=220030"};
        if (!amount.isEmpty())
            typed.prepend(QStringLiteral("TxtSum=") + amount);
        return {typed + more};
    }

    // What the window's cursors show of a list: its row's count and four sums, its transfers'
    // "number amount fee services VAT" and its totals rows.
    QString picture(WorkingWindow &w, double key)
    {
        QStringList parts;
        WorkArea &lists = w.lists();
        const int keyField = lists.fieldIndex(V20::Key);
        for (const qint64 r : lists.visibleRecnos()) {
            if (lists.source().value(r, keyField).number() != key)
                continue;
            QStringList row;
            for (const QString &f : {V20::Count, V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat})
                row << QString::number(lists.source().value(r, lists.fieldIndex(f)).number(), 'f', 2);
            parts << QStringLiteral("list ") + row.join(u' ');
        }
        if (w.listKey() == key) {
            WorkArea &t = w.transfers();
            for (const qint64 r : t.visibleRecnos()) {
                QStringList row{QString::number(t.source().value(r, t.fieldIndex(V21::Number)).number())};
                for (const QString &f : {V21::Amount, V21::Fee, V21::Services, V21::Vat})
                    row << QString::number(t.source().value(r, t.fieldIndex(f)).number(), 'f', 2);
                row << QString::number(t.source().value(r, t.fieldIndex(V21::State)).number());
                parts << row.join(u' ');
            }
            WorkArea &sum = w.env().session.area(QStringLiteral("ListSum1"));
            for (const qint64 r : sum.visibleRecnos()) {
                QStringList row;
                for (int i = 0; i < sum.schema().count(); ++i) {
                    const Value v = sum.source().value(r, i);
                    row << (v.isText() ? v.text().trimmed() : QString::number(v.number(), 'f', 2));
                }
                parts << QStringLiteral("sum ") + row.join(u' ');
            }
        }
        return parts.join(u'\n');
    }

    // The same list as a window opened afresh on the same tables shows it.
    QString reloaded(double key)
    {
        DataSession other(SessionSettings::window(), tableOpener(paths, keyBinderWith(&functions)));
        SetDSession(other);
        TransferEnv second{other, vars, &functions, oapp, prompter, clock, paths, env.windowCaption, nullptr};
        WorkingWindow fresh(second);
        if (!fresh.Load())
            return QStringLiteral("not opened");
        fresh.Open();
        if (!fresh.goToList(key))
            return QStringLiteral("not shown");
        fresh.GetPer();
        return picture(fresh, key);
    }

    // The rows of a table as python3-dbfread reads them.
    QJsonArray rows(const QString &table) { return readTable(*this, QStringLiteral("BASE/") + table + ".dbf"); }

    TypedDialogs dialogs;
    WorkingWindow window;
    RecordingOutput reports;
    WorkingCommands commands;
};

} // namespace remit::test
