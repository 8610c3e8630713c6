/*
 * Holds what the archive object needs around its entry list: choosing the archive's file name,
 * packing single files with the configured mode, forming stored names, keeping the last error text
 * and finding entries. The constructor only settles names and modes; ElementInfo opens the archive
 * when it is first needed, and the destructor closes it.
 */
#include "core/archive/zipper.h"

#include "core/app/prompter.h"
#include "core/archive/gzip_pack.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace remit {

Zipper::Zipper(const QString &archive, const QString &packMode, Prompter *prompter)
    : cPackMethod(packMode.isEmpty() ? QStringLiteral("wb9") : packMode), m_prompter(prompter)
{
    if (archive.isEmpty()) {
        const quint32 tag = QRandomGenerator::global()->generate();
        // The tag is padded to 8 hex digits, so 0x1a2b gives "_00001a2b.zip" in the current
        // folder.
        cArcFileName = QDir::current().filePath(QStringLiteral("_%1.zip").arg(tag, 8, 16, QLatin1Char('0')));
    } else {
        cArcFileName = withZipExtension(archive);
    }
}

Zipper::~Zipper()
{
    CloseZip();
}

bool Zipper::CloseZip()
{
    if (m_file.isOpen())
        m_file.close();
    return true;
}

QString Zipper::withZipExtension(const QString &name)
{
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    // Looks for the point only after the last slash: "c:/a.b/arc" becomes "c:/a.b/arc.zip", while
    // "arc.dat" stays.
    return name.indexOf(u'.', slash + 1) >= 0 ? name : name + QStringLiteral(".zip");
}

bool Zipper::PackGZ(const QString &source, const QString &target) const
{
    // Without `remit::` the name would find this method itself. The Latin-1 temporary lives until
    // the call returns, so its pointer stays valid.
    return remit::PackGZ(source, target, cPackMethod.toLatin1().constData());
}

bool Zipper::UnPackGZ(const QString &source, const QString &target) const
{
    return remit::UnPackGZ(source, target);
}

QString Zipper::storedName(const PackElementInfo &entry) const
{
    QString full = (entry.PackElementPath + entry.PackElementName).toLower().replace(u'\\', u'/');
    const QString base = DirMain.toLower().replace(u'\\', u'/');
    // With DirMain "/Work/", "/work/out/a.dbf" is stored as "out/a.dbf". NewPackElementName plays
    // no part here.
    if (full.startsWith(base))
        full = full.mid(base.size());
    // Linux paths have no drive; a folder outside DirMain is stored from its root's first folder,
    // since an absolute name would be refused by every careful reader.
    while (full.startsWith(u'/'))
        full.remove(0, 1);
    return full;
}

QString Zipper::KindOfFileName(const PackElementInfo &entry)
{
    return entry.NewPackElementName.isEmpty() ? entry.PackElementName : entry.NewPackElementName;
}

QString Zipper::Dec2Hex(quint64 n)
{
    QString hex = QString::number(n, 16).toUpper();
    // Pads to whole bytes: 300 gives "12C" and so "012C", 0 gives "00".
    if (hex.size() % 2)
        hex.prepend(u'0');
    return hex;
}

bool Zipper::fail(const QString &reason) const
{
    m_error = reason;
    return false;
}

void Zipper::showError(const QString &text) const
{
    m_error = text;
    // Without a prompter the text is only kept in m_error.
    if (m_prompter)
        m_prompter->message(text, 16, QStringLiteral("Ошибка архивации"));
}

const PackElementInfo *Zipper::ElementInfo(const QString &fileName, int &number)
{
    number = 0;
    if (!isOpen() && !OpenZip())
        return nullptr;
    for (int i = 1; i <= aoPathes.nListALen(); ++i)
        if (aoPathes.PackListInfo(i).PackElementName == fileName) {
            // The first entry of that name wins, whatever its folder. The pointer goes into
            // aoPathes and holds only until that list changes.
            number = i;
            return &aoPathes.PackListInfo(i);
        }
    return nullptr;
}

} // namespace remit
