/*
 * Issues the receipt for the batch held in the cursors s21 (transfers) and s25 (their amounts).
 * inf_s001 condenses s25 into List_v25, composeReceipt groups those rows by transfer and turns
 * them into text, ins_v26 stores the packed text in the journal v26, and showReceipt passes it to
 * xview through a work file. kvit runs these steps in that order. composeReceipt closes List_v25
 * itself, while a direct caller of inf_s001 is left with the cursor open.
 */
#include "transfers/receipt/kvit.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/archive/gzip_pack.h"
#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/lists/list_numbering.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/receipt/receipt_text.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

namespace remit {

namespace {

const QString kListV25 = QStringLiteral("List_v25");
const QString kToPr = QStringLiteral("ToPr");
constexpr int ReceiptKind = 3;

// Closes a cursor of the operation at the end of a scope.
struct CursorCloser {
    DataSession &session;
    QString alias;
    ~CursorCloser() { session.close(alias); }
};

// The names of the fee kinds by code: a live kind's, else any kind's of that code.
QHash<int, QString> feeKindNames(TransferEnv &env)
{
    LookupTable kinds(env.access(), TransferTable::FeeKinds);
    const int code = kinds.field(QStringLiteral("v13__02")), name = kinds.field(QStringLiteral("v13__03")),
              live = kinds.field(QStringLiteral("v13__99"));
    // In both maps the first row of a code wins. If code 5 has a row "A" that is not live and then
    // a live row "B", any holds "A", live_ holds "B", and the merge below gives "B".
    QHash<int, QString> live_, any;
    RecordSource &v13 = kinds.source();
    for (qint64 r = 1; r <= v13.recordCount(); ++r) {
        // Deleted rows are skipped only while the area hides them; otherwise they can supply a
        // name too.
        if (kinds.area().deletedHidden() && v13.isDeleted(r))
            continue;
        const Record k = v13.read(r);
        const int c = wholeCode(k.at(code).number());
        if (k.at(live).number() == 0 && !live_.contains(c))
            live_.insert(c, k.at(name).text().trimmed());
        if (!any.contains(c))
            any.insert(c, k.at(name).text().trimmed());
    }
    // insert replaces an existing entry, which is what puts the live name ahead of the other.
    for (auto it = live_.cbegin(); it != live_.cend(); ++it)
        any.insert(it.key(), it.value());
    return any;
}

// A file name in the work folder that is not there yet: eight characters and ".$$$".
QString freeWorkFile(TransferEnv &env)
{
    const QString folder = env.paths.temp();
    for (;;) {
        // The upper bound is exclusive, and numbers from 10000000 to 99999998 always have eight
        // digits. The name is only tested here; showReceipt creates the file.
        const QString name = QString::number(QRandomGenerator::global()->bounded(10000000, 99999999));
        const QString path = folder + u'/' + name + QStringLiteral(".$$$");
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString codedName(LookupRows &lookups, const QString &cursor, double code)
{
    // A code the cursor does not hold gives an empty name.
    const Record *row = lookups.find(cursor, code);
    return row ? row->at(lookups.field(cursor, QStringLiteral("name"))).text().trimmed() : QString();
}

} // namespace

QString find_s001(LookupRows &lookups, double code)
{
    return codedName(lookups, QStringLiteral("ListKateg"), code);
}

QString find_s002(LookupRows &lookups, double code)
{
    return codedName(lookups, QStringLiteral("ListNapr"), code);
}

QString find_s001(TransferEnv &env, double code)
{
    LookupRows lookups(env.session);
    return find_s001(lookups, code);
}

QString find_s002(TransferEnv &env, double code)
{
    LookupRows lookups(env.session);
    return find_s002(lookups, code);
}

// Fills List_v25 with the rows of s25 that have class 0 and belong to an undeleted transfer of
// s21. Both cursors must be open. The selected area is guarded, but List_v25 stays open for the
// caller to read and close.
void inf_s001(TransferEnv &env)
{
    SelectGuard keepSelection(env.session);
    const QHash<int, QString> names = feeKindNames(env);
    RecordSource &s21 = env.session.area(QStringLiteral("s21")).source();
    RecordSource &s25 = env.session.area(QStringLiteral("s25")).source();
    const int transferKey = s21.schema().indexOf(V21::Key);
    // Keys are held as whole numbers, so the look-up below does not depend on comparing doubles.
    QSet<qint64> transfers;
    for (qint64 r = 1; r <= s21.recordCount(); ++r) {
        if (!s21.isDeleted(r))
            transfers.insert(wholeNumber(s21.value(r, transferKey).number()));
    }
    WorkArea &out = env.session.createCursor(kListV25, SchemaCatalog::schema(kListV25), false);
    const Schema &in = s25.schema();
    const int key = in.indexOf(V25::Transfer), code = in.indexOf(V25::Code), cls = in.indexOf(V25::Class),
              amount = in.indexOf(V25::Amount), before = in.indexOf(V25::BeforeRounding),
              percent = in.indexOf(V25::Percent);
    for (qint64 r = 1; r <= s25.recordCount(); ++r) {
        if (s25.isDeleted(r))
            continue;
        const Record row = s25.read(r);
        const int c = wholeCode(row.at(code).number());
        if (row.at(cls).number() != 0 || !transfers.contains(wholeNumber(row.at(key).number())))
            continue;
        QString name;
        // The transfer amount itself needs no fee kind and gets an empty name. A row with another
        // code that feeKindNames does not know is left out of the receipt.
        if (c != AmountCode::Transfer) {
            const auto found = names.constFind(c);
            if (found == names.cend())
                continue;
            name = found->left(50);
        }
        // Amounts count in ten-thousandths: 12345600 units become 1234.56. The order of these
        // values is a contract with composeReceipt, which reads them back by index: 0 transfer, 1
        // code, 2 name, 3 amount, 5 percent. A null percent becomes 0.
        out.source().append(Record{row.at(key), Value(c), Value(name),
                                   Value(double(unitsOf(row.at(amount))) / 10000.0, 2),
                                   Value(double(unitsOf(row.at(before))) / 10000.0, 2),
                                   Value(row.at(percent).isNull() ? 0.0 : row.at(percent).number(), 6)});
    }
}

double ins_v26(TransferEnv &env, const QByteArray &text)
{
    return ins_v26(env, text, env.oapp.User_ID, env.now());
}

// Appends the packed text to v26 as a receipt and returns the key of the new record. User and time
// are parameters so that kvit can store the same ones the text was composed with.
double ins_v26(TransferEnv &env, const QByteArray &text, int userId, const QDateTime &at)
{
    LookupTable journal(env.access(), TransferTable::Journal);
    RecordSource &v26 = journal.source();
    const Schema &s = v26.schema();
    Record row;
    // The row needs a value for each field in schema order before single fields can be set by
    // index; those not set below stay null or empty.
    for (const Field &f : s)
        row << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
    row[journal.field(QStringLiteral("v26__02"))] = Value(at);
    row[journal.field(QStringLiteral("v26__03"))] = Value(userId);
    row[journal.field(QStringLiteral("v26__04"))] = Value(ReceiptKind);
    row[journal.field(QStringLiteral("v26__05"))] = Value::binary(packGzBytes(text, 9));
    // Receipts always append: a free row of v26 belongs to the exchange files.
    const qint64 recno = v26.append(row);
    // The key v26__01 is not set above, so it is known only after the append and is read back from
    // the stored record.
    return v26.value(recno, journal.field(QStringLiteral("v26__01"))).number();
}

// Shows a text file in a preview that allows printing. The whole file becomes one memo in the
// single row of the cursor ToPr, which the layout rep06w prints.
void xview(TransferEnv &env, ReportOutput &reports, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        env.errMessage(QStringLiteral("Файл %1 не найден!").arg(file));
        return;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    const Configuration config = Configuration::load(env.paths.programDir());
    PrivateFrame frame(env.vars);
    frame.set(QStringLiteral("mnameoffice"), Value(config.Office.NamePost));
    if (!config.Options.PrinterName.trimmed().isEmpty())
        reports.setCurrentPrinter(config.Options.PrinterName.trimmed());

    // Declared before the closer of ToPr, so on leaving the cursor is closed first and the guard
    // ends after it.
    SelectGuard keepSelection(env.session);
    WorkArea &toPr = env.session.createCursor(kToPr, SchemaCatalog::schema(kToPr), false);
    const CursorCloser release{env.session, kToPr};
    // The text as the file holds it, read in the code page it was written in.
    toPr.append(Record{Value::memo(CodePage::forNumber(1251).decode(bytes))});
    toPr.goTop();
    ReportJob job{QStringLiteral("rep06w"), env.evalContext()};
    PreviewOptions options;
    options.allowPrint = true;
    try {
        reports.preview(job, options);
    } catch (const XbaseError &e) {
        // Only a missing or unreadable layout is reported here; other errors are passed on, with
        // the cursor still closed on the way.
        if (e.number() != XbaseError::FileNotFound && e.number() != kInvalidLayoutError)
            throw;
        env.errMessage(e.message());
    }
}

Receipt composeReceipt(TransferEnv &env, int mode, const ReceiptIssue &issue)
{
    // Must come first: the grouping below reads List_v25. The closer on the next line then removes
    // the cursor however the function ends.
    inf_s001(env);
    const CursorCloser releaseRows{env.session, kListV25};
    Receipt receipt;
    if (issue.number) {
        receipt.number = *issue.number;
    } else {
        ListNumbering numbers(env);
        receipt.number = numbers.nextReceipt();
    }

    const Configuration config = Configuration::load(env.paths.programDir());
    ReceiptHeading heading;
    heading.taxpayer = config.Office.Unn.trimmed();
    heading.office = config.Office.Name.trimmed();
    heading.postOffice = config.Office.NamePost.trimmed();
    heading.desk = config.Office.Kassa.trimmed();
    heading.userCode = issue.userCode;
    heading.userName = issue.userName.trimmed();
    heading.number = wholeNumber(receipt.number);
    heading.at = issue.at;
    heading.annulment = mode != 0;

    // The rows of each transfer, in the order List_v25 holds them.
    RecordSource &rows = env.session.area(kListV25).source();
    // Grouping once by transfer key lets the loop over s21 fetch its rows directly instead of
    // scanning List_v25 for each transfer.
    QHash<qint64, std::vector<ReceiptRow>> byTransfer;
    for (qint64 r = 1; r <= rows.recordCount(); ++r) {
        const Record row = rows.read(r);
        byTransfer[wholeNumber(row.at(0).number())].push_back(ReceiptRow{
            wholeCode(row.at(1).number()), row.at(2).text().trimmed(), unitsOf(row.at(3)), row.at(5).number()});
    }
    RecordSource &s21 = env.session.area(QStringLiteral("s21")).source();
    const Schema &s = s21.schema();
    const int key = s.indexOf(V21::Key), number = s.indexOf(V21::Number), direction = s.indexOf(V21::Direction),
              category = s.indexOf(V21::Category), digit = s.indexOf(V21::State);
    LookupRows lookups(env.session);
    // A batch has few categories and directions: each name is looked up once.
    QHash<int, QString> categories, directions;
    // Names are kept under the whole code. An empty name is kept as well, so an unknown code is
    // also looked up just once. The type of find selects the overloads of find_s001 and find_s002
    // that take LookupRows, which share one set of look-ups.
    const auto named = [&](QHash<int, QString> &names, double code, QString (*find)(LookupRows &, double)) {
        const int c = wholeCode(code);
        auto it = names.find(c);
        if (it == names.end())
            it = names.insert(c, find(lookups, code));
        return *it;
    };
    std::vector<ReceiptTransfer> transfers;
    transfers.reserve(size_t(s21.recordCount()));
    for (qint64 r = 1; r <= s21.recordCount(); ++r) {
        if (s21.isDeleted(r))
            continue;
        const Record row = s21.read(r);
        ReceiptTransfer t;
        t.digit = wholeCode(row.at(digit).number());
        t.number = wholeNumber(row.at(number).number());
        t.category = named(categories, row.at(category).number(), &find_s001);
        t.direction = named(directions, row.at(direction).number(), &find_s002);
        // take moves the rows out of the hash, which relies on keys being unique in s21: a second
        // transfer with the same key would get no rows. A transfer without rows gets an empty
        // vector.
        t.rows = byTransfer.take(wholeNumber(row.at(key).number()));
        transfers.push_back(std::move(t));
    }
    receipt.text = receiptText(heading, transfers);
    return receipt;
}

void showReceipt(TransferEnv &env, ReportOutput &reports, const Receipt &receipt)
{
    // The text goes through a file because xview takes a file name. If the file cannot be created,
    // xview reports it as not found.
    const QString file = freeWorkFile(env);
    QFile::remove(file);
    {
        // The inner block closes the file, and so flushes it, before xview opens it for reading.
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(CodePage::forNumber(1251).encode(receipt.text));
    }
    xview(env, reports, file);
    // The file can go once xview returns, as its contents were read into memory before the
    // preview.
    QFile::remove(file);
}

std::optional<Receipt> kvit(TransferEnv &env, ReportOutput &reports, int mode)
{
    // In this mode nothing is issued: the return comes before a receipt number is drawn or a
    // journal record written.
    if (env.oapp.ClientMode == 1)
        return std::nullopt;
    // The time is taken once, so the receipt text and its journal record carry the same moment.
    ReceiptIssue issue{env.oapp.User_ID, env.oapp.User_Kod, env.oapp.User_Name, env.now(), std::nullopt};
    Receipt receipt = composeReceipt(env, mode, issue);
    // Stored before it is shown, so the journal already has the receipt if the preview fails. The
    // text is encoded in code page 1251, the same one showReceipt writes and xview decodes.
    receipt.key = ins_v26(env, CodePage::forNumber(1251).encode(receipt.text), issue.userId, issue.at);
    showReceipt(env, reports, receipt);
    return receipt;
}

} // namespace remit
