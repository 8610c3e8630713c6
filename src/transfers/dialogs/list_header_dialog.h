#pragma once

#include "transfers/dialogs/dialog_model.h"

namespace remit {

// spis_addedit: the list header dialog, without its widgets. It edits the caller's list variables
// (number pr01, date pr02, batch pr03, sender pr04/prname04/pr05, contract flag pr_04, the transfer
// group pr06 ... pr09 with the currency's type pr07_, the fee group pr10 ... pr13), keeps the fee
// group equal to the transfer group while the transfer currency is the national one, and on OK
// checks the header in a fixed order and registers a new sender organisation or account when the
// operator agrees. The caller's session holds ListSpis (its current row the list, or none), ListUNN,
// ListVal, ListSch and ListBank.
class ListHeaderDialogModel : public DialogModel {
public:
    // Opens the dialog in `mode` (ADD or EDIT; ADD when empty) and shows it a first time.
    ListHeaderDialogModel(TransferEnv &env, const QString &mode);

    QString mode() const { return m_mode; }
    QString caption() const override;
    bool isEnabled(const QString &name) const override;
    bool isVisible(const QString &name) const override;
    // The account look-ups list only the chosen organisation's accounts.
    QString filterOf(const QString &name) const override;

    void lookupLeft(const QString &name, int key, int keyOnEntry) override;
    // The fee group follows a national transfer currency.
    void refresh() override;
    DialogVerdict ok() override;

private:
    bool workingList() const;
    void organisationLeft(int key, const QString &typed);
    void currencyLeft(bool feeGroup, int key);
    void bankLeft(bool feeGroup, int key);
    void accountLeft(bool feeGroup, int key, int keyOnEntry);
    void setOrganisation(double key);
    void setCurrency(bool feeGroup, double key, bool withType);
    void setBank(bool feeGroup, double key);
    DialogVerdict registerAccount(bool feeGroup);

    QString m_mode;
    bool m_contractShown = false;
    bool m_contractEnabled = true;
    double m_accountsOf = 0; // the organisation whose accounts the look-ups list; 0 all
};

// The variables of the list header dialog, as the working lists window declares them.
const QStringList &listHeaderVariables();

} // namespace remit
