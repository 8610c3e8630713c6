// Figures for the smart grid over a large cursor: the first paint, a header click that sorts
// (a new tag, the same tag read backwards, a composite sort), a typed filter character with the
// totals row shown, a totals refresh alone, and the find of a typed character.
//
// bench_smart_grid [ROWS]    (1000000 when not given)

#include "platform/xbase/session/data_session.h"
#include "ui/grid/grid_find_box.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace remit;

namespace {

// Milliseconds taken by the job and by the events it leaves in the queue. Without processEvents()
// a repaint that was only posted would fall into the next figure.
double timed(const std::function<void()> &job)
{
    QElapsedTimer t;
    t.start();
    job();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the job and prints its time with the rows the grid shows after it.
void line(const char *what, const std::function<void()> &job, const std::function<qint64()> &rows)
{
    // The rows are counted after the clock has been read, so the count adds nothing to the time.
    const double ms = timed(job);
    std::printf("%-52s %10.1f ms %10lld rows\n", what, ms, static_cast<long long>(rows()));
}

} // namespace

// The steps run as one user session: each finds the sort, filter and totals that the ones before
// it left, so their order is part of what is measured.
int main(int argc, char **argv)
{
    // Has to be set before QApplication is built, since the platform is chosen there. A value
    // already in the environment wins, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;

    DataSession session;
    WorkArea &area = session.createCursor(
        QStringLiteral("ListBig"),
        Schema{Field::numeric(QStringLiteral("id"), 10), Field::character(QStringLiteral("name"), 30),
               Field::numeric(QStringLiteral("amount"), 12, 2), Field::date(QStringLiteral("day"))});
    QElapsedTimer fill;
    fill.start();
    static const char *const names[] = {"Иванов",  "Петров",   "Сидоров", "Алексеев",
                                        "Борисов", "Кузнецов", "Смирнов", "Попов"};
    // Row 1 becomes "Петров 7919", 31 / 4 = 7.75 and 2 January 2020. Because 1000003 is prime, the
    // numbers in the names don't repeat within the default million rows, and they come in
    // scattered order, so sorting by name has real work to do.
    for (qint64 i = 1; i <= n; ++i)
        area.append(Record{
            Value(i), Value(QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 8])).arg((i * 7919) % 1000003)),
            Value(double((i * 31) % 100003) / 4, 2), Value(QDate(2020, 1, 1).addDays(i % 1500))});
    area.goTop();
    std::printf("%lld rows of id, name, amount, date (filled in %.0f ms)\n\n", static_cast<long long>(n),
                double(fill.elapsed()));

    QWidget window;
    // The layout hands the grid to the window as its child, so the window deletes it. The window
    // is declared after the session and so goes first.
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new smart_grid;
    grid->setObjectName(QStringLiteral("grdBig"));
    layout->addWidget(grid);
    grid->setSession(&session);
    // The order of these calls fixes the numbers used below: 0 is id, 1 name, 2 amount and 3 day.
    grid->addColumn(QStringLiteral("ListBig.id"), QStringLiteral("Код"), 70);
    grid->addColumn(QStringLiteral("ListBig.name"), QStringLiteral("Наименование"), 200);
    grid->addColumn(QStringLiteral("ListBig.amount"), QStringLiteral("Сумма"), 100);
    grid->addColumn(QStringLiteral("ListBig.day"), QStringLiteral("Дата"), 90);
    grid->Init();
    window.resize(600, 500);

    // Counts the rows of the grid's model, not of the cursor, so the printed number follows the
    // filter.
    const auto rows = [&] { return qint64(grid->gridModel()->rowCount()); };
    // grab() renders the window at once, so the painting is inside the measured time even with no
    // screen.
    line(
        "first paint: record source set, window shown",
        [&] {
            grid->RecordSource_Assign(QStringLiteral("ListBig"));
            window.show();
            (void)window.grab();
        },
        rows);
    line(
        "header click: sort by name (new tag)", [&] { grid->SetOrder(grid->column(1)); }, rows);
    // The same call as before on the same column, this time to turn the direction round.
    line(
        "header click: name descending (tag read backwards)", [&] { grid->SetOrder(grid->column(1)); }, rows);
    line(
        "header click: sort by amount (new tag)", [&] { grid->SetOrder(grid->column(2)); }, rows);
    // The second argument adds the date to the sort by amount already in force.
    line(
        "shift-click: amount, then date (composite tag)", [&] { grid->SetOrder(grid->column(3), 1); }, rows);
    // The totals row stays on from here, so the filter steps below include its recalculation.
    line(
        "\"=\" on amount: totals row shown", [&] { grid->SetAggregateColumn(grid->column(2)); }, rows);
    line(
        "totals refresh", [&] { grid->RefreshAggregate(); }, rows);

    // Puts the current cell in the name column, outside the timing, before text is typed there.
    grid->setCurrentIndex(grid->gridModel()->index(0, 1));
    line(
        "typed filter character \"1\" in name (with totals)",
        [&] { grid->SetFindOrFiltr(grid->column(1), QStringLiteral("1")); }, rows);
    // Fetched after the first character has been entered. The following steps type through this
    // box.
    viewfiltrfind *box = grid->findBox();
    line(
        "typed filter character \"2\" in name (with totals)",
        [&] {
            // The field gets the whole text so far, "12" and later "123", and the change handler
            // is called by hand as typing would do.
            box->Text1->setText(QStringLiteral("12"));
            box->InteractiveChange();
        },
        rows);
    line(
        "typed filter character \"3\" in name (with totals)",
        [&] {
            box->Text1->setText(QStringLiteral("123"));
            box->InteractiveChange();
        },
        rows);
    line(
        "filter removed (Esc)",
        [&] {
            box->Text1->clear();
            box->InteractiveChange();
            box->Exit();
        },
        rows);
    // Drops the sort by amount and date and sorts by name, untimed, so that the search below runs
    // in a sorted column.
    grid->ClearOrder();
    grid->SetOrder(grid->column(1));
    grid->setCurrentIndex(grid->gridModel()->index(0, 1));
    line(
        "find of a typed character in the sorted column",
        [&] { grid->Find(grid->column(1), 'C', QStringLiteral("Смирнов 99")); }, rows);
    line(
        "refresh (rows walked again)", [&] { grid->Refresh(); }, rows);
    // Called while the window and the session still exist, as both go when main returns.
    grid->Destroy();
    return 0;
}
