// xbeval: reads expressions, one a line, from standard input and prints one line for each.
//
//   xbeval [--table PATH.dbf ...] [--set NAME=EXPR ...]
//
// --table opens a table (shared) under its file's base name; the first one is selected, so
// expressions read its fields by name and the others' as alias.field. --set evaluates EXPR and
// makes NAME a public variable holding the result, for expressions that read variables.

#include "xbeval/xbeval_output.h"

#include "core/money/helper_procedures.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace remit;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    DataSession session;
    // The program's procedures open their tables (BASE\v12.dbf, ...) from the current directory.
    session.setOpener(tableOpener(Paths(QDir::currentPath())));
    Vars vars;
    FunctionRegistry functions;
    registerHelperProcedures(functions);
    EvalContext context(&session, &vars, &functions);
    QStringList assignments;

    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if ((a == QLatin1String("--table") || a == QLatin1String("--set")) && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == QLatin1String("--set")) {
                assignments << value;
                continue;
            }
            try {
                TableOptions options;
                options.mode = OpenMode::Shared;
                options.keyBinder = expressionKeyBinder;
                std::shared_ptr<RecordSource> table = Table::open(value, options);
                const bool first = session.aliases().isEmpty();
                WorkArea &area = session.use(table, QFileInfo(value).completeBaseName(), first);
                area.goTop();
            } catch (const std::exception &e) {
                err << "xbeval: " << value << ": " << e.what() << Qt::endl;
                return 2;
            }
        } else {
            err << "usage: xbeval [--table PATH.dbf ...] [--set NAME=EXPR ...] < expressions" << Qt::endl;
            return 2;
        }
    }
    for (const QString &s : assignments) {
        const qsizetype eq = s.indexOf(u'=');
        if (eq <= 0) {
            err << "xbeval: --set needs NAME=EXPR: " << s << Qt::endl;
            return 2;
        }
        try {
            vars.setPublic(s.left(eq).trimmed(), evaluateExpression(s.mid(eq + 1), context));
        } catch (const std::exception &e) {
            err << "xbeval: " << s << ": " << e.what() << Qt::endl;
            return 2;
        }
    }

    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        try {
            out << xbevalLine(evaluateExpression(line, context)) << '\n';
        } catch (const XbaseError &e) {
            out << xbevalErrorLine(e.message()) << '\n';
        } catch (const std::exception &e) {
            out << xbevalErrorLine(QString::fromUtf8(e.what())) << '\n';
        }
        out.flush();
    }
    return 0;
}
