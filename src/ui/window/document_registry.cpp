/*
 * Makes document holders from class names and keeps each in a numbered row until it is released.
 * NewDocument searches the loaded libraries, runs the factory found, and records the row it filled
 * in LastDocum; ExecObject reads LastDocum to show that holder, whose Show comes back to
 * makeWindow for the window itself. Rows are reused but not erased while the registry lives, so an
 * IDObject stays valid as its neighbours come and go.
 */
#include "ui/window/document_registry.h"

#include "ui/window/documents.h"
#include "ui/window/obj_docum.h"

namespace remit {

namespace {

const QString kFramework = QStringLiteral("BASE");
const QString kDocLibrary = QStringLiteral("DOC");

} // namespace

DocumentRegistry::DocumentRegistry(const UiContext &context) : m_context(context)
{
    m_loaded << kFramework;
    addClass(kFramework, QStringLiteral("documents"), [](const UiContext &c, DocumentRegistry &r, QList<Value> &args) {
        auto holder = std::make_unique<documents>(c, &r);
        holder->Init(args);
        return holder;
    });
    // Registered but not loaded: "mydoc1" alone finds nothing until some call has named the
    // library, as in "doc,mydoc1".
    addClass(kDocLibrary, QStringLiteral("mydoc1"), [](const UiContext &c, DocumentRegistry &r, QList<Value> &args) {
        std::unique_ptr<documents> holder = std::make_unique<mydoc1>(c, &r);
        holder->Init(args);
        return holder;
    });
}

DocumentRegistry::~DocumentRegistry()
{
    // Holders close their windows, which look themselves up here: empty the rows first.
    std::vector<Row> rows;
    rows.swap(m_rows);
    for (Row &row : rows)
        row.object.reset();
}

void DocumentRegistry::addClass(const QString &library, const QString &className, HolderFactory factory)
{
    // Names are stored trimmed and in upper case, the form the lookups use; a repeated name
    // replaces the earlier factory.
    m_libraries[library.trimmed().toUpper()][className.trimmed().toUpper()] = std::move(factory);
}

void DocumentRegistry::addWindow(const QString &name, WindowFactory factory)
{
    m_windows[name.trimmed().toUpper()] = std::move(factory);
}

obj_docum *DocumentRegistry::makeWindow(const QString &name) const
{
    const auto it = m_windows.find(name.trimmed().toUpper());
    return it == m_windows.end() ? nullptr : it->second(m_context);
}

documents *DocumentRegistry::holder(int row) const
{
    return row >= 1 && row <= rowCount() ? m_rows[size_t(row - 1)].object.get() : nullptr;
}

QString DocumentRegistry::rowName(int row) const
{
    return row >= 1 && row <= rowCount() ? m_rows[size_t(row - 1)].name : QString();
}

int DocumentRegistry::NewDocument(const QString &tcClass, QList<Value> args)
{
    QString className = tcClass.toUpper();
    // "doc,mydoc1" splits into "DOC" and "MYDOC1". The library stays loaded for later calls, even
    // when this one creates nothing.
    if (const qsizetype comma = className.indexOf(u','); comma > 0) {
        const QString library = className.left(comma).trimmed();
        className = className.mid(comma + 1);
        if (!m_loaded.contains(library))
            m_loaded << library;
    }
    className = className.trimmed();
    while (args.size() > 4)
        args.removeLast();

    std::unique_ptr<documents> object;
    // The first loaded library that holds a class of that name makes it.
    for (const QString &library : std::as_const(m_loaded)) {
        const auto lib = m_libraries.find(library);
        // A library can be loaded by name without having registered classes, so it is passed over.
        if (lib == m_libraries.end())
            continue;
        const auto cls = lib->second.find(className);
        if (cls != lib->second.end()) {
            // The factory runs the holder's Init before a row is chosen, so IDObject is still 0
            // there.
            object = cls->second(m_context, *this, args);
            break;
        }
    }
    if (!object)
        return -1;

    // Copies are counted by the object's Name, not by the class asked for, and the row keeps the
    // name as it is now.
    const QString name = object->Name.toUpper();
    int copies = 0;
    int free = 0;
    for (int i = 0; i < rowCount(); ++i) {
        // With rows A, free, A, a new A gets row 2 and the result is 2.
        if (!m_rows[size_t(i)].object) {
            if (free == 0)
                free = i + 1;
        } else if (m_rows[size_t(i)].name == name) {
            ++copies;
        }
    }
    if (free == 0) {
        m_rows.push_back(Row{});
        free = rowCount();
    }
    object->IDObject = free;
    m_rows[size_t(free - 1)] = Row{std::move(object), name};
    LastDocum = free;
    return copies;
}

int DocumentRegistry::ExecObject(const QString &tcClass, QList<Value> args)
{
    const int copy = NewDocument(tcClass, std::move(args));
    if (copy >= 0) {
        // The result of Show is not used: a holder whose window fails to open keeps its row.
        if (documents *created = holder(LastDocum)) {
            created->ModeCreated = true;
            created->Show(copy);
        }
    }
    return copy;
}

void DocumentRegistry::ReleaseDocum(int lIDObject)
{
    // Covers numbers out of range as well as free rows.
    if (!holder(lIDObject))
        return;
    // Taken out of its row first, so a window it closes finds the row free already.
    std::unique_ptr<documents> gone = std::move(m_rows[size_t(lIDObject - 1)].object);
    m_rows[size_t(lIDObject - 1)].name.clear();
}

} // namespace remit
