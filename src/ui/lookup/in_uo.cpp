#include "ui/lookup/in_uo.h"

#include "platform/xbase/eval/vars.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "ui/controls/control_source.h"
#include "ui/lookup/sel_uo.h"
#include "ui/window/aform.h"
#include "ui/window/key_codes.h"
#include "ui/window/key_preview.h"
#include "ui/window/pictures.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace remit {

namespace {

const QString kKeyOrder = QStringLiteral("IX_ID");

int keyOf(const Value &v)
{
    return v.isNumeric() ? int(roundHalfAway(v.number(), 0)) : 0;
}

// Focus that goes with the window's deactivation (another window, a modal dialog over this one)
// or a context menu is no leaving of the field.
bool countsAsMove(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// ---- the box ----------------------------------------------------------------------------------

uo_textbox::uo_textbox(in_uo *field, QWidget *parent) : txtbase(parent), m_field(field)
{
    pauseKeyPreviewWhileFocused(this);
}

void uo_textbox::focusInEvent(QFocusEvent *event)
{
    txtbase::focusInEvent(event);
    m_field->boxEntered(event->reason());
    selectAll();
}

void uo_textbox::focusOutEvent(QFocusEvent *event)
{
    // The typed text goes to the bound variable first; the field's hooks then see it there.
    txtbase::focusOutEvent(event);
    m_field->boxLeft(event->reason());
}

void uo_textbox::keyPressEvent(QKeyEvent *event)
{
    if (isKey(event, KL_FIND)) {
        event->accept();
        m_field->openSelector();
        return;
    }
    // The window does not preview keys while the operator types here; confirming and cancelling
    // its dialog still work from the box.
    if (isKey(event, KL_CTRL_OPEN) || isKey(event, KL_ROLLBACK)) {
        if (aform *f = m_field->form(); f && f->KeyPress(event)) {
            event->accept();
            return;
        }
    }
    txtbase::keyPressEvent(event);
}

void uo_textbox::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    m_field->openSelector();
}

// ---- the field --------------------------------------------------------------------------------

in_uo::in_uo(QWidget *parent)
    : QFrame(parent), txtName(new txtbase(this)), cmdSelUO(new QPushButton(this)), lblF2S(new QLabel(this)),
      txtUO(new uo_textbox(this, this)), lblName(new QLabel(this))
{
    setProperty("lock_pos", Lock_Pos);
    setProperty("lock_size", Lock_Size);
    txtName->setObjectName(QStringLiteral("txtName"));
    cmdSelUO->setObjectName(QStringLiteral("cmdSelUO"));
    lblF2S->setObjectName(QStringLiteral("lblF2S"));
    txtUO->setObjectName(QStringLiteral("txtUO"));
    lblName->setObjectName(QStringLiteral("lblName"));

    txtName->setEnabled(false);
    txtName->setReadOnly(true);
    txtName->setFocusPolicy(Qt::NoFocus);
    txtName->hide();
    cmdSelUO->setIcon(pictureIcon(QStringLiteral("sprbook.bmp")));
    cmdSelUO->setCursor(Qt::PointingHandCursor);
    cmdSelUO->setToolTip(QStringLiteral("Вызов справочника"));
    cmdSelUO->setFocusPolicy(Qt::NoFocus);
    lblF2S->setText(QStringLiteral("(F2)"));
    lblF2S->hide();
    lblName->setText(QStringLiteral("Учтеный объект"));
    layOut();

    connect(cmdSelUO, &QPushButton::clicked, this, [this] { openSelector(); });
    connect(txtUO, &QLineEdit::textEdited, this, [this] { boxEdited(); });
}

in_uo::~in_uo() = default;

void in_uo::layOut()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(txtUO, 0, 1);
    grid->addWidget(cmdSelUO, 0, 2);
    grid->addWidget(lblF2S, 0, 3);
    grid->addWidget(txtName, 1, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    const int h = txtUO->sizeHint().height();
    cmdSelUO->setFixedSize(h, h);
    cmdSelUO->setIconSize(QSize(h - 6, h - 6));
    // The "(F2)" mark takes its place even while hidden, so the box keeps its width.
    QSizePolicy keep = lblF2S->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblF2S->setSizePolicy(keep);
}

QString in_uo::Caption() const
{
    return lblName->text();
}

void in_uo::setCaption(const QString &caption)
{
    if (!caption.isEmpty())
        lblName->setText(caption);
}

void in_uo::Enabled_Assign(bool enabled)
{
    setEnabled(enabled);
    txtUO->setEnabled(enabled);
    cmdSelUO->setEnabled(enabled);
}

aform *in_uo::form() const
{
    return KeyPreviewFilter::formOf(const_cast<in_uo *>(this));
}

DataSession *in_uo::session() const
{
    if (m_session)
        return m_session;
    aform *f = form();
    return f ? f->session() : nullptr;
}

WorkArea *in_uo::rows() const
{
    DataSession *s = session();
    return s && !CursorUO.isEmpty() ? s->find(CursorUO) : nullptr;
}

bool in_uo::hasRow() const
{
    WorkArea *r = rows();
    return r && !r->eof();
}

Value in_uo::rowValue(const QString &field) const
{
    WorkArea *r = rows();
    if (!r || r->eof())
        return {};
    const int i = r->fieldIndex(field);
    return i >= 0 ? r->value(i) : Value();
}

int in_uo::rowKey() const
{
    return keyOf(rowValue(FIELD_KEY));
}

// ---- rows -------------------------------------------------------------------------------------

void in_uo::copyRows(WorkArea &source)
{
    DataSession &s = *m_session;
    Schema schema;
    for (Field f : source.schema().fields()) {
        // The copy keeps the keys it is given.
        f.autoincNext = 0;
        f.autoincStep = 0;
        schema.append(f);
    }
    QString name;
    for (int n = 0;; ++n) {
        name = source.alias() + QString::number(n);
        if (!s.isUsed(name))
            break;
    }
    auto copy = Cursor::create(name, schema);
    RecordSource &from = source.source();
    for (qint64 r = 1; r <= from.recordCount(); ++r) {
        if (!from.isDeleted(r))
            copy->append(from.read(r));
    }
    const int key = schema.indexOf(FIELD_KEY);
    copy->addTag(kKeyOrder, [key](const Record &row) { return key >= 0 ? encodeKey(row.at(key)) : QByteArray(); });
    WorkArea &area = s.openCursor(copy, name, false);
    area.setOrder(kKeyOrder);
    area.goTop();
    CursorOrg = source.alias();
    CursorUO = name;
    m_ownsCopy = true;
}

void in_uo::takeRows(bool afresh)
{
    m_session = form() ? form()->session() : nullptr;
    if (!m_session)
        return;
    SelectGuard keepSelected(*m_session);
    WorkArea *source = nullptr;
    if (!CursorOrg.isEmpty())
        source = m_session->find(CursorOrg);
    else if (!afresh && !CursorUO.isEmpty())
        source = m_session->find(CursorUO);
    if (source) {
        copyRows(*source);
    } else {
        m_ownsCopy = false;
        if (GetUO)
            GetUO(*this);
        if (WorkArea *r = rows()) {
            // Searches run in key order whatever order the window gave its cursor.
            const int key = r->fieldIndex(FIELD_KEY);
            if (key >= 0 && !r->source().tag(kKeyOrder))
                r->source().addTag(kKeyOrder, [key](const Record &row) { return encodeKey(row.at(key)); });
            if (key >= 0)
                r->setOrder(kKeyOrder);
        }
    }
    applyFilter();
}

void in_uo::retakeRows()
{
    if (m_ownsCopy && m_session) {
        m_session->close(CursorUO);
        CursorUO = CursorOrg;
        m_ownsCopy = false;
    }
    takeRows(true);
}

void in_uo::applyFilter()
{
    WorkArea *r = rows();
    if (!r || Filter_Str.trimmed().isEmpty())
        return;
    const QString text = Filter_Str;
    DataSession *s = m_session;
    aform *f = form();
    Vars *vars = f ? f->context().vars : nullptr;
    r->setFilter(lookupFilter(text, s, vars));
}

void in_uo::releaseRows()
{
    // A window half taken down (hidden from its own destructor) may have lost its session already;
    // its cursors go with it.
    if (!m_session || !form())
        return;
    if (m_ownsCopy) {
        m_session->close(CursorUO);
        if (!CursorOrg.isEmpty())
            CursorUO = CursorOrg;
    } else if (WorkArea *r = rows()) {
        if (IsNeedCloseCursor)
            m_session->close(CursorUO);
        else
            r->clearFilter();
    }
    m_ownsCopy = false;
    m_session = nullptr;
    IsFirstGotFocus = true;
}

bool in_uo::positionOn(int key)
{
    WorkArea *r = rows();
    if (!r)
        return false;
    const int keyField = r->fieldIndex(FIELD_KEY);
    bool found = false;
    if (keyField >= 0 && !r->order().isEmpty())
        found = r->seek(Value(key));
    else if (keyField >= 0)
        found = r->locate([keyField, key](const WorkArea &a) { return keyOf(a.value(keyField)) == key; });
    if (!found)
        r->goTop();
    return found;
}

int in_uo::readKey(const QString &tableHint) const
{
    if (UO_ID_FIELD.trimmed().isEmpty())
        return 0;
    DataSession *s = session();
    aform *f = form();
    if (s && !tableHint.isEmpty()) {
        if (WorkArea *a = s->find(tableHint)) {
            const int i = a->fieldIndex(UO_ID_FIELD.trimmed());
            return i >= 0 ? keyOf(a->value(i)) : 0;
        }
    }
    const Value v = ControlSource(UO_ID_FIELD).read(f);
    if (!v.isNull())
        return keyOf(v);
    // A property of the window.
    if (f) {
        const QVariant p = f->widget()->property(UO_ID_FIELD.trimmed().toUtf8().constData());
        if (p.isValid())
            return p.toInt();
    }
    return 0;
}

// ---- entering, typing, leaving ----------------------------------------------------------------

void in_uo::boxEntered(Qt::FocusReason)
{
    if (IsFind) {
        // Back from the selector: the pick stands, the window's variable is not read again.
        IsFind = false;
        return;
    }
    // The focus coming back with the window's activation, while the field was never left.
    if (m_inside)
        return;
    m_inside = true;
    if (IsFirstGotFocus) {
        IsFirstGotFocus = false;
        takeRows();
    }
    OldValue = UO_ID = readKey(UO_ID_TABLE);
    {
        DataSession *s = session();
        if (s) {
            SelectGuard keepSelected(*s);
            positionOn(UO_ID);
        }
    }
    lblF2S->show();
}

void in_uo::boxEdited()
{
    if (IsFind)
        return;
    ViewUO();
}

void in_uo::showNameLine(bool shown)
{
    m_nameLineShown = shown;
    txtName->setVisible(shown);
}

void in_uo::ViewUO()
{
    if (!m_nameLineShown)
        showNameLine(true);
    const QString typed = txtUO->text();
    WorkArea *r = rows();
    if (typed.trimmed().isEmpty()) {
        UO_ID = 0;
        if (IsClearValue)
            txtName->clear();
        return;
    }
    if (!r) {
        UO_ID = 0;
        txtName->clear();
        return;
    }
    const LookupColumns columns{r->fieldIndex(FIELD_DIGITAL), r->fieldIndex(FIELD_STRING)};
    if (searchLookup(*r, rule(), typed, columns)) {
        UO_ID = rowKey();
        txtName->setText(lookupCodeText(r->value(columns.code)) + QStringLiteral("  ")
                         + (columns.name >= 0 ? r->value(columns.name).text().trimmed() : QString()));
    } else {
        UO_ID = 0;
        txtName->clear();
    }
}

void in_uo::callUpdateData()
{
    if (UpdateData)
        UpdateData(*this);
}

void in_uo::boxLeft(Qt::FocusReason reason)
{
    if (IsFind || !countsAsMove(reason))
        return;
    m_inside = false;
    if (txtUO->text().trimmed().isEmpty()) {
        UO_ID = 0;
    } else if (IsClearValue) {
        // The box shows what was chosen. A key kept from the window that the rows lack, left
        // untouched by the operator, keeps its text.
        if (UO_ID == 0)
            txtUO->setText(QString());
        else if (hasRow() && rowKey() == UO_ID)
            txtUO->setText(rowValue(FIELD_STRING).text().trimmed());
    }
    showNameLine(false);
    lblF2S->hide();
    callUpdateData();
    if (OldValue != UO_ID)
        callUpdateData();
}

// ---- the selector -----------------------------------------------------------------------------

void in_uo::openSelector()
{
    if (IsFind)
        return;
    aform *f = form();
    if (!f)
        return;
    if (IsFirstGotFocus) {
        IsFirstGotFocus = false;
        takeRows();
    }
    QString table = UO_ID_TABLE;
    if (table.isEmpty() && !txtUO->ControlSource().isEmpty()) {
        const QString bound = txtUO->ControlSource();
        const qsizetype dot = bound.indexOf(u'.');
        table = dot > 0 ? bound.left(dot) : bound;
    }
    UO_ID = readKey(table);
    if (DataSession *s = session()) {
        SelectGuard keepSelected(*s);
        positionOn(UO_ID);
    }
    IsFind = true;
    const int picked = sel_uo::pick(f, Value(UO_ID), CaptionSel, Tabl_Name, Filter_Str);
    if (picked > 0) {
        UO_ID = picked;
        DataSession *s = session();
        if (s) {
            SelectGuard keepSelected(*s);
            if (!positionOn(picked)) {
                // The window's cursor gained rows after the copy was taken: take it afresh.
                retakeRows();
                positionOn(picked);
            }
        }
        if (hasRow() && rowKey() == picked)
            txtUO->setText(rowValue(FIELD_STRING).text());
        callUpdateData();
    }
    // The field was not left while the selector ran: the focus that comes back is no entering of
    // it, so the pick stands and the window's variable is not read again.
    m_inside = true;
    txtUO->setFocus(Qt::ActiveWindowFocusReason);
    IsFind = false;
}

void in_uo::storeKeyAndName(const QString &keyVariable, const QString &nameVariable)
{
    aform *f = form();
    Vars *vars = f ? f->context().vars : nullptr;
    if (!vars)
        return;
    if (UO_ID == 0) {
        vars->assign(keyVariable, Value(0));
        // A free-text field keeps what was typed, which its box has stored already.
        if (IsClearValue)
            vars->assign(nameVariable, Value(QString()));
    } else if (hasRow() && rowKey() == UO_ID) {
        vars->assign(keyVariable, Value(UO_ID));
        vars->assign(nameVariable, Value(rowValue(FIELD_STRING).text().trimmed()));
    } else {
        vars->assign(keyVariable, Value(UO_ID));
    }
    f->RefreshForm();
}

// ---- life -------------------------------------------------------------------------------------

void in_uo::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (CursorUO.isEmpty())
        CursorUO = QStringLiteral("CursorUO");
    setProperty("lock_pos", Lock_Pos);
    setProperty("lock_size", Lock_Size);
}

void in_uo::hideEvent(QHideEvent *event)
{
    // The field's window closes (or the field is put away): its copy goes, and the next entry takes
    // the rows afresh. A window minimised or covered sends no such event.
    if (!event->spontaneous()) {
        releaseRows();
        m_inside = false;
    }
    QFrame::hideEvent(event);
}

} // namespace remit
