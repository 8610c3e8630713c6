// An archive from outside (a package of another installation): opened, its directory listed and its
// structure report written, then every member extracted into a folder of the scratch folder. No
// prompter, as in the batch exchange. Zipper answers with false for whatever it refuses; nothing it
// writes may land outside the target folder.

#include "fuzz_support.h"

#include "core/archive/zipper.h"

#include <QDirIterator>
#include <QFileInfo>

using namespace remit;

namespace {

// Every file under `folder` that is neither under `target` nor one of `own`.
QStringList filesOutside(const QString &folder, const QString &target, const QStringList &own)
{
    QStringList stray;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.startsWith(target + u'/') && !own.contains(file))
            stray << file;
    }
    return stray;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString dir = fuzz::scratch();
    const QString archive = dir + QStringLiteral("/in/package.zip");
    const QString report = dir + QStringLiteral("/in/structure.txt");
    const QString target = dir + QStringLiteral("/out/target");
    QDir().mkpath(dir + QStringLiteral("/in"));
    QDir().mkpath(target);
    fuzz::writeFile(archive, fuzz::bytes(data, size));

    {
        Zipper zipper(archive);
        if (zipper.OpenZip(archive)) {
            for (int i = 1; i <= zipper.aoPathes.nListALen(); ++i) {
                const PackElementInfo &e = zipper.aoPathes.PackListInfo(i);
                zipper.storedName(e);
                int number = 0;
                zipper.ElementInfo(e.PackElementName, number);
            }
            zipper.aoPathes.AllPathes();
            zipper.PrintPackListInfo(report);
            zipper.CloseZip();
        }
    }
    {
        Zipper zipper(archive);
        zipper.ExtractFiles(archive, target);
    }
    // Two levels of folders, so that a name climbing out of the target lands where it shows.
    const QStringList stray = filesOutside(dir, target, {archive, report});
    if (!stray.isEmpty())
        fuzz::fault(qPrintable(QStringLiteral("extraction wrote outside its target: ") + stray.join(u' ')));
    return 0;
}
