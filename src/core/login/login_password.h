#pragma once

#include <QString>

namespace remit {

// Passwords are kept only as a salted Argon2id verifier (libsodium's encoded string: algorithm,
// work factors, salt and hash in one ASCII text of about 100 characters). Leading and trailing
// blanks never count; letters keep their case.

// A new verifier for `password`, with a fresh random salt. Throws std::runtime_error when the
// library cannot work (out of memory), so a failure never stores an empty verifier.
QString makePasswordVerifier(const QString &password);

// True when `verifier` is a salted verifier that accepts `password`. An empty or foreign text
// accepts nothing.
bool passwordMatches(const QString &verifier, const QString &password);

// Whether a stored text is a salted verifier at all (rows of the older layout hold none).
bool isPasswordVerifier(const QString &verifier);

// A random password of `length` letters and digits that cannot be mistaken for one another, for
// the first administrator of a new installation.
QString generatePassword(int length = 12);

} // namespace remit
