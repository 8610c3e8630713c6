/*
 * Lets the operator choose screen or printer and a page range, then runs the named report. `TVivd`
 * holds the choice; the two option handlers bring the page controls and the front picture into
 * line with it, and runReport() reads it back on confirmation. The handlers hang on clicks, so
 * code that sets `TVivd` itself must call the matching one afterwards. Init() has to come before
 * the dialog runs, since it stores the report's name.
 */
#include "ui/dialogs/print_dialog.h"

#include "core/errors/error_handler_boundary.h"
#include "platform/report/report_output.h"
#include "platform/xbase/session/data_session.h"
#include "ui/controls/buttons.h"
#include "ui/controls/plain_controls.h"
#include "ui/window/key_codes.h"
#include "ui/window/pictures.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace remit::report {

namespace {

// Both branches aim at 48 by 48, so a missing picture file leaves the layout much the same; a
// loaded picture keeps its proportions and may be smaller on one side.
QPixmap pictureOr(const QString &name, QStyle::StandardPixmap fallback, const QWidget *w)
{
    const QPixmap p = remit::picture(name);
    return p.isNull() ? w->style()->standardIcon(fallback).pixmap(48, 48)
                      : p.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The widgets are created without a parent and get their owner when the layouts below take them
// in. `output` is kept by reference and must outlive the dialog.
print::print(const UiContext &context, ReportOutput &output, QWidget *parent)
    : formdialiog(context, parent), CVivd(new vlbl), TVivd(new aoptiongroup), AScr(new vimg), APrn(new vimg),
      Ppc(new vimg), Cstr(new vlbl), Cstr1(new vlbl), Str1(new vspn), Cstr2(new vlbl), Str2(new vspn),
      TSetp(new QCheckBox), Vshp1(new baseshapes), Vshp2(new baseshapes), m_output(output),
      m_pictures(new QStackedLayout)
{
    setCaption(QStringLiteral("Параметры печати"));
    setObjectName(QStringLiteral("print"));
    cmdOK->setText(QStringLiteral("Печать"));
    cmdCancel->setText(QStringLiteral("Отмена"));
    for (QPushButton *b : {static_cast<QPushButton *>(cmdOK), static_cast<QPushButton *>(cmdCancel)}) {
        b->setToolTip(QString());
        b->setStatusTip(QString());
    }
    const std::pair<QWidget *, const char *> names[] = {
        {CVivd, "CVivd"}, {TVivd, "TVivd"}, {AScr, "AScr"},  {APrn, "APrn"},   {Ppc, "Ppc"},
        {Cstr, "Cstr"},   {Cstr1, "Cstr1"}, {Str1, "Str1"},  {Cstr2, "Cstr2"}, {Str2, "Str2"},
        {TSetp, "TSetp"}, {Vshp1, "Vshp1"}, {Vshp2, "Vshp2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QString::fromLatin1(name));

    CVivd->setText(QStringLiteral("Направление вывода"));
    TVivd->option(1)->setText(QStringLiteral("Экран"));
    TVivd->option(2)->setText(QStringLiteral("Принтер"));
    TVivd->setValue(2);
    AScr->setPixmap(pictureOr(QStringLiteral("bitmaps\\a_screen.bmp"), QStyle::SP_ComputerIcon, this));
    APrn->setPixmap(pictureOr(QStringLiteral("bitmaps\\a_print.bmp"), QStyle::SP_FileDialogDetailedView, this));
    // When print.bmp loads it replaces the picture just set; otherwise that one stays.
    if (QPixmap p = remit::picture(QStringLiteral("bitmaps\\print.bmp")); !p.isNull())
        APrn->setPixmap(p.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Ppc->setPixmap(pictureOr(QStringLiteral("bitmaps\\p_pc.bmp"), QStyle::SP_BrowserReload, this));
    Ppc->setCursor(Qt::PointingHandCursor);
    // The picture's click reaches PpcClick() through eventFilter(), not through a signal.
    Ppc->installEventFilter(this);
    Cstr->setText(QStringLiteral("Печать листов"));
    Cstr1->setText(QStringLiteral("с"));
    Cstr2->setText(QStringLiteral("по"));
    for (vspn *s : {Str1, Str2}) {
        s->setRange(1, 9999);
        s->installEventFilter(this);
    }
    Str1->setValue(1);
    Str2->setValue(9999);
    TSetp->setText(QStringLiteral("Настройка принтера"));
    TSetp->setChecked(false);

    // Output frame: the choice, and the picture of the chosen device in front of the other.
    auto *outFrame = new QHBoxLayout(Vshp1);
    auto *choice = new QVBoxLayout;
    choice->addWidget(CVivd);
    choice->addWidget(TVivd);
    outFrame->addLayout(choice, 1);
    m_pictures->addWidget(AScr);
    m_pictures->addWidget(APrn);
    outFrame->addLayout(m_pictures);
    outFrame->addWidget(Ppc);
    // Pages frame.
    auto *pages = new QGridLayout(Vshp2);
    pages->addWidget(Cstr, 0, 0, 1, 4);
    pages->addWidget(Cstr1, 1, 0);
    pages->addWidget(Str1, 1, 1);
    pages->addWidget(Cstr2, 1, 2);
    pages->addWidget(Str2, 1, 3);
    pages->addWidget(TSetp, 2, 0, 1, 4);
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->addWidget(Vshp1);
    bodyLayout->addWidget(Vshp2);

    connect(TVivd->option(1), &QRadioButton::clicked, this, &print::Option1Click);
    connect(TVivd->option(2), &QRadioButton::clicked, this, &print::Option2Click);
    connect(Str1, &QSpinBox::editingFinished, this, &print::Str1Valid);
    connect(Str2, &QSpinBox::editingFinished, this, &print::Str2Valid);
    // Removes the connections from this click to the dialog, so it must stand before the new
    // connect. With the base handler still attached, a click could confirm the dialog apart from
    // the report's outcome; cmdOKClickPrint() calls that handler itself once the report has run.
    disconnect(cmdOK, &QPushButton::clicked, this, nullptr);
    connect(cmdOK, &QPushButton::clicked, this, &print::cmdOKClickPrint);
    // finished comes after confirming and cancelling alike, so the cursor is selected again in
    // both cases.
    connect(this, &QDialog::finished, this, &print::Destroy);
    // Must follow the filling of `m_pictures`: a stacked layout can only bring forward a widget it
    // already holds.
    Option2Click();
}

print::~print() = default;

bool print::Init(aform *parent, const QString &report, bool debugMode)
{
    ReportName = report;
    const bool ok = formdialiog::Init(parent);
    // Done after the base initialisation, and with the handler called directly, so the page
    // controls are disabled and the screen picture is in front when the dialog appears.
    if (debugMode) {
        TVivd->setValue(1);
        Option1Click();
    }
    return ok;
}

bool print::open(const UiContext &context, ReportOutput &output, aform *parent, const QString &report)
{
    // The dialog lives on the stack for the length of the modal run, so the answer is read before
    // it is destroyed.
    print dialog(context, output, parent ? parent->widget() : nullptr);
    dialog.Init(parent, report);
    return dialog.run().logical();
}

void print::Option1Click()
{
    for (QWidget *w : std::initializer_list<QWidget *>{Str1, Str2, Cstr, Cstr1, Cstr2, TSetp})
        w->setEnabled(false);
    // The tick is cleared, not just disabled: going to the screen and back to the printer leaves
    // it off, and the operator must set it again.
    TSetp->setChecked(false);
    m_pictures->setCurrentWidget(AScr);
}

void print::Option2Click()
{
    for (QWidget *w : std::initializer_list<QWidget *>{Str1, Str2, Cstr, Cstr1, Cstr2, TSetp})
        w->setEnabled(true);
    m_pictures->setCurrentWidget(APrn);
}

void print::PpcClick()
{
    // The picture works as a switch between the two devices, each time with the handler that
    // belongs to the new choice.
    if (TVivd->value() == 1) {
        TVivd->setValue(2);
        Option2Click();
    } else {
        TVivd->setValue(1);
        Option1Click();
    }
}

void print::Str1Valid()
{
    // The box just left wins and pulls the other along: a start of 12 with an end of 5 becomes 12
    // to 12. Str2Valid() mirrors this, so an end of 5 typed after a start of 12 gives 5 to 5.
    if (Str1->value() > Str2->value())
        Str2->setValue(Str1->value());
}

void print::Str2Valid()
{
    if (Str2->value() < Str1->value())
        Str1->setValue(Str2->value());
}

void print::runReport()
{
    if (ReportName.isEmpty())
        return;
    ReportJob job{ReportName, EvalContext(session(), context().vars)};
    // The preview takes no page range; the spinners and the printer tick are read only for
    // printing.
    if (TVivd->value() == 1) {
        m_output.preview(job, PreviewOptions{true, false});
        return;
    }
    PrintRange range;
    range.first = Str1->value();
    range.last = Str2->value();
    range.askPrinter = TSetp->isChecked();
    m_output.print(job, range);
}

void print::cmdOKClickPrint()
{
    // A spinner still being typed into counts as left.
    Str1Valid();
    // Finds nothing left to change after Str1Valid(), so if the pair is still out of order here
    // the start page decides.
    Str2Valid();
    bool ran = true;
    // The base handler is reached only after success. A false result from the boundary skips it,
    // and without a boundary an exception leaves this method before that point.
    if (ErrorBoundary::isInstalled())
        ran = ErrorBoundary::run(QStringLiteral("print.cmdok.click"), [this] { runReport(); });
    else
        runReport();
    if (ran)
        formdialiog::cmdOKClick();
}

bool print::KeyPress(QKeyEvent *event)
{
    // The test for an enabled button keeps the key from doing what a click could not.
    if (isKey(event, KL_CTRL_OPEN) && cmdOK->isEnabled()) {
        // Taking the focus from a spinner ends its edit, so its typed number is settled before the
        // report reads it.
        cmdOK->setFocus(Qt::OtherFocusReason);
        cmdOKClickPrint();
        return true;
    }
    return formdialiog::KeyPress(event);
}

bool print::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Ppc && event->type() == QEvent::MouseButtonRelease) {
        PpcClick();
        return true;
    }
    if ((watched == Str1 || watched == Str2) && event->type() == QEvent::FocusIn) {
        auto *spin = static_cast<QSpinBox *>(watched);
        // Delayed until the event loop turns again, because the spinner handles the focus event,
        // and a mouse press that caused it, only after this filter returns, and that could undo
        // the selection. With `spin` as the context, the call is dropped if the box is destroyed
        // first.
        QTimer::singleShot(0, spin, [spin] { spin->selectAll(); });
    }
    return formdialiog::eventFilter(watched, event);
}

void print::Destroy()
{
    if (Cursor_Name.isEmpty())
        return;
    // The cursor may have been closed by now, or there may be no session, so the name is looked up
    // before it is selected.
    if (DataSession *s = session(); s && s->find(Cursor_Name))
        s->select(Cursor_Name);
}

} // namespace remit::report
