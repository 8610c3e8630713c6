#pragma once

// Private to platform/sheet: the only header that sees UNO. The public headers hand out plain Qt
// types, and every UNO failure becomes a SheetError here.

#include "platform/sheet/sheet_error.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <QString>
#include <QVariant>

#include <sys/types.h>

namespace css = com::sun::star;

namespace remit::sheet {

using rtl::OUString;

inline OUString toOU(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), sal_Int32(text.size()));
}

inline QString fromOU(const OUString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getStr()), text.getLength());
}

// Runs `work` and turns a UNO exception into a SheetError naming `what`.
template<typename F> auto unoCall(const char *what, F &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const css::uno::Exception &e) {
        throw SheetError(QString::fromLatin1(what) + QStringLiteral(": ") + fromOU(e.Message));
    }
}

// A running office as this process sees it.
struct OfficeConnection {
    pid_t pid = 0;         // the office's first process, when this process started it
    pid_t group = 0;       // its process group
    pid_t watchdog = 0;    // the process that kills the group should this one vanish
    int watchdogPipe = -1; // its pipe's write end, held by this process alone
    QString pipeName;
    QString baseDir;    // holds the profile and HOME
    bool owned = false; // started here (and so stopped here)
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::frame::XDesktop2> desktop;
};

// A file URL for a local path.
OUString fileUrl(const QString &path);

} // namespace remit::sheet
