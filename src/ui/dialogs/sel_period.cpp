/*
 * Three dialogs build on one another: a period, then a folder row, then a tick box, each adding
 * its row to the shared form layout and its names to editedVariables. The boxes are bound to
 * session variables, so edits reach those variables while the dialog is still open. Init therefore
 * takes a snapshot of them before it refreshes the controls, and done writes that snapshot back on
 * Cancel. Init has to run after construction, so that the most derived list of names is used.
 */
#include "ui/dialogs/sel_period.h"

#include "platform/xbase/eval/vars.h"
#include "ui/controls/basecheckbox.h"
#include "ui/controls/txtbase.h"

#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace remit {

namespace {

const QString kDesignTitle = QStringLiteral("Подтвержденные переводы");

// Each box of these dialogs selects its whole text when it is entered.
class SelectOnEntry : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The box handles the focus event after this filter and may set its own selection, so
        // selecting waits for the next turn of the event loop. With the box as the timer's
        // context, nothing runs if the box is destroyed first.
        if (event->type() == QEvent::FocusIn) {
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return false;
    }
};

txtbase *makeBox(const QString &name, const QString &source)
{
    auto *box = new txtbase;
    box->setObjectName(name);
    // The filter is a child of the box and is deleted with it.
    box->installEventFilter(new SelectOnEntry(box));
    box->setControlSource(source);
    return box;
}

} // namespace

