#pragma once

// What the harnesses share: the input as Qt bytes, and one scratch folder per process for the
// readers that only take files. Every input starts from an empty folder, so a run does not depend
// on what the input before it left behind.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace remit::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The process's scratch folder, emptied for the next input. Made once: a folder per input would
// cost more than most inputs take to read.
inline QString scratch()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/remit-fuzz-XXXXXX"));
        if (!d->isValid()) {
            std::fprintf(stderr, "fuzz: no scratch folder under %s\n", qPrintable(QDir::tempPath()));
            std::abort();
        }
        // Removed at a normal exit; a crash leaves it for a look at what the reader had written.
        std::atexit([] { delete dir; });
        return d;
    }();
    QDir folder(dir->path());
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        if (!QFile::remove(path))
            QDir(path).removeRecursively();
    }
    return dir->path();
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
        // Not the reader's fault: the harness could not set up its input.
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

// A broken promise of the code under test that is neither a crash nor a sanitizer report: abort, so
// the fuzzer keeps the input.
[[noreturn]] inline void fault(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace remit::fuzz
