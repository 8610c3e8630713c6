#pragma once

// The confirmed transfers window over the transfer fixture's tables: confirmed and annulled lists
// of a batch with their transfers, amount rows and journal rows, the window's model, its commands,
// and dialogs that are the dialogs' own models, typed into as the operator types.

#include "../window/window_fixture.h"

#include "transfers/confirmed/confirmed_commands.h"
#include "transfers/confirmed/confirmed_dialogs.h"
#include "transfers/confirmed/confirmed_window.h"
#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/dialogs/transfer_dialog.h"

#include <QTest>

namespace remit::test {

// The window's dialogs: the period as the test sets it, the list header and the transfer dialog
// as their models, the transfer dialog taking one step of the script each time it opens.
class ConfirmedTypedDialogs final : public ConfirmedDialogs {
public:
    explicit ConfirmedTypedDialogs(TransferEnv &env) : m_env(env) {}

    bool periodOk = true;
    QList<DialogStep> steps;
    QStringList opened;   // "PERIOD", "LIST" and the transfer dialog's modes, in order
    QStringList refusals; // the messages of refused OKs
    // What the last dialog offered: the controls enabled.
    QStringList enabled;

    bool period() override
    {
        opened << QStringLiteral("PERIOD");
        return periodOk;
    }
    void viewList() override
    {
        opened << QStringLiteral("LIST");
        ListHeaderDialogModel dialog(m_env, QStringLiteral("EDIT"));
        noteEnabled(dialog);
    }
    bool editTransfer(const QString &mode) override
    {
        opened << mode;
        TransferDialogModel dialog(m_env, mode);
        noteEnabled(dialog);
        if (steps.isEmpty())
            return false;
        const DialogStep step = steps.takeFirst();
        if (!step.ok)
            return false;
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

private:
    void noteEnabled(DialogModel &dialog)
    {
        enabled.clear();
        for (const DialogControl &c : dialog.controls()) {
            if (dialog.isEnabled(c.name))
                enabled << c.name;
        }
    }
    TransferEnv &m_env;
};

class ConfirmedFixture : public WindowFixture {
public:
    ConfirmedFixture()
        : confirmedDialogs(env), confirmedWindow(env), confirmedCommands(confirmedWindow, confirmedDialogs, reports)
    {
        addCoded(*this, 54, 2, "Аннулирован");
        addCoded(*this, 55, 2, "Аннулирован");
        IniFile config(path("CONFIG.INI"));
        const std::pair<const char *, const char *> office[] = {{"Kassa", "02"},
                                                                {"Name", "Минское отделение связи"},
                                                                {"NamePost", "РУП \"Белпочта\""},
                                                                {"Unn", "191000107"}};
        for (const auto &[key, value] : office)
            config.setValue(QStringLiteral("Office"), QString::fromUtf8(key), QString::fromUtf8(value));
        config.save();
        QFile::copy(qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install/REPORTS/rep06w.json"),
                    path(QStringLiteral("REPORTS/rep06w.json")));
        oapp.User_Kod = 5;
        oapp.User_Name = QStringLiteral("Петрова А.И.");
        env.windowCaption = ConfirmedWindow::Caption;
        setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 15));
    }

    void setPeriod(const QDate &from, const QDate &to)
    {
        vars.setPublic(QStringLiteral("mdatain"), Value(from));
        vars.setPublic(QStringLiteral("mdataout"), Value(to));
    }

    // A confirmed list of batch `batch`; its key.
    struct Confirmed {
        Confirmed(int number, int batch = 1) : number(number), batch(batch) {}
        int number, batch;
        QDate date = QDate(2024, 3, 14);
        int owner = 1, state = 1, stamp = 0, reservations = 0;
        int currency = 1, account = 1, feeCurrency = 1, feeAccount = 1;
        bool contract = false;
    };
    double confirmed(const Confirmed &l)
    {
        return add("v20",
                   {{"v20__02", Value(l.batch)},
                    {"v20__03", Value(l.date)},
                    {"v20__04", Value(l.number)},
                    {"v20__05", Value(l.owner)},
                    {"v20__06", Value(QDateTime(l.date, QTime(11, 0)))},
                    {"v20__09", Value(1)},
                    {"v20__10", Value(l.currency)},
                    {"v20__11", Value(l.account)},
                    {"v20__12", Value(l.feeCurrency)},
                    {"v20__13", Value(l.feeAccount)},
                    {"v20__14", Value("3")},
                    {"v20__15", Value(l.stamp)},
                    {"v20__16", Value(l.contract ? "1" : "0")},
                    {"v20__17", Value(l.reservations)},
                    {"v20__99", Value(l.state)}})
            .at(0)
            .number();
    }
    // A confirmed transfer of `list` with its amount rows in v25.
    double confirmedTransfer(double list, const TransferRow &t) { return addTransfer(*this, list, t, "v25"); }
    // A journal row (an exchange file) sent at `at`; its key.
    double journal(const QDateTime &at)
    {
        return add("v26", {{"v26__02", Value(at)}, {"v26__04", Value(1)}}).at(0).number();
    }

    // The window opened as its menu row opens it.
    void openConfirmed()
    {
        QVERIFY(confirmedWindow.Load(confirmedDialogs));
        confirmedWindow.Open();
    }
    void showConfirmed(double key)
    {
        QVERIFY(confirmedWindow.goToList(key));
        confirmedWindow.GetPer();
    }

    // The lists the window shows, in its order: "number state-name" each.
    QStringList shownLists()
    {
        QStringList out;
        WorkArea &lists = confirmedWindow.lists();
        for (const qint64 r : lists.visibleRecnos())
            out << QStringLiteral("%1 %2")
                       .arg(lists.source().value(r, lists.fieldIndex(V20::Number)).number())
                       .arg(lists.source().value(r, lists.fieldIndex(V20::StateName)).text().trimmed());
        return out;
    }

    ConfirmedTypedDialogs confirmedDialogs;
    ConfirmedWindow confirmedWindow;
    ConfirmedCommands confirmedCommands;
};

} // namespace remit::test
