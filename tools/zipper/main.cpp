// zipper pack ARCHIVE DIR [MASK...]   pack the files of DIR (not its subfolders) matching the masks
// zipper list ARCHIVE                 one line per member: folder, name, sizes, CRC
// zipper extract ARCHIVE DIR          extract every member under DIR
// zipper gz SOURCE TARGET             pack one file as a gzip stream at level 9
// zipper gunzip SOURCE TARGET         unpack one gzip file
// Every failure says why on standard error and ends with status 1.
#include "core/app/prompter.h"
#include "core/archive/gzip_pack.h"
#include "core/archive/zipper.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

using namespace remit;

namespace {

// Messages go to standard error; there is nobody to press Cancel.
class ConsolePrompter : public Prompter {
public:
    MsgResult message(const MessageSpec &request) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
        m_shown << request.text;
        return MsgResult::Ok;
    }
    void waitNotice(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }

    bool wasShown(const QString &text) const { return m_shown.contains(text); }

private:
    QStringList m_shown;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: zipper pack ARCHIVE DIR [MASK...]\n"
                 "       zipper list ARCHIVE\n"
                 "       zipper extract ARCHIVE DIR\n"
                 "       zipper gz SOURCE TARGET\n"
                 "       zipper gunzip SOURCE TARGET\n");
    return 2;
}

// Status 0, or 1 with the reason on standard error unless the archive's own message said it.
int outcome(bool ok, const ConsolePrompter &prompter, const QString &reason)
{
    if (ok)
        return 0;
    if (!prompter.wasShown(reason))
        std::fprintf(stderr, "zipper: %s\n", qPrintable(reason.isEmpty() ? QStringLiteral("failed") : reason));
    return 1;
}

QString folderWithSlash(const QString &dir)
{
    const QString abs = QDir(dir).absolutePath();
    return abs.endsWith(u'/') ? abs : abs + u'/';
}

int pack(ConsolePrompter &prompter, const QStringList &args)
{
    Zipper zipper(args[0], QStringLiteral("wb9"), &prompter);
    const QString dir = folderWithSlash(args[1]);
    if (!QFileInfo(dir).isDir())
        return outcome(false, prompter, QStringLiteral("%1 is no folder").arg(args[1]));
    const QStringList masks = args.size() > 2 ? args.mid(2) : QStringList{QStringLiteral("*")};
    for (const QString &mask : masks)
        zipper.aoPathes.AddNewPathMask(dir, mask);
    zipper.DirMain = dir;
    const bool ok = zipper.CreateNewZip(QString(), QString(), false, true);
    return outcome(ok, prompter, zipper.errorString());
}

int list(ConsolePrompter &prompter, const QString &archive)
{
    Zipper zipper(archive, QStringLiteral("wb9"), &prompter);
    if (!zipper.OpenZip())
        return outcome(false, prompter, zipper.errorString());
    for (const PackElementInfo &e : zipper.aoPathes.entries)
        std::printf("%s\t%s\t%lld\t%lld\t%08X\n", e.PackElementPath.toUtf8().constData(),
                    e.PackElementName.toUtf8().constData(), qlonglong(e.UncompSize), qlonglong(e.CompSize), e.CRC);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    ConsolePrompter prompter;
    if (command == QLatin1String("pack") && args.size() >= 2)
        return pack(prompter, args);
    if (command == QLatin1String("list") && args.size() == 1)
        return list(prompter, args[0]);
    if (command == QLatin1String("extract") && args.size() == 2) {
        Zipper zipper(args[0], QStringLiteral("wb9"), &prompter);
        const bool ok = zipper.ExtractFiles(QString(), folderWithSlash(args[1]));
        return outcome(ok, prompter, zipper.errorString());
    }
    QString why;
    if (command == QLatin1String("gz") && args.size() == 2)
        return outcome(PackGZ(args[0], args[1], "wb9", &why), prompter, why);
    if (command == QLatin1String("gunzip") && args.size() == 2)
        return outcome(UnPackGZ(args[0], args[1], &why), prompter, why);
    return usage();
}
