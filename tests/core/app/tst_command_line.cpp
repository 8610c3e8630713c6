/*
 * Checks how values, arguments and prompts of a command-line tool turn into output lines, results
 * and exceptions. The JSON cases build a line in the data function and compare it byte for byte.
 * The prompter cases write through a CommandOutput to a temporary file and read the lines back, so
 * they see what a caller of the tool would see. Wrong arguments and questions without an answer
 * are expected as CommandFailure.
 */
#include "core/app/command_line.h"
#include "platform/xbase/schema.h"
#include "platform/xbase/value.h"

#include <QTemporaryFile>
#include <QtTest>

using namespace remit;

namespace {

// The lines a prompter wrote, read back from its stream.
struct Captured {
    QTemporaryFile file;
    FILE *stream = nullptr;
    Captured()
    {
        if (!file.open())
            qFatal("no temporary file");
        // The stream gets a duplicate descriptor, so fclose() in the destructor leaves
        // QTemporaryFile's own one open. The two still share one file position.
        stream = fdopen(dup(file.handle()), "w+");
    }
    ~Captured() { std::fclose(stream); }
    QStringList lines()
    {
        // Text may still sit in the stream's buffer and would be missing from the file without the
        // flush.
        std::fflush(stream);
        // Writing moved the shared position to the end, so reading has to go back to the start.
        file.seek(0);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

} // namespace

// The output lines, arguments and answers of the administrators' command line.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void valuesPrintAsTheirKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("money four decimals")
            << JsonLine().money("a", 12.34).toJson() << QByteArray("{\"a\": \"12.3400\"}");
        // 1.00005 lies halfway between 1.0000 and 1.0001 and has to go to the one farther from
        // zero.
        QTest::newRow("money rounds half away")
            << JsonLine().money("a", 1.00005).toJson() << QByteArray("{\"a\": \"1.0001\"}");
        // The value rounds to zero, and the minus sign must not survive the rounding.
        QTest::newRow("negative zero") << JsonLine().money("a", -0.00001).toJson() << QByteArray("{\"a\": \"0.0000\"}");
        QTest::newRow("percent six") << JsonLine().percent("p", 1.5).toJson() << QByteArray("{\"p\": \"1.500000\"}");
        QTest::newRow("key order kept") << JsonLine().number("z", qint64(2)).number("a", qint64(1)).toJson()
                                        << QByteArray("{\"z\": 2, \"a\": 1}");
        // Leading blanks stay, while the line break and blanks at the end go. The quotes and the
        // backslash that remain are escaped.
        QTest::newRow("text right-trimmed, escaped")
            << JsonLine().text("t", QStringLiteral("  \"Иванов\"\\\n  ")).toJson()
            << QByteArray("{\"t\": \"  \\\"Иванов\\\"\\\\\"}");
        QTest::newRow("control character")
            << JsonLine().text("t", QString(QChar(1))).toJson() << QByteArray("{\"t\": \"\\u0001\"}");
        // A default QDate is invalid and prints as null, not as an empty string.
        QTest::newRow("date and empty date") << JsonLine().date("d", QDate(2026, 1, 2)).date("e", QDate()).toJson()
                                             << QByteArray("{\"d\": \"2026-01-02\", \"e\": null}");
        QTest::newRow("date-time") << JsonLine().dateTime("t", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))).toJson()
                                   << QByteArray("{\"t\": \"2026-01-02T03:04:05\"}");
        // Value::currency takes ten-thousandths: 123400 / 10000 is 12.34, printed with four
        // decimals.
        QTest::newRow("currency value") << JsonLine().value("y", Value::currency(123400)).toJson()
                                        << QByteArray("{\"y\": \"12.3400\"}");
        QTest::newRow("null value") << JsonLine().value("n", Value::null(Value::Type::Number)).toJson()
                                    << QByteArray("{\"n\": null}");
        // The field's definition picks the form: with decimals the number becomes a four-decimal
        // string, whatever the field's own count of 2.
        QTest::newRow("numeric field with decimals")
            << JsonLine().field("f", Value(5.0), Field::numeric("f", 12, 2)).toJson()
            << QByteArray("{\"f\": \"5.0000\"}");
        // Without decimals the same kind of value, a double 17.0, prints as a bare integer.
        QTest::newRow("integer field") << JsonLine().field("k", Value(17.0), Field::numeric("k", 10, 0)).toJson()
                                       << QByteArray("{\"k\": 17}");
        QTest::newRow("list of keys") << JsonLine().numbers("kept", {3, 1}).toJson()
                                      << QByteArray("{\"kept\": [3, 1]}");
    }
    void valuesPrintAsTheirKind()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        QCOMPARE(json, expected);
    }

    void argumentsAreReadOnce()
    {
        // Nothing in the list itself says that 7 belongs to --batch while 9 does not belong to
        // --confirmed. That follows from reading one with option() and the other with flag(), and
        // 5 and 9 are left as positional.
        CommandArgs args({"5", "--batch", "7", "--confirmed", "9", "--set", "a=1", "--set", "b=2"});
        QCOMPARE(args.option("batch"), QStringLiteral("7"));
        QVERIFY(args.flag("confirmed"));
        QCOMPARE(args.options("set"), QStringList({"a=1", "b=2"}));
        QCOMPARE(args.positional(), QStringList({"5", "9"}));
        // Passes because everything on the line has been asked for by now.
        args.done();

        // Nobody asks for --unknown, so x counts as positional and done() throws over the option
        // left behind.
        CommandArgs extra({"--unknown", "x"});
        QCOMPARE(extra.positional(), QStringList({"x"}));
        QVERIFY_THROWS_EXCEPTION(CommandFailure, extra.done());
        CommandArgs missing({"--batch"});
        QVERIFY_THROWS_EXCEPTION(CommandFailure, missing.option("batch"));
        // A key must be a number as a whole; leading digits as in "12a" are not enough.
        QVERIFY_THROWS_EXCEPTION(CommandFailure, CommandArgs::key("12a", "list"));
    }

    void messagesAndAnswersBecomeLines()
    {
        Captured captured;
        CommandOutput out(captured.stream);
        CommandPrompter yes(out, CommandPrompter::Answer::Yes);
        // A box with just an Ok button is a message and needs no answer, so its line has a caption
        // but no "answer".
        QCOMPARE(yes.message({"Список сохранен", "ВНИМАНИЕ!", MsgIcon::Information, MsgButtons::Ok, 0}), MsgResult::Ok);
        QVERIFY(yes.askYesNo("Удалить список?", "ВНИМАНИЕ!"));
        CommandPrompter no(out, CommandPrompter::Answer::No);
        // The prepared No becomes Cancel where the box offers no No button, yet the line still
        // says "no".
        QCOMPARE(no.message({"Продолжить?", "", MsgIcon::Question, MsgButtons::OkCancel, 0}), MsgResult::Cancel);
        QCOMPARE(captured.lines(),
                 QStringList({"{\"message\": \"Список сохранен\", \"caption\": \"ВНИМАНИЕ!\"}",
                              "{\"question\": \"Удалить список?\", \"answer\": \"yes\"}",
                              "{\"question\": \"Продолжить?\", \"answer\": \"no\"}"}));
    }

    void anUnansweredQuestionStops()
    {
        Captured captured;
        CommandOutput out(captured.stream);
        CommandPrompter none(out, CommandPrompter::Answer::None);
        // The exception is caught by hand because its exit code and text are compared as well.
        try {
            none.askYesNo("Удалить список?", "ВНИМАНИЕ!");
            QFAIL("a question without an answer went on");
        } catch (const CommandFailure &f) {
            QCOMPARE(f.exit(), CommandExit::Unanswered);
            QCOMPARE(f.text(), QStringLiteral("Удалить список?"));
        }
        // The question travels in the exception alone; no line may have been written for it.
        QVERIFY(captured.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
