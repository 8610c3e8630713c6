/*
 * Turns one error into a logged row and a question to the user. Err_Proc first calls
 * writeErrorRow, which takes one reading of the clock, builds the status and memory listings,
 * packs both through a single scratch file and appends them with the report text. Whatever that
 * throws is caught in Err_Proc, so the beep and the box still follow. No state is kept between
 * calls: the error comes in as an ErrorReport, everything else through the context.
 */
#include "core/errors/error_handler.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/errors/error_handler_listings.h"
#include "core/logs/log_tables_packed.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/table/table.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QTextStream>

#include <exception>
#include <memory>

namespace remit {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Writes `text` into the temporary file (replacing what it held), packs it beside itself and
// returns the packed bytes; the packed copy goes at once. Null when any step failed.
Value packedListing(QTemporaryFile &file, const QString &text)
{
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    // The same temporary file serves both listings. Opening it again keeps its name and its
    // contents, so without resize(0) a shorter second listing would end with the tail of the
    // first. The flush shows a write that fails late while there is still time to return null.
    if (!file.open() || !file.resize(0) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        return Value::null(Value::Type::Binary);
    }
    // Arch_FileAdd gets only the file's name, so the bytes must be on disk and the handle released
    // before the call.
    file.close();
    const QString packedName = Arch_FileAdd(file.fileName());
    QFile packed(packedName);
    // Stays null when the packed copy cannot be opened: the row is then written with that one
    // field empty.
    Value result = Value::null(Value::Type::Binary);
    if (packed.open(QIODevice::ReadOnly)) {
        result = Value::binary(packed.readAll());
        packed.close();
    }
    QFile::remove(packedName);
    return result;
}

} // namespace

// Each label is written even when its value is empty, so an unknown statement leaves a bare label
// and the later lines keep their places.
QString errorReportText(const ErrorReport &error, const VersionInfo &version, const QDateTime &now)
{
    QString text;
    text +=
        QStringLiteral("Korvand.exe Версия ") + version.fileVersion + QStringLiteral(" от ") + version.comments + kCrLf;
    text += now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + kCrLf;
    text += QStringLiteral("Error number: ") + QString::number(error.number) + kCrLf;
    text += QStringLiteral("Error message: ") + error.message + kCrLf;
    text += QStringLiteral("Line of code with error: ") + error.statement + kCrLf;
    text += QStringLiteral("Line number of error: ") + QString::number(error.line) + kCrLf;
    text += QStringLiteral("Program with error: ") + error.routine + kCrLf;
    for (const QString &level : error.stack)
        text += QStringLiteral("      ") + level + kCrLf;
    return text;
}

// Leaves out the version, the moment and the stack, which only the report text carries.
QString errorBoxText(const ErrorReport &error)
{
    return QStringList{
        QStringLiteral("Error number: ") + QString::number(error.number),
        QStringLiteral("Error message: ") + error.message,
        QStringLiteral("Line of code with error: ") + error.statement,
        QStringLiteral("Line number of error: ") + QString::number(error.line),
        QStringLiteral("Program with error: ") + error.routine,
    }
        .join(u'\r');
}

qint32 writeErrorRow(const ErrorReport &error, const ErrorHandlerContext &context)
{
    SystemClock systemClock;
    const Clock &clock = context.clock ? *context.clock : static_cast<const Clock &>(systemClock);
    // Read once, so that the row's own time, the report text and the status listing all show the
    // same moment.
    const QDateTime now = clock.now();
    const int operatorCode = context.oapp ? context.oapp->User_Kod : 0;
    // Passed on to memoryListing alone, which needs it to recognise values that contain it.
    const QString loginPassword = context.oapp ? context.oapp->Login_Pass : QString();

    const Paths paths(context.programDir);
    // The start-up makes both folders; an error before that, or after someone removed them, is
    // still worth its row.
    QDir().mkpath(paths.data());
    QDir().mkpath(paths.temp());

    // Qt replaces the XXXXXX with a unique part, so two programs logging at once do not write into
    // each other's scratch file.
    QTemporaryFile scratch(paths.temp() + QStringLiteral("/errXXXXXX.tmp"));
    const Value status = packedListing(scratch, statusListing(context, now));
    const Value memory = packedListing(scratch, memoryListing(context.vars, loginPassword));
    scratch.remove();

    const QString existing = paths.findExisting(QStringLiteral("DATA\\error.dbf"));
    TableOptions options;
    options.mode = OpenMode::Shared;
    // The record below is positional and must follow the field order of the "error" schema: memory
    // stands before status there, although status is packed first.
    std::unique_ptr<Table> table = existing.isEmpty()
        ? Table::create(paths.native(QStringLiteral("DATA\\error.dbf")), SchemaCatalog::schema(QStringLiteral("error")),
                        {}, options)
        : Table::open(existing, options);
    // The whole row in one append, so the error export never meets a row without its listings.
    const qint64 recno = table->append(Record{
        Value(),
        Value(now),
        Value(operatorCode),
        Value::memo(errorReportText(error, context.version, now)),
        memory,
        status,
    });
    // The first field went into the append as an empty Value; the id is whatever the stored record
    // holds there afterwards.
    return qint32(table->value(recno, 0).number());
}

ErrorChoice Err_Proc(const ErrorReport &error, const ErrorHandlerContext &context)
{
    try {
        writeErrorRow(error, context);
    } catch (const std::exception &failure) {
        // The handler has no handler of its own: the user still gets the box below.
        QTextStream(stderr) << "Err_Proc: the error could not be logged: " << QString::fromUtf8(failure.what())
                            << Qt::endl;
    } catch (...) {
        // Something other than a std::exception carries no text to print, but must not get past
        // the handler either.
        QTextStream(stderr) << "Err_Proc: the error could not be logged" << Qt::endl;
    }
    if (context.beep)
        context.beep();

    MessageSpec box;
    box.text = errorBoxText(error);
    box.caption = QStringLiteral("Внимание!");
    box.icon = MsgIcon::None;
    box.buttons = MsgButtons::OkCancel;
    // With nobody to ask, the error counts as answered with OK. The CRs become LFs because a lone
    // CR on a terminal would make the lines overwrite each other.
    if (!context.prompter) {
        QTextStream(stderr) << box.caption << ": " << QString(box.text).replace(u'\r', u'\n') << Qt::endl;
        return ErrorChoice::Resume;
    }
    // Only Cancel ends the program; any other result of the box resumes.
    return context.prompter->message(box) == MsgResult::Cancel ? ErrorChoice::Quit : ErrorChoice::Resume;
}

} // namespace remit
