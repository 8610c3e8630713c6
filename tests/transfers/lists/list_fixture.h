#pragma once

// The scene of the list life-cycle tests: the reference rows, the counters of v12, batches,
// payment orders and the journal, the coded lists of every list and transfer state, the office of
// CONFIG.INI, the report layouts of the installation, and a report output that records what it was
// asked to show.

#include "../reference_rows.h"

#include "core/app/csfw.h"
#include "platform/os/ini_file.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_output.h"
#include "platform/xbase/eval/vars.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace remit::test {

// Counts pages and renders with the real engine; records every preview.
class RecordingOutput : public ReportOutput {
public:
    explicit RecordingOutput(const QString &programDir, QString pdf = {}) : engine(programDir), pdf(std::move(pdf)) {}

    struct Preview {
        QString layout;
        QString text;       // ToPr's memo, for the receipt
        QString nameOffice; // mnameoffice
        int lastPage = 0;
        int rows = 0; // of the layout's cursor
    };

    int countPages(ReportJob &job) override { return engine.countPages(job); }
    void preview(ReportJob &job, const PreviewOptions &) override
    {
        Preview p;
        p.layout = job.layout;
        if (const Variable *name = job.context.vars->find(QStringLiteral("mnameoffice")))
            p.nameOffice = name->value.text();
        if (const Variable *last = job.context.vars->find(QStringLiteral("last_page")))
            p.lastPage = int(last->value.number());
        const QString cursor = engine.layout(job.layout).cursor;
        if (WorkArea *area = job.context.session->find(cursor)) {
            p.rows = int(area->recordCount());
            if (area->fieldIndex(QStringLiteral("v26__05")) >= 0)
                p.text = area->source().value(1, 0).text();
        }
        if (!pdf.isEmpty())
            engine.writePdf(job, pdf);
        previews << p;
    }
    void print(ReportJob &, const PrintRange &) override {}
    void setCurrentPrinter(const QString &name) override { printer = name; }

    ReportEngine engine;
    QString pdf;
    QList<Preview> previews;
    QString printer;
};

inline void addCounter(TransferFixture &f, const QString &name, const QString &value, const QString &type = "N",
                       const QString &picture = "9999999999")
{
    f.add("v12",
          {{"v12__02", Value(name)}, {"v12__04", Value(value)}, {"v12__06", Value(type)}, {"v12__09", Value(picture)}});
}

// The reference rows and everything the list operations reach; the working window's cursors built.
inline void seedLists(TransferFixture &f, const QString &printer = {})
{
    seedReference(f);
    addTariff(f);
    f.create(QStringList{"v12", "v22", "v23", "v31"});
    {
        auto t = Table::create(f.file("v26"), SchemaCatalog::schema("v26"));
        t->addTag("v26__01", "v26__01", expressionKeyBinder("v26__01", t->schema(), "windows-1251"));
    }
    addCounter(f, "kontrolraz", "3", "C", "9");
    addCounter(f, "newspis", "0");
    addCounter(f, "newperev", "0");
    addCounter(f, "newkvit", "41");
    addCoded(f, 54, 1, "Оплачен");
    addCoded(f, 54, 2, "Аннулирован");
    addCoded(f, 54, 4, "Удален");
    addCoded(f, 55, 2, "Аннулирован");
    addCoded(f, 55, 3, "Удален");
    f.add("v22", {{"v22__02", Value(f.clock.today())}, {"v22__05", Value(1)}, {"v22__99", Value(0)}});

    IniFile config(f.path("CONFIG.INI"));
    const std::pair<const char *, const char *> office[] = {{"Nomer_ob", "220030"},
                                                            {"Kassa", "02"},
                                                            {"Name", "Минское отделение связи"},
                                                            {"NamePost", "РУП \"Белпочта\""},
                                                            {"Unn", "191000107"}};
    for (const auto &[key, value] : office)
        config.setValue(QStringLiteral("Office"), QString::fromUtf8(key), QString::fromUtf8(value));
    config.setValue(QStringLiteral("Options"), QStringLiteral("PrinterName"), printer);
    config.save();
    // The layouts the installation ships.
    QDir().mkpath(f.path("REPORTS"));
    const QString source = qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install/REPORTS/");
    for (const char *layout : {"rep04w.json", "rep06w.json"})
        QFile::copy(source + QString::fromLatin1(layout),
                    f.path(QStringLiteral("REPORTS/")) + QString::fromLatin1(layout));

    f.oapp.User_ID = 1;
    f.oapp.User_Kod = 5;
    f.oapp.User_Name = QStringLiteral("Петрова А.И.");
    f.oapp.cr_Nomer_ob = QStringLiteral("220030");
    f.oapp.OrderNumberMin = 1;
    f.oapp.OrderNumberMax = 9999;
    f.vars.setPublic(QStringLiteral("mkontrlraz"), Value(QStringLiteral("3")));
    openWorkingCursors(f.env);
}

