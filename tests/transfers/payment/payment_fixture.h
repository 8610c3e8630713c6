#pragma once

// The scene of the payments: the working window's tables and cursors, a post office that talks to
// the stand-in server (started per test with its script), CONFIG.INI with the checking switch the
// payment dialog reads, and an organisation of kind 2 whose account every sender may pay from.

#include "../window/window_fixture.h"
#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"

#include "platform/os/ini_file.h"
#include "transfers/payment/payment_dialog.h"
#include "transfers/payment_orders.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <cmath>

namespace remit::test {

inline const QString kKindTwoAccount = QStringLiteral("BY20AKRB30120000000000099933");

class PaymentFixture : public WindowFixture {
public:
    PaymentFixture()
    {
        setCheckPayment(QStringLiteral("Y"));
        oapp.SPS_Check_Payment = true;
        // 3: a bank's own organisation, kind 2; its account 5.
        add("v07",
            {{"v07__02", Value("100000001")},
             {"v07__03", Value("ОАО \"Аграрный кредитный банк\"")},
             {"v07__04", Value(2)},
             {"v07__05", Value(2)}});
        add("v08",
            {{"v08__02", Value(3)}, {"v08__03", Value(kKindTwoAccount)}, {"v08__04", Value(1)}, {"v08__05", Value(2)}});
        // 6: a closed account of the sender.
        add("v08",
            {{"v08__02", Value(1)},
             {"v08__03", Value("BY98PRBK30120000000000077777")},
             {"v08__04", Value(1)},
             {"v08__05", Value(1)},
             {"v08__99", Value(1)}});
        // What the confirmation reads besides: the reservation rules (none: the whole total goes
        // under one code) and the receipt's layout.
        create("v30");
        QFile::copy(qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install/REPORTS/rep06w.json"),
                    path(QStringLiteral("REPORTS/rep06w.json")));
        reloadLookupCursors(env);
        fim = fimLinkOf(env);
        fim.settings = demoSettings(0);
        fim.timeouts = shortWaits();
    }

    void setCheckPayment(const QString &value)
    {
        IniFile config(path("CONFIG.INI"));
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("CheckPayment"), value);
        config.save();
    }

    // The stand-in answering as `script` says; the link goes to it.
    void serve(const QString &script)
    {
        stub = std::make_unique<StubProcess>();
        QVERIFY(stub->start(script));
        fim.settings.serverPort = QString::number(stub->port());
    }
    // The 401 frames the stand-in received, as "number|date|sum|account|bank|УНП".
    QStringList checks() const
    {
        QStringList out;
        if (!stub)
            return out;
        for (const StubFrame &f : stub->frames()) {
            const QStringList parts = f.text.split(QStringLiteral("|$|"));
            if (!f.text.startsWith(QStringLiteral("401")) || parts.size() < 2)
                continue;
            out << parts[1].split(u'|').mid(2).join(u'|');
        }
        return out;
    }
    QStringList framesOf(const QString &code) const
    {
        QStringList out;
        if (stub) {
            for (const StubFrame &f : stub->frames()) {
                if (f.text.startsWith(code))
                    out << f.text;
            }
        }
        return out;
    }

    // One currency, BYN, as the working window's first list of the sender presets it.
    static BatchPaymentInput byn(double total)
    {
        BatchPaymentInput in;
        in.currency1 = in.currency2 = QStringLiteral("BYN");
        in.total1 = total;
        in.sender = 1;
        in.orders[0].date = in.orders[1].date = QDate(2024, 3, 15);
        in.orders[0].bic = in.orders[1].bic = QStringLiteral("PRBKBY2X");
        in.orders[0].taxpayer = in.orders[1].taxpayer = QStringLiteral("190000018");
        return in;
    }
    static BatchPaymentInput twoCurrencies(double first, double second)
    {
        BatchPaymentInput in = byn(first);
        in.currency1 = QStringLiteral("BYN");
        in.currency2 = QStringLiteral("USD");
        in.total2 = second;
        return in;
    }

    // Types "CONTROL=TEXT" entries into the dialog in order; false at the first it does not take.
    static bool type(DialogModel &dialog, const QStringList &typings)
    {
        for (const QString &t : typings) {
            const qsizetype eq = t.indexOf(u'=');
            if (dialog.type(t.left(eq), t.mid(eq + 1)) != DialogModel::Typed::Done) {
                qWarning("cannot type into %s", qPrintable(t.left(eq)));
                return false;
            }
        }
        return true;
    }

    // A complete order N typed in: number, date, the sender's account 1, then the sum.
    static QStringList order(int n, const QString &number, const QString &sum, const QString &account = kIban1,
                             const QString &date = QStringLiteral("15.03.2024"))
    {
        const QString i = QString::number(n);
        return {"txtNum" + i + "=" + number, "TxtDate" + i + "=" + date, "SelSch" + i + "=" + account,
                "TxtSum" + i + "=" + sum};
    }

    // What a table holds, one text per row: the named fields joined by blanks (numbers with two
    // decimals when they have any, null as "null"), as python3-dbfread reads them.
    QStringList table(const QString &name, const QStringList &fields)
    {
        QStringList out;
        for (const QJsonValue &row : rows(name)) {
            QStringList values;
            for (const QString &field : fields) {
                const QJsonValue v = row.toObject().value(field.toUpper());
                bool decimal = false;
                const double money = v.isString() ? v.toString().toDouble(&decimal) : 0;
                if (v.isDouble() || (decimal && v.toString().contains(u'.'))) {
                    const double n = v.isDouble() ? v.toDouble() : money;
                    values << (n == std::floor(n) ? QString::number(qint64(n)) : QString::number(n, 'f', 2));
                } else if (v.isNull()) {
                    values << QStringLiteral("null");
                } else {
                    values << v.toVariant().toString().trimmed();
                }
            }
            out << values.join(u' ');
        }
        return out;
    }

    FimLink fim;
    std::unique_ptr<StubProcess> stub;
};

} // namespace remit::test
