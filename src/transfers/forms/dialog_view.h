#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace remit {

class DialogModel;
class formdialiog;
class in_uo;
struct DialogControl;

// The widgets of a dialog over its model. It makes each control's widget by the control's kind (a
// text or amount box, a check box, a lookup field of the kind's search, a box shown only), named as
// the control and bound to its variable, and ties it to the model: a box left, a check box clicked,
// a lookup left or picked tells the model, and then every widget shows again the model's enabled
// and visible states and the variables. OK runs the model's checks and puts the focus where they
// say. The form only lays the widgets out.
class DialogView : public QObject {
    Q_OBJECT
public:
    DialogView(formdialiog &form, DialogModel &model);

    // The widget of the model's control `name`, made at the first call (null for no such control).
    QWidget *widget(const QString &name);
    in_uo *lookup(const QString &name);
    // A label whose text the model sets (the model's labelText), or a plain label when it sets none;
    // a page's label carries the page in its name ("page2.Labelbase11").
    QLabel *label(const QString &name, const QString &text = {});
    // The widget the model's control name stands for, without making one.
    QWidget *widgetOf(const QString &name) const;

    // Shows the model's states and the variables again (after the form's own changes too).
    void refresh();
    // Runs OK's checks: true when the model accepts; otherwise the focus goes to the control named.
    bool confirm();
    // The form is going: its boxes lose the focus as they are destroyed, which is no leaving, and
    // the model hears of nothing more.
    void detach();

signals:
    // The widgets were shown again; the form follows with what it lays out itself (a page).
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *make(const DialogControl &control);
    void left(const QString &name);
    void run(const QString &event, const std::function<void()> &work);

    formdialiog &m_form;
    DialogModel &m_model;
    QHash<QString, QWidget *> m_widgets; // by the model's full control name, upper case
    QHash<QObject *, QString> m_names;   // the boxes whose leaving the model hears of
    QHash<QString, QLabel *> m_labels;
    bool m_refreshing = false;
};

} // namespace remit