sel_period::sel_period(const UiContext &context, QWidget *parent)
    : formdialiog(context, parent), txtDataIn(nullptr), txtDataOut(nullptr), m_rows(new QFormLayout(body()))
{
    setObjectName(QStringLiteral("frmInDataCurs"));
    setCaption(kDesignTitle);
    txtDataIn = makeBox(QStringLiteral("txtDataIn"), QStringLiteral("m.mdatain"));
    txtDataOut = makeBox(QStringLiteral("txtDataOut"), QStringLiteral("m.mdataout"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(txtDataIn);
    dates->addWidget(new QLabel(QStringLiteral("по")));
    dates->addWidget(txtDataOut);
    // The boxes and the label have no parent until this call, which hands them to the form's
    // widget along with the layout.
    m_rows->addRow(QStringLiteral("Переводы за период с"), dates);
}

QStringList sel_period::editedVariables() const
{
    return {QStringLiteral("mdatain"), QStringLiteral("mdataout")};
}

bool sel_period::Init(aform *)
{
    initForm();
    // A repeated Init starts a new snapshot instead of adding to the old one. Variables that do
    // not exist now are left out, so Cancel does not assign to them.
    m_opened.clear();
    if (Vars *vars = context().vars) {
        for (const QString &name : editedVariables()) {
            if (vars->exists(name))
                m_opened.append({name, vars->value(name)});
        }
        const Variable *title = vars->find(QStringLiteral("WinTitle"));
        if (title && !title->isArray && !title->object && title->value.type() == Value::Type::Char)
            setCaption(title->value.text());
    }
    // The search covers the whole widget tree, so controls added by derived dialogs are refreshed
    // here as well.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (auto *bound = dynamic_cast<BoundControl *>(child))
            bound->refreshFromSource();
    }
    // The size is settled before centring, after the caption and the visible rows are final.
    adjustSize();
    centre();
    return true;
}

void sel_period::done(int result)
{
    // A box left before Cancel has already stored its value; the period goes back as it was.
    if (result == QDialog::Rejected && context().vars) {
        // If mdatain held 1 May at Init and its box has stored 3 May, Cancel assigns 1 May again.
        // After OK the loop is skipped and 3 May stands.
        for (const auto &[name, value] : m_opened)
            context().vars->assign(name, value);
    }
    formdialiog::done(result);
}

sel_perioddir::sel_perioddir(const UiContext &context, QWidget *parent)
    : sel_period(context, parent), txtNameFile(nullptr), cmdGetFile(new QPushButton(QStringLiteral("...")))
{
    txtNameFile = makeBox(QStringLiteral("txtNameFile"), QStringLiteral("m.prName_File"));
    txtNameFile->setMaxLength(200);
    txtNameFile->setMinimumWidth(260);
    cmdGetFile->setObjectName(QStringLiteral("cmdGetFile"));
    // The button takes focus by mouse only, which keeps it out of the Tab order.
    cmdGetFile->setFocusPolicy(Qt::ClickFocus);
    cmdGetFile->setToolTip(QStringLiteral("Выбор файла отчета"));
    auto *folder = new QHBoxLayout;
    folder->addWidget(txtNameFile, 1);
    folder->addWidget(cmdGetFile);
    rows()->addRow(QStringLiteral("Каталог"), folder);
    pickFolder = [](QWidget *owner, const QString &title, const QString &start) {
        return QFileDialog::getExistingDirectory(owner, title, start);
    };
    connect(cmdGetFile, &QPushButton::clicked, this, &sel_perioddir::cmdGetFileClick);
}

QStringList sel_perioddir::editedVariables() const
{
    return sel_period::editedVariables() << QStringLiteral("prName_File");
}

QString sel_perioddir::folderPart(const QString &text)
{
    // Either slash counts as a separator, and the last one stays with the folder: "C:\out\a.xls"
    // gives "C:\out\", while "a.xls" gives an empty text.
    const qsizetype cut = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    return cut < 0 ? QString() : text.left(cut + 1);
}

QString sel_perioddir::namePart(const QString &text)
{
    const qsizetype cut = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    // Without a separator cut is -1, so the text is taken from position 0, that is, whole.
    return text.mid(cut + 1);
}

void sel_perioddir::cmdGetFileClick()
{
    const QString text = txtNameFile->text().trimmed();
    QString start = folderPart(text);
    start.replace(u'\\', u'/');
    const QString chosen = pickFolder ? pickFolder(this, QStringLiteral("Выберите директорию"), start) : QString();
    // An empty answer means the choice was cancelled, and the box keeps its text.
    if (chosen.isEmpty())
        return;
    QString folder = QDir::toNativeSeparators(chosen);
    // A drive root such as "D:\" already ends with a separator, other folders usually do not.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    // Only the folder changes: on Windows "C:\old\a.xls" with D:/new chosen becomes
    // "D:\new\a.xls".
    txtNameFile->setText(folder + namePart(text));
    // QLineEdit clears the modified flag in setText, so the flag is set after it. The explicit
    // store then puts the new path into the variable without waiting for the user to leave the
    // box.
    txtNameFile->setModified(true);
    txtNameFile->storeToSource();
}

sel_periodshm::sel_periodshm(const UiContext &context, QWidget *parent)
    : sel_perioddir(context, parent), chkDisk(new basecheckbox)
{
    chkDisk->setObjectName(QStringLiteral("chkDisk"));
    chkDisk->setText(QStringLiteral("дискета"));
    chkDisk->setControlSource(QStringLiteral("m.pchkDisk"));
    rows()->addRow(QString(), chkDisk);
}

QStringList sel_periodshm::editedVariables() const
{
    // mOnlyDir has no control of its own but is listed so that Cancel restores it too.
    return sel_perioddir::editedVariables() << QStringLiteral("pchkDisk") << QStringLiteral("mOnlyDir");
}

bool sel_periodshm::Init(aform *loForm)
{
    bool shown = false;
    if (Vars *vars = context().vars; vars && vars->exists(QStringLiteral("mOnlyDir"))) {
        const Value only = vars->value(QStringLiteral("mOnlyDir"));
        shown = only.type() == Value::Type::Char && only.text().trimmed() == u"Y";
    }
    // Visibility is decided before the base Init, because that is where the dialog is sized. A
    // missing or non-text mOnlyDir leaves the box hidden.
    chkDisk->setVisible(shown);
    return sel_perioddir::Init(loForm);
}

bool sel_periodshm::QueryUnload()
{
    // mOnlyDir serves two ways: Init reads it to decide whether the box shows, and an OK answer
    // overwrites it with the box's state, even when the box was hidden.
    if (Response.logical() && context().vars)
        context().vars->assign(QStringLiteral("mOnlyDir"),
                               Value(chkDisk->isChecked() ? QStringLiteral("Y") : QStringLiteral("N")));
    return true;
}

} // namespace remit
