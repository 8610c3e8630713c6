#pragma once

#include "core/errors/error_handler.h"

#include <QString>

namespace remit {

struct Variable;

// The two diagnostic listings the error log keeps with every error.

// The state of the program: the open tables of every listed session with their aliases, files,
// index files, orders, positions and locks, the folders, the libraries and the settings in force.
QString statusListing(const ErrorHandlerContext &context, const QDateTime &now);

// The memory variables with their scope, type and value. Passwords never appear: variables that
// hold one by name (the login, user and password dialogs' fields, anything named like a password
// or a PIN), any text equal to the password kept from the login, and stored password verifiers
// are listed with their value left out.
QString memoryListing(const Vars *vars, const QString &loginPassword);

// Whether a variable's value stays out of the memory listing.
bool isSecretName(const QString &name);
bool isSecretText(const QString &text, const QString &loginPassword);

} // namespace remit
