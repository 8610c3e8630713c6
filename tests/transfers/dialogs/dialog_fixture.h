#pragma once

// The transfer fixture's reference rows with what the dialogs look up besides (postal-code masks,
// budget-account masks, street names, another operator's list), the working window's cursors, and
// the transfer context filled as the working window fills it before a dialog opens.

#include "../reference_rows.h"

#include "transfers/dialogs/dialog_setup.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_context.h"
#include "transfers/working_lists.h"

#include <QTest>

#include <memory>

namespace remit::test {

class DialogFixture : public TransferFixture {
public:
    DialogFixture()
    {
        seedReference(*this);
        addTariff(*this);
        addCoded(*this, 60, 112, "Беларусь", "######");
        addCoded(*this, 62, 1, "BY##$$$$3602################");
        for (const auto &[code, street] : {std::pair{1, "ЛЕНИНА"}, {2, "СОВЕТСКАЯ"}, {3, "ГАГАРИНА"}})
            addCoded(*this, 2259, code, QString::fromUtf8(street));
        // Another operator's list of the same number comes first in table order; number 6 is theirs alone.
        ListRow others(5);
        others.owner = 2;
        othersList = addList(*this, others);
        list = addList(*this, ListRow(5));
        ListRow theirs(6);
        theirs.owner = 2;
        onlyTheirs = addList(*this, theirs);
        ListRow dollars(7);
        dollars.currency = 2;
        dollars.account = 2;
        dollarList = addList(*this, dollars);
        transfer = addTransfer(*this, list, TransferRow(1, 100, 5, 0, 1));
        openWorkingCursors(env);
    }

    Record listRow(double key)
    {
        auto t = openShared(QStringLiteral("v20_"));
        for (qint64 r = 1; r <= t->recordCount(); ++r) {
            if (t->read(r).at(0).number() == key)
                return t->read(r);
        }
        return {};
    }

    // The context of a new transfer of `list` in a scope of its own, as the working window fills it,
    // with ListSpis on that list.
    void addingTo(double key)
    {
        context = std::make_unique<TransferContext>(vars);
        LookupRows lookups(session);
        const Record row = listRow(key);
        showListToDialogs(env, row, SchemaCatalog::schema(QStringLiteral("v20_")));
        QVERIFY(setAddingContext(env, lookups, ContextList::fromRow(row, SchemaCatalog::schema("v20_")), nullptr));
    }

    // The same for the stored transfer `key` of the working list.
    void editing(double key, double docState = 0)
    {
        context = std::make_unique<TransferContext>(vars);
        LookupRows lookups(session);
        auto t = openShared(QStringLiteral("v21_"));
        Record row;
        for (qint64 r = 1; r <= t->recordCount(); ++r) {
            if (t->read(r).at(0).number() == key)
                row = t->read(r);
        }
        ContextTransfer transfer = ContextTransfer::fromRow(row, t->schema());
        transfer.docState = docState;
        auto amounts = openShared(QStringLiteral("v25_"));
        transfer.totals = amountTotals(*amounts, key);
        const Record l = listRow(transfer.list);
        showListToDialogs(env, l, SchemaCatalog::schema(QStringLiteral("v20_")));
        QVERIFY(setEditingContext(env, lookups, ContextList::fromRow(l, SchemaCatalog::schema("v20_")), transfer));
    }

    // What a complete new transfer to a person holds: 100 BYN to ИВАНОВ ИВАН in Minsk.
    void aPerson()
    {
        vars.assign("pr05", Value::currencyFromDouble(100));
        vars.assign("pr09", Value(1));
        vars.assign("prname09", Value("По республике"));
        vars.assign("pr10", Value(1));
        vars.assign("prname10", Value("Обычный"));
        vars.assign("pr21", Value(1));
        vars.assign("prname21", Value("220030"));
        vars.assign("prname25", Value("МИНСК"));
        vars.assign("pr22", Value("ИВАНОВ"));
        vars.assign("pr23", Value("ИВАН"));
    }

    double list = 0, othersList = 0, onlyTheirs = 0, dollarList = 0, transfer = 0;
    std::unique_ptr<TransferContext> context;
};

} // namespace remit::test
