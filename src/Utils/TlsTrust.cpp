/*
 * Decides whether a TLS server's certificate is accepted, by the usual chain check or by one
 * pinned SHA-256 fingerprint, and records what the server showed. Apply prepares a curl handle;
 * when connecting, libcurl calls Context, which ties the trust object to the SSL context, and
 * OpenSSL then calls Verify, which finds that object again and writes its findings there.
 */
#include "Utils/TlsTrust.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QByteArray>

#include <memory>

namespace grabwire {

namespace {

constexpr int kSha256Size = 32;

// The index under which an SSL context carries its TTlsTrust.
int TrustIndex()
{
    // Context stores and Verify reads under this index, so it is requested once and then kept for
    // the whole process.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

QString NameText(const X509_NAME* AName)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // Without ESC_MSB, non-ASCII letters stay UTF-8 instead of becoming backslash escapes.
    if (!bio || AName == nullptr
        || X509_NAME_print_ex(bio.get(), AName, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        return {};
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, length);
}

QString FingerprintOf(const X509* ACertificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(ACertificate, EVP_sha256(), digest, &length) != 1) {
        return {};
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex(':').toUpper());
}

} // namespace

struct TTlsCallbacks {
    // Called by OpenSSL for the certificates of the chain, where depth 0 is the server's own.
    // Returning 0 ends the handshake, 1 lets it go on.
    static int Verify(int APreverifyOk, X509_STORE_CTX* AStore)
    {
        const auto* ssl = static_cast<const SSL*>(
            X509_STORE_CTX_get_ex_data(AStore, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* trust = ssl == nullptr
            ? nullptr
            : static_cast<TTlsTrust*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TrustIndex()));
        if (trust == nullptr) {
            return 0;
        }
        const int depth = X509_STORE_CTX_get_error_depth(AStore);
        // The first problem is the one kept, and it stays recorded even when a matching pin
        // overrides it.
        if (APreverifyOk == 0 && trust->FSeen.Problem.isEmpty()) {
            trust->FSeen.Problem = QString::fromUtf8(
                X509_verify_cert_error_string(X509_STORE_CTX_get_error(AStore)));
        }
        if (depth == 0) {
            const X509* certificate = X509_STORE_CTX_get_current_cert(AStore);
            trust->FSeen.Fingerprint = FingerprintOf(certificate);
            trust->FSeen.Subject = NameText(X509_get_subject_name(certificate));
            trust->FSeen.Issuer = NameText(X509_get_issuer_name(certificate));
        }
        if (trust->Pin.isEmpty()) {
            return APreverifyOk;
        }
        // Pinned: the chain above the server's own certificate does not matter, that
        // certificate alone decides.
        if (depth > 0) {
            // Returning 1 alone would leave the chain's error as the connection's verify result,
            // so it is cleared as well.
            X509_STORE_CTX_set_error(AStore, X509_V_OK);
            return 1;
        }
        if (TTlsTrust::NormalizeFingerprint(trust->Pin) != trust->FSeen.Fingerprint) {
            trust->FPinMismatch = true;
            return 0;
        }
        X509_STORE_CTX_set_error(AStore, X509_V_OK);
        return 1;
    }

    static CURLcode Context(CURL* /*ACurl*/, void* AContext, void* ATrust)
    {
        auto* context = static_cast<SSL_CTX*>(AContext);
        if (SSL_CTX_set_ex_data(context, TrustIndex(), ATrust) != 1) {
            return CURLE_SSL_CERTPROBLEM;
        }
        // Replaces the mode libcurl has set. With a pin that mode is no verification, under which
        // a 0 from Verify would not stop the handshake.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &TTlsCallbacks::Verify);
        return CURLE_OK;
    }
};

void TTlsTrust::Apply(void* ACurlHandle)
{
    FSeen = {};
    FPinMismatch = false;
    CURL* curl = static_cast<CURL*>(ACurlHandle);
    const bool pinned = !Pin.isEmpty();
    // With a pin the callback alone decides; libcurl's own checks would refuse the self-signed
    // certificates pins are for.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, pinned ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, pinned ? 0L : 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &TTlsCallbacks::Context);
    // The handle keeps this bare pointer, so the object must outlive the connections made with it.
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
}

QString TTlsTrust::NormalizeFingerprint(const QString& AFingerprint)
{
    QString digits;
    for (const QChar c : AFingerprint) {
        if (c.isLetterOrNumber()) {
            digits += c.toUpper();
        } else if (c != u':' && c != u' ' && c != u'-') {
            return {};
        }
    }
    const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    // fromHex skips characters that are not hexadecimal, so 63 digits and a G still give 32 bytes;
    // turning the bytes back into digits shows the difference.
    if (digits.size() != qsizetype(2) * kSha256Size || bytes.size() != kSha256Size
        || QString::fromLatin1(bytes.toHex().toUpper()) != digits) {
        return {};
    }
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

} // namespace grabwire
