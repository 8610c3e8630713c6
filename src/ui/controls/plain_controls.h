#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace remit {

// The base controls that add nothing but the resizer's two layout properties (lock_pos and
// lock_size, both 0) to the toolkit's controls, and their few defaults.

class vlbl : public QLabel {
    Q_OBJECT
public:
    explicit vlbl(QWidget *parent = nullptr);
};

// The label class of all windows.
class labelbase : public vlbl {
    Q_OBJECT
public:
    using vlbl::vlbl;
};

class vtxt : public QLineEdit {
    Q_OBJECT
public:
    explicit vtxt(QWidget *parent = nullptr);
    QString cCalendarClass = QStringLiteral("Base,Calendar");
    QString FindField;
    bool lShortCutMenuEnabled = true;
};

class vcbo : public QComboBox {
    Q_OBJECT
public:
    explicit vcbo(QWidget *parent = nullptr);
};

class vlst : public QListWidget {
    Q_OBJECT
public:
    explicit vlst(QWidget *parent = nullptr);
};

class vspn : public QSpinBox {
    Q_OBJECT
public:
    explicit vspn(QWidget *parent = nullptr);
};

class vcnt : public QFrame {
    Q_OBJECT
public:
    explicit vcnt(QWidget *parent = nullptr);
};

class vimg : public QLabel {
    Q_OBJECT
public:
    explicit vimg(QWidget *parent = nullptr);
    // Shows a picture of the program by its name ("bitmaps\edit.bmp").
    void setPicture(const QString &name);
};

// An option group: two buttons "Option1" (value 1) and "Option2" (value 2), value 1 at start.
class aoptiongroup : public QFrame {
    Q_OBJECT
public:
    explicit aoptiongroup(QWidget *parent = nullptr);
    int value() const;
    void setValue(int value);
    QRadioButton *option(int value) const;

signals:
    void valueChanged(int value);

private:
    QButtonGroup *m_group;
};

// The frames of the dialogs.
class baseshapes : public QFrame {
    Q_OBJECT
public:
    explicit baseshapes(QWidget *parent = nullptr);
};

// The status bar of a window, along its bottom edge.
class stbar : public QStatusBar {
    Q_OBJECT
public:
    explicit stbar(QWidget *parent = nullptr);
};

// The check box named `export` (a word the language keeps for itself); no window uses it.
class export_ : public QCheckBox {
    Q_OBJECT
public:
    explicit export_(QWidget *parent = nullptr);
};

} // namespace remit
