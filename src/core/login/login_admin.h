#pragma once

#include <QString>

namespace remit {

// The first administrator of an installation: without one nobody could log in, add users or set
// their passwords. Rows carried over from the older layout hold no verifier and cannot log in, so
// an installation taken over from it gets its administrator the same way.
inline const QString kFirstAdminLogin = QStringLiteral("ADMIN");

enum class FirstAdmin {
    Kept,        // a live administrator with a password verifier exists: nothing was changed
    Created,     // a new row ADMIN, role "A", with the password
    PasswordSet, // the live administrator row ADMIN had no verifier; it now has the password
};

// Makes sure the users table at `v09Path` has an administrator who can log in, under the file
// lock. The password is the caller's (given by the person installing, or generated and shown to
// them); it must not be empty. Throws std::runtime_error or XbaseError with a message.
FirstAdmin ensureFirstAdministrator(const QString &v09Path, const QString &password);

} // namespace remit
