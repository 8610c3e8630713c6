// zipper pack ARCHIVE DIR [MASK...]   pack the files of DIR (not its subfolders) matching the masks
// zipper list ARCHIVE                 one line per member: folder, name, sizes, CRC
// zipper extract ARCHIVE DIR          extract every member under DIR
// zipper gz SOURCE TARGET             pack one file as a gzip stream at level 9
// zipper gunzip SOURCE TARGET         unpack one gzip file
#include "core/app/prompter.h"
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
        return MsgResult::Ok;
    }
    void waitNotice(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }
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

QString folderWithSlash(const QString &dir)
{
    const QString abs = QDir(dir).absolutePath();
    return abs.endsWith(u'/') ? abs : abs + u'/';
}

int pack(ConsolePrompter &prompter, const QStringList &args)
{
    Zipper zipper(args[0], QStringLiteral("wb9"), &prompter);
    const QString dir = folderWithSlash(args[1]);
    const QStringList masks = args.size() > 2 ? args.mid(2) : QStringList{QStringLiteral("*")};
    for (const QString &mask : masks)
        zipper.aoPathes.AddNewPathMask(dir, mask);
    zipper.DirMain = dir;
    return zipper.CreateNewZip(QString(), QString(), false, true) ? 0 : 1;
}

int list(ConsolePrompter &prompter, const QString &archive)
{
    Zipper zipper(archive, QStringLiteral("wb9"), &prompter);
    if (!zipper.OpenZip()) {
        std::fprintf(stderr, "zipper: %s is no readable archive\n", qPrintable(archive));
        return 1;
    }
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
        return zipper.ExtractFiles(QString(), folderWithSlash(args[1])) ? 0 : 1;
    }
    if (command == QLatin1String("gz") && args.size() == 2)
        return Zipper(args[1]).PackGZ(args[0], args[1]) ? 0 : 1;
    if (command == QLatin1String("gunzip") && args.size() == 2)
        return Zipper(args[0]).UnPackGZ(args[0], args[1]) ? 0 : 1;
    return usage();
}
