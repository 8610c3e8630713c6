// A dialog with two lookup fields, for looking at them: a currency field in which "рубль" has been
// typed (the found row shows under the box) and a bank field holding a chosen bank. It quits after
// REMIT_DEMO_SECONDS (5); with REMIT_DEMO_SELECTOR set the bank field's selector opens as well.
#include "core/lookups/lookup_fixture.h"
#include "lookup_dialog.h"
#include "platform/xbase/eval/vars.h"
#include "ui/dialogs/qt_prompter.h"
#include "ui/lookup/in_uo_key.h"
#include "ui/window/translations.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

using namespace remit;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadQtTranslations(&app);
    QtPrompter prompter(nullptr);
    Vars vars;
    vars.setPublic(QStringLiteral("pr02"), Value(0));
    vars.setPublic(QStringLiteral("prName02"), Value(QString()));
    vars.setPublic(QStringLiteral("pr03"), Value(7));
    vars.setPublic(QStringLiteral("prName03"), Value(QStringLiteral("Беларусбанк")));
    UiContext context;
    context.prompter = &prompter;
    context.vars = &vars;

    test::lookup_dialog dialog(context);
    dialog.usePrivateSession();
    test::makeCurrencies(*dialog.session());
    test::makeBanks(*dialog.session());
    dialog.addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                           QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
    auto *bank =
        dialog.addField<in_uo_key>(QStringLiteral("ListBank"), QStringLiteral("pr03"), QStringLiteral("prName03"),
                                   QStringLiteral("Банк"), QStringLiteral("Выбор банка"));
    bank->Filter_Str = QStringLiteral("uo_id > 0");
    dialog.finish();
    dialog.Init(nullptr);
    dialog.resize(520, 230);
    dialog.move(40, 40);
    dialog.show();

    QTimer::singleShot(300, &dialog, [&] {
        auto *currency = dialog.findChild<in_uo *>(QStringLiteral("inpr02"));
        dialog.activateWindow();
        currency->txtUO->setFocus(Qt::TabFocusReason);
        for (const QChar ch : QStringLiteral("рубль")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(currency->txtUO, &press);
        }
        // With REMIT_DEMO_SELECTOR set, the bank field's selector opens over the dialog.
        if (qEnvironmentVariableIsSet("REMIT_DEMO_SELECTOR"))
            QTimer::singleShot(300, bank, [bank] { bank->openSelector(); });
    });
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("REMIT_DEMO_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 5) * 1000, &app, &QApplication::quit);
    return app.exec();
}
