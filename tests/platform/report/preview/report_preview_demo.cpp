// Not a test: the list printout of 120 transfers in its preview, to look at under xvfb-run.
#include "platform/report/preview/report_preview.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_fixture.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"

#include <QApplication>
#include <QTimer>

using namespace remit;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Must come before installDir, which reads this variable to find the layouts.
    qputenv("REMIT_SOURCE_DIR", QByteArray(REMIT_SOURCE_DIR));
    DataSession session;
    Vars vars;
    // Declared after vars, so it is destroyed before the variables it works on.
    PrivateFrame frame(vars);
    test::setListPrintoutVars(frame);
    test::fillListP(session, 120);
    ReportEngine engine(test::installDir());
    // Any argument on the command line shows the receipt, rep06w, instead of the list.
    ReportJob job{argc > 1 ? QStringLiteral("rep06w") : QStringLiteral("rep04w"), EvalContext(&session, &vars)};
    if (argc > 1) {
        WorkArea &toPr = session.createCursor(QStringLiteral("ToPr"), Schema{Field::memo(QStringLiteral("v26__05"))});
        toPr.append({Value::memo(QStringLiteral(
            " УНП 191000107\r\n ОПС Минск-30\r\n ---------------------------------------------\r\n Чек № 17"))});
    }
    // Counted and stored before the render below, which then finds the real number in place of the
    // fixture's -1.
    vars.assign(QStringLiteral("last_page"), Value(engine.countPages(job)));
    ReportPreviewWindow window(engine, engine.render(job), PreviewOptions{true, false});
    window.resize(1000, 900);
    window.move(0, 0);
    window.show();
    // Closes by itself after 30 seconds, so an unattended run ends.
    QTimer::singleShot(30000, &app, &QApplication::quit);
    return app.exec();
}
