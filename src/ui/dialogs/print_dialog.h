#pragma once

#include "ui/window/formdialiog.h"

class QCheckBox;
class QStackedLayout;

namespace remit {

class ReportOutput;
class aoptiongroup;
class baseshapes;
class vimg;
class vlbl;
class vspn;

namespace report {

// The print dialog of the report library: runs one stored layout as a screen preview, or on the
// printer for a page range, after the printer dialog when "Настройка принтера" is ticked. Modal;
// its Response is true when the report was run through "Печать".
class print : public formdialiog {
    Q_OBJECT
public:
    print(const UiContext &context, ReportOutput &output, QWidget *parent = nullptr);
    ~print() override;

    QString ReportName;
    QString Cursor_Name;
    double n_print = 0;

    vlbl *CVivd;
    aoptiongroup *TVivd;
    vimg *AScr;
    vimg *APrn;
    vimg *Ppc;
    vlbl *Cstr;
    vlbl *Cstr1;
    vspn *Str1;
    vlbl *Cstr2;
    vspn *Str2;
    QCheckBox *TSetp;
    baseshapes *Vshp1;
    baseshapes *Vshp2;

    // Stores the layout's name and runs the base initialisation over `parent` (its data session,
    // centred over it). A development build (`debugMode`) starts on "Экран".
    bool Init(aform *parent, const QString &report, bool debugMode = false);
    // Opens the dialog modally over `parent` for `report`; true when the report was run.
    static bool open(const UiContext &context, ReportOutput &output, aform *parent, const QString &report);

    void cmdOKClickPrint();
    void PpcClick();
    void Option1Click();
    void Option2Click();
    void Str1Valid();
    void Str2Valid();

    bool KeyPress(QKeyEvent *event) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Destroy();
    void runReport();

    ReportOutput &m_output;
    QStackedLayout *m_pictures;
};

} // namespace report
} // namespace remit
