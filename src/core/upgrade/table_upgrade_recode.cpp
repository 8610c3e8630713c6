// v20 and v20_ get their two later columns; the incoming copies stored in the journal v26 by the
// older program, gzip streams of text in code page 866, are recoded to 1251.
//
// The recoding must happen once per copy, never twice, and must not be lost when the journal is
// busy at the moment v20__18 appears. So the run that adds v20__18 first writes the list of the
// copies to recode (their ids and a digest of their stored bytes) into the base directory, and
// every login that finds the list tries the recoding until it has the journal to itself. A copy is
// recoded only while its bytes are those on the list: a copy recoded already, or a row reused
// since for a newer copy, is left alone, so a recoding cut short can simply run again.

#include "core/upgrade/table_upgrade.h"

#include "core/archive/gzip_pack.h"
#include "core/upgrade/table_upgrade_support.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/xbase_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <optional>

namespace remit {

namespace {

using namespace upgrade;

const QString kName = QStringLiteral("v26__06");
const QString kCopy = QStringLiteral("v26__05");
const QString kKey = QStringLiteral("v26__01");

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool isIncoming(const Value &name)
{
    return !name.isNull() && name.text().trimmed().startsWith(u'I', Qt::CaseInsensitive);
}

// The recoded stream; nothing when the stored bytes are no gzip stream (they then stay as they are).
std::optional<QByteArray> recoded(const QByteArray &stored)
{
    const std::optional<QByteArray> text = unpackGzBytes(stored);
    if (!text)
        return std::nullopt;
    return packGzBytes(CodePage::forNumber(1251).encode(CodePage::forNumber(866).decode(*text)), 9);
}

QHash<qint64, QByteArray> readList(const QString &path)
{
    QHash<qint64, QByteArray> list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split('\t');
        bool ok = false;
        const qint64 id = parts.size() == 2 ? parts.at(0).toLongLong(&ok) : 0;
        if (ok)
            list.insert(id, parts.at(1));
    }
    return list;
}

} // namespace

namespace upgrade {

QString recodeListPath(const UpgradeContext &context)
{
    return context.basePathOf(QStringLiteral("v26_866.lst"));
}

bool recodeListPending(const UpgradeContext &context)
{
    return QFileInfo::exists(recodeListPath(context));
}

RecodeList writeRecodeList(const UpgradeContext &context)
{
    // A list written by an earlier run stands: it was taken before any copy could be recoded.
    if (recodeListPending(context))
        return RecodeList::Written;
    if (!QFileInfo::exists(context.basePathOf(QStringLiteral("v26.dbf"))))
        return RecodeList::NothingToRecode;
    std::unique_ptr<Table> v26 = openForUpgrade(context, QStringLiteral("v26"), false);
    if (!v26)
        return RecodeList::JournalUnavailable;
    const int key = v26->schema().indexOf(kKey), name = v26->schema().indexOf(kName),
              copy = v26->schema().indexOf(kCopy);
    if (key < 0 || name < 0 || copy < 0)
        return RecodeList::NothingToRecode;
    QByteArray lines;
    for (qint64 r = 1; r <= v26->recordCount(); ++r) {
        if (v26->isDeleted(r) || !isIncoming(v26->value(r, name)))
            continue;
        const Value stored = v26->value(r, copy);
        if (stored.type() != Value::Type::Binary || stored.bytes().isEmpty())
            continue;
        lines += QByteArray::number(qint64(v26->value(r, key).number())) + '\t' + digest(stored.bytes()) + '\n';
    }
    if (lines.isEmpty())
        return RecodeList::NothingToRecode;
    QSaveFile file(recodeListPath(context));
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size() || !file.commit())
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot write %1.").arg(recodeListPath(context)));
    return RecodeList::Written;
}

void upgradeLists(const UpgradeContext &context, const QString &name, bool withRecoding)
{
    const QString path = context.basePathOf(name + QStringLiteral(".dbf"));
    const auto missing = [](const Schema &s) {
        QList<Field> add;
        if (!isNumber(s, QStringLiteral("v20__17")))
            add << catalogField(QStringLiteral("v20"), QStringLiteral("v20__17"));
        if (!isText(s, QStringLiteral("v20__18")))
            add << catalogField(QStringLiteral("v20"), QStringLiteral("v20__18"));
        return add;
    };
    const auto layout = readLayout(path);
    if (layout && !missing(*layout).isEmpty()) {
        std::unique_ptr<Table> lists = openForUpgrade(context, name);
        if (lists) {
            QList<Field> add = missing(lists->schema());
            const bool adds18 =
                std::any_of(add.begin(), add.end(), [](const Field &f) { return f.name == u"v20__18"; });
            // Without the list of copies to recode, v20__18 waits for a login that can read the journal.
            if (adds18 && withRecoding && writeRecodeList(context) == RecodeList::JournalUnavailable)
                add.removeIf([](const Field &f) { return f.name == u"v20__18"; });
            NewLayout next = sameLayout(lists->schema());
            appendMissing(next, add);
            if (next.schema != lists->schema())
                lists->restructure(next.schema, next.sources);
        }
    }
    if (!withRecoding || !recodeListPending(context))
        return;
    const auto now = readLayout(path);
    if (now && isText(*now, QStringLiteral("v20__18")))
        upd_cp_v26(context);
}

} // namespace upgrade

void upd_cp_v26(const UpgradeContext &context)
{
    const QString listPath = upgrade::recodeListPath(context);
    if (!QFileInfo::exists(listPath))
        return;
    std::unique_ptr<Table> v26 = openForUpgrade(context, QStringLiteral("v26"));
    if (!v26)
        return;
    const QHash<qint64, QByteArray> list = readList(listPath);
    const int key = v26->schema().indexOf(kKey), copy = v26->schema().indexOf(kCopy);
    if (key >= 0 && copy >= 0) {
        Notice shown(context, QStringLiteral("Обновление журнала приема сообщений ЛАВИТ"));
        for (qint64 r = 1; r <= v26->recordCount(); ++r) {
            if (v26->isDeleted(r))
                continue;
            const auto listed = list.constFind(qint64(v26->value(r, key).number()));
            if (listed == list.cend())
                continue;
            const Value stored = v26->value(r, copy);
            if (stored.type() != Value::Type::Binary || digest(stored.bytes()) != *listed)
                continue;
            if (const std::optional<QByteArray> fresh = recoded(stored.bytes()))
                v26->setValue(r, copy, Value::binary(*fresh));
        }
    }
    QFile::remove(listPath);
}

} // namespace remit
