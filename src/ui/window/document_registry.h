#pragma once

#include "platform/xbase/value.h"
#include "ui/window/form_context.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace remit {

class documents;
class obj_docum;

// The application object's registry of document holders: one row per holder created by name
// (NewDocument, ExecObject), emptied by ReleaseDocum. Holder classes are known by name within class
// libraries; a library's classes can be created once it is loaded. Document windows are known by
// the names a holder's MainForm gives.
class DocumentRegistry {
public:
    // Makes a holder; the arguments (0 to 4) are passed on to its initialisation and may be changed.
    using HolderFactory =
        std::function<std::unique_ptr<documents>(const UiContext &, DocumentRegistry &, QList<Value> &)>;
    using WindowFactory = std::function<obj_docum *(const UiContext &)>;

    // The framework's own library (holding `documents`) loaded, and the library "doc" (holding
    // `mydoc1`) known.
    explicit DocumentRegistry(const UiContext &context);
    ~DocumentRegistry();

    void addClass(const QString &library, const QString &className, HolderFactory factory);
    void addWindow(const QString &name, WindowFactory factory);
    // The libraries loaded, in load order, upper case.
    const QStringList &loadedLibraries() const { return m_loaded; }
    // A window of that name, or null.
    obj_docum *makeWindow(const QString &name) const;

    // Creates a holder of `tcClass` ("class" or "library,class") with up to four arguments and
    // enters it in the first free row. Returns the number of holders of the same name the registry
    // held already (0 for the first), or -1 when no holder results.
    int NewDocument(const QString &tcClass, QList<Value> args = {});
    // NewDocument, then the new holder is marked ModeCreated and shows its window with that copy
    // number. Returns NewDocument's result.
    int ExecObject(const QString &tcClass, QList<Value> args = {});
    // Empties row `lIDObject` when it holds a holder.
    void ReleaseDocum(int lIDObject);

    struct Row {
        std::unique_ptr<documents> object; // null: a free row
        QString name;
    };
    // DocClass: rows numbered from 1 as IDObject gives them.
    int rowCount() const { return int(m_rows.size()); }
    documents *holder(int row) const;
    QString rowName(int row) const;
    int LastDocum = 0;

private:
    UiContext m_context;
    std::vector<Row> m_rows;
    QStringList m_loaded;
    std::map<QString, std::map<QString, HolderFactory>> m_libraries; // upper-case names
    std::map<QString, WindowFactory> m_windows;
};

} // namespace remit
