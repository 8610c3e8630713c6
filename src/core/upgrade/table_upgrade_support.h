#pragma once

// Shared by the files of the table upgrade; not for other code.

#include "core/upgrade/table_upgrade.h"
#include "platform/xbase/table/table.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace remit::upgrade {

// The field list of a table file, read from its header alone: no lock is taken, so a table other
// workstations hold (even exclusively) can be tested for its layout. Empty when there is no
// readable table at `path`.
std::optional<Schema> readLayout(const QString &path);

// Field kinds as the platform's TYPE() tells them apart.
bool isText(const Schema &schema, const QString &field);     // C
bool isNumber(const Schema &schema, const QString &field);   // N, F, I, B
bool isCurrency(const Schema &schema, const QString &field); // Y
// The width of a text field; 0 when there is no such text field.
int textWidth(const Schema &schema, const QString &field);

// A table of the base directory opened for the upgrade, with two tries in immediate succession;
// null when both fail for whatever reason (in use, missing, unreadable).
std::unique_ptr<Table> openForUpgrade(const UpgradeContext &context, const QString &name, bool exclusive = true);

// A step that fails on the way (a full disk, a damaged table) is left for the next login; the
// upgrade and the login go on.
void reportSkipped(const char *step, const std::exception &error);
template<typename Step> void guarded(const char *step, Step run)
{
    try {
        run();
    } catch (const std::exception &e) {
        reportSkipped(step, e);
    }
}

// A field as the catalogue defines it for the current layout of `table`.
Field catalogField(const QString &table, const QString &field);

// The table's layout with `names` appended where missing, and the sources restructure() wants.
struct NewLayout {
    Schema schema;
    QList<int> sources;
};
NewLayout sameLayout(const Schema &schema);
void appendMissing(NewLayout &layout, const QList<Field> &fields);

// A file of the base directory named as the configuration names the directory: "Base\v07.dbf".
QString shownPath(const UpgradeContext &context, const QString &fileName);

// The notice shown while a step works; cleared when the step ends, however it ends.
class Notice {
public:
    Notice(const UpgradeContext &context, const QString &text);
    ~Notice();
    Notice(const Notice &) = delete;
    Notice &operator=(const Notice &) = delete;

private:
    Prompter *m_prompter;
};

// One field a drop-in file must carry: its name and its kind, 'C' for text, 'N' for any number.
struct DropInField {
    const char *name;
    char kind;
};

// A drop-in file read whole before anything is merged: the values of the asked fields, in file
// order, rows marked deleted left out. Text fields are read at full width; nulls arrive as nulls.
struct DropIn {
    QString path;  // native path of the file
    QString shown; // as the base directory is configured, for messages: "BASE\banks.dbf"
    std::vector<Record> rows;
};

// Reads the drop-in `fileName` of the base directory. Nullopt when the file is missing or another
// workstation is merging it (both silently), or when it is no readable table with the fields
// asked for: then the user is told why and the file stays where it is.
std::optional<DropIn> readDropIn(const UpgradeContext &context, const QString &fileName,
                                 const QList<DropInField> &fields);
// A drop-in whose values do not fit the table they go to is refused the same way.
void refuseDropIn(const UpgradeContext &context, const DropIn &file, const QString &reason);
// Deletes the drop-in file once it has been applied.
void removeDropIn(const DropIn &file);

// A value made to fit `field` before any row is written; a null becomes the blank value where the
// field takes none. Throws XbaseError (type mismatch, overflow) for a value that cannot go there.
Value fitted(const Field &field, const Value &value);

// Writes `changes` (field index -> value) to the row when any of them differs from what it holds,
// so a merge that finds nothing new leaves the file as it was.
bool writeChanged(Table &table, qint64 recno, const QList<QPair<int, Value>> &changes);

// Steps of dbf_upg that live in files of their own.
// v20 and v20_: the two columns the lists gained; for v20 the stored copies are put on the list
// for recoding before v20__18 appears.
void upgradeLists(const UpgradeContext &context, const QString &name, bool withRecoding);
// v07: the address columns of the older layout moved into v24. False after the message when v07
// (or v24) cannot be had.
bool moveAddresses(const UpgradeContext &context);

// The stored incoming copies that still wait for their recoding, kept in the base directory from
// the run that adds v20__18 until a run had the journal to itself.
enum class RecodeList { Written, NothingToRecode, JournalUnavailable };
RecodeList writeRecodeList(const UpgradeContext &context);
bool recodeListPending(const UpgradeContext &context);
QString recodeListPath(const UpgradeContext &context);

} // namespace remit::upgrade