// The working window's lists, the given ones marked.
inline WorkArea &showAndMark(TransferFixture &f, const QList<double> &marked)
{
    GetListSpis(f.env);
    WorkArea &lists = f.session.area(QStringLiteral("ListSpis"));
    for (qint64 r = 1; r <= lists.recordCount(); ++r) {
        if (marked.contains(lists.source().value(r, lists.fieldIndex(V20::Key)).number()))
            lists.source().setValue(r, lists.fieldIndex(V20::Marked), Value(1));
    }
    lists.goTop();
    return lists;
}

// The confirmed window's lists: the rows of v20 that `shows` takes (every one when none is given),
// each with its state's name.
inline WorkArea &showConfirmedLists(TransferFixture &f,
                                    const std::function<bool(const Table &v20, qint64 recno)> &shows = {})
{
    WorkArea &lists =
        f.session.createCursor(QStringLiteral("ListSpis"), SchemaCatalog::schema(QStringLiteral("ListSpis")));
    const auto v20 = f.openShared("v20");
    for (qint64 r = 1; r <= v20->recordCount(); ++r) {
        if (shows && !shows(*v20, r))
            continue;
        const Record row = v20->read(r);
        Record shown;
        for (const Field &field : lists.schema()) {
            const int i = v20->schema().indexOf(field.name);
            shown << (i >= 0 ? fitToField(field, row.at(i)) : blankOf(field));
        }
        shown[lists.fieldIndex(V20::StateName)] = Value(QStringLiteral("Оплачен"));
        lists.append(shown);
    }
    return lists;
}

// The rows of a table as python3-dbfread reads them, each an object by field name; unlike the
// transfer fixture's readBack it takes tables whose double fields dbfread would look for in a memo
// file (v25 and its likes have none).
inline QJsonArray readTable(TransferFixture &f, const QString &relative)
{
    const QString script = QStringLiteral(R"(
import dbfread, json, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1251', ignore_missing_memofile=True)
rows = []
for r in t:
    rows.append({k: (v if v is None or isinstance(v, (int, float, str)) else str(v))
                 for k, v in r.items() if k != '_NullFlags'})
print(json.dumps(rows))
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, f.path(relative)});
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        qWarning("dbfread failed: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The value of a parameter row of v12 as stored.
inline QString stored(TransferFixture &f, const QString &name)
{
    auto t = f.openShared("v12");
    for (qint64 r = 1; r <= t->recordCount(); ++r) {
        if (t->read(r).at(1).text().trimmed() == name)
            return t->read(r).at(3).text().trimmed();
    }
    return QStringLiteral("<none>");
}

inline void setStored(TransferFixture &f, const QString &name, const QString &value)
{
    auto t = f.openShared("v12");
    for (qint64 r = 1; r <= t->recordCount(); ++r) {
        if (t->read(r).at(1).text().trimmed() == name)
            t->setValue(r, 3, Value(value));
    }
}

} // namespace remit::test
