#include "core/login/login_password.h"

#include <QByteArray>

#include <sodium.h>

#include <stdexcept>

namespace remit {

namespace {

void ensureSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

// The password as the hash sees it: trimmed, in UTF-8, so every workstation hashes the same bytes.
// The buffer is wiped when it goes, so the plain text does not stay behind in freed memory.
class SecretBytes {
public:
    explicit SecretBytes(const QString &password) : m_bytes(password.trimmed().toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return (unsigned long long)m_bytes.size(); }

private:
    QByteArray m_bytes;
};

} // namespace

QString makePasswordVerifier(const QString &password)
{
    ensureSodium();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("the password verifier cannot be made (out of memory)");
    return QString::fromLatin1(out);
}

bool isPasswordVerifier(const QString &verifier)
{
    return verifier.trimmed().startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
        || verifier.trimmed().startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool passwordMatches(const QString &verifier, const QString &password)
{
    const QByteArray stored = verifier.trimmed().toLatin1();
    if (!isPasswordVerifier(verifier) || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    ensureSodium();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

QString generatePassword(int length)
{
    ensureSodium();
    // No 0/O, 1/l/I: the password is read off a terminal and typed in by hand.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const uint32_t size = uint32_t(sizeof(alphabet) - 1);
    QString result;
    for (int i = 0; i < length; ++i)
        result += QLatin1Char(alphabet[randombytes_uniform(size)]);
    return result;
}

} // namespace remit
