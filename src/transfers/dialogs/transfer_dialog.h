#pragma once

#include "transfers/dialogs/dialog_model.h"

#include <array>

namespace remit {

// per_addedit: the transfer dialog, without its widgets. It edits the transfer context its caller
// declared and filled (the caller's variables), keeps the fee, extra services and VAT current by
// the fee calculation, and on OK checks the entries in a fixed order, registers a new recipient
// account or postal code when the operator agrees and runs the stored rules. The caller's session
// holds ListSpis on the transfer's list, ListVal on its transfer currency, ListPerSum and the
// lookup cursors; the dialog adds ListSchV.
//
// The recipient area is two pages, "page1" (a person) and "page2" (an organisation's account), with
// the same address block on each; their controls are named with the page ("page2.SelInd"), and a
// short name stands for the control of the page in front.
class TransferDialogModel : public DialogModel {
public:
    // Opens the dialog in `mode` (ADD, EDIT, COPY, VIEW, MESS, KATEG; ADD when empty): the page of
    // the recipient kind, the mode's enabled set, the lock, ListSchV and the first display, which
    // runs the fee calculation.
    TransferDialogModel(TransferEnv &env, const QString &mode);

    QString mode() const { return m_mode; }
    QString caption() const override;
    // The page in front: 1 a person, 2 an organisation's account.
    int page() const { return m_page; }
    bool isEnabled(const QString &name) const override;
    bool isVisible(const QString &name) const override;
    // Labelbase11 (the street's label), LabelBase6 and LabelBase10 (the currencies).
    QString labelText(const QString &name) const override;

    void left(const QString &name) override;
    void lookupLeft(const QString &name, int key, int keyOnEntry) override;
    void clicked(const QString &name) override;
    // Every refresh of the fee boxes recomputes the fees.
    void refresh() override { findsumtarif(); }
    DialogVerdict ok() override;

    // The live fee calculation: the amount rounded to the transfer currency's nominal, then
    // count_tarif for the list's sender and currency. Only in ADD, EDIT and COPY.
    void findsumtarif();

    // The stored message holds 140 characters.
    static constexpr int StoredMessageLength = 140;

protected:
    QString resolve(const QString &name) const override;

private:
    void addCommonControls();
    void addPageControls(int page);
    bool editing() const; // ADD, EDIT or COPY
    bool locked(const QString &shortName) const;
    int pageOf(const QString &name) const;
    static QString shortOf(const QString &name);

    // The recipient pages' rules, each run when its look-up is left or picked.
    void postalCodeLeft(int page, int key);
    void countryLeft(int key);
    void streetTypeLeft(int key);
    void streetLeft(int key);
    void codedLeft(const QString &cursor, const QString &keyVar, const QString &nameVar, int key);
    void taxpayerLeft(int key);
    void bankLeft(int key);
    void accountLeft(int key, int keyOnEntry);
    void paymentCodeLeft(int key);
    void ownerAddress(double organisation);
    bool isBudgetAccount() const;

    // Checks of OK that need more than a line.
    DialogVerdict checkListNumber();
    DialogVerdict checkRecipientAccount();
    DialogVerdict checkPostalCode();
    int storedMessageLength() const;

    QString m_mode;
    int m_page = 1;
    // Country and region of each page are open while its postal code is not in the directory.
    std::array<bool, 2> m_addressOpen = {false, false};
    bool m_budget = false;
    QString m_streetLabel = QStringLiteral("улица");
};

} // namespace remit
