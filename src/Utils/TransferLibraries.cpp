// libcurl and the TLS libraries it pulls in (OpenSSL, GnuTLS, Kerberos, LDAP...) cost several MB
// of resident memory. A tray program may wait for days before its first transfer, so it does not
// link them: the curl and OpenSSL functions the web client calls are defined here and load the
// libraries on first use. The libraries then stay for the life of the process, as linked ones do
// (unloading OpenSSL while its exit handlers are registered is unsafe).
#define CURL_DISABLE_TYPECHECK
#include "Utils/TransferLibraries.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The names libcurl 7.x/8.x and OpenSSL 3 are installed under (libcurl4, libssl3).
constexpr const char* kCurlLibrary = "libcurl.so.4";
// OpenSSL is split in two: the SSL_ functions are looked up in this library, the certificate, BIO
// and digest functions in the next one.
constexpr const char* kSslLibrary = "libssl.so.3";
constexpr const char* kCryptoLibrary = "libcrypto.so.3";

// Every function the program calls, resolved at once: a library that lacks one is not used at all.
#define GW_CURL_FUNCTIONS(X)                                                                       \
    X(curl_global_init)                                                                            \
    X(curl_easy_init)                                                                              \
    X(curl_easy_cleanup)                                                                           \
    X(curl_easy_reset)                                                                             \
    X(curl_easy_perform)                                                                           \
    X(curl_easy_setopt)                                                                            \
    X(curl_easy_getinfo)                                                                           \
    X(curl_easy_strerror)                                                                          \
    X(curl_free)                                                                                   \
    X(curl_url)                                                                                    \
    X(curl_url_cleanup)                                                                            \
    X(curl_url_set)                                                                                \
    X(curl_url_get)                                                                                \
    X(curl_mime_init)                                                                              \
    X(curl_mime_free)                                                                              \
    X(curl_mime_addpart)                                                                           \
    X(curl_mime_name)                                                                              \
    X(curl_mime_filename)                                                                          \
    X(curl_mime_type)                                                                              \
    X(curl_mime_encoder)                                                                           \
    X(curl_mime_data)                                                                              \
    X(curl_mime_filedata)

// Each of the three lists is expanded twice, once to declare the pointers in TTransferApi and once
// to fill them in LoadApi. A new function needs an entry in the list of its library and a
// forwarding definition further down.
#define GW_SSL_FUNCTIONS(X)                                                                        \
    X(SSL_CTX_get_ex_data)                                                                         \
    X(SSL_CTX_set_ex_data)                                                                         \
    X(SSL_CTX_set_verify)                                                                          \
    X(SSL_get_SSL_CTX)                                                                             \
    X(SSL_get_ex_data_X509_STORE_CTX_idx)

// Some entries stand behind macros of the OpenSSL headers, which have no symbol of their own:
// SSL_CTX_get_ex_new_index expands to CRYPTO_get_ex_new_index, and BIO_get_mem_data to BIO_ctrl.
#define GW_CRYPTO_FUNCTIONS(X)                                                                     \
    X(CRYPTO_get_ex_new_index)                                                                     \
    X(BIO_new)                                                                                     \
    X(BIO_free)                                                                                    \
    X(BIO_s_mem)                                                                                   \
    X(BIO_ctrl)                                                                                    \
    X(EVP_sha256)                                                                                  \
    X(X509_NAME_print_ex)                                                                          \
    X(X509_digest)                                                                                 \
    X(X509_get_subject_name)                                                                       \
    X(X509_get_issuer_name)                                                                        \
    X(X509_verify_cert_error_string)                                                               \
    X(X509_STORE_CTX_get_ex_data)                                                                  \
    X(X509_STORE_CTX_get_current_cert)                                                             \
    X(X509_STORE_CTX_get_error)                                                                    \
    X(X509_STORE_CTX_set_error)                                                                    \
    X(X509_STORE_CTX_get_error_depth)

// NOLINTNEXTLINE(bugprone-macro-parentheses): a declaration, not an expression
#define GW_SLOT(name) decltype(&::name) name = nullptr;

// One pointer per listed function, under the function's own name. The slot for curl_url reads
// "decltype(&::curl_url) curl_url = nullptr;", where the leading colons pick the global function
// and not the member being declared. An empty Error means that every pointer is set; with any text
// in it some may be null and none may be used.
struct TTransferApi {
    GW_CURL_FUNCTIONS(GW_SLOT)
    GW_SSL_FUNCTIONS(GW_SLOT)
    GW_CRYPTO_FUNCTIONS(GW_SLOT)
    std::string Error;
};

#undef GW_SLOT

// Returns null on failure and records the reason, unless an earlier failure is already recorded:
// the first one is usually the cause of the rest.
void* OpenLibrary(const char* AName, std::string& AError)
{
    // RTLD_NOW resolves the library's own function references here, so an incomplete installation
    // shows up as a load error and not in the middle of a transfer. RTLD_LOCAL keeps its symbols
    // from serving libraries loaded later.
    void* handle = dlopen(AName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && AError.empty()) {
        // dlerror may return null, and a std::string must not be built from that.
        const char* reason = dlerror();
        AError = reason != nullptr ? reason : std::string("cannot load ") + AName;
    }
    return handle;
}

// F is deduced from the slot, so the address gets exactly the type that the library's header
// declares.
template <typename F> void Resolve(void* AHandle, const char* AName, F& ASlot, std::string& AError)
{
    // OpenLibrary has already recorded why the library is absent; naming its functions as missing
    // would add nothing.
    if (AHandle == nullptr) {
        return;
    }
    // POSIX guarantees that a function's address survives the round trip through void*.
    ASlot = reinterpret_cast<F>(dlsym(AHandle, AName));
    // Just the first missing name is kept, though the remaining slots are still looked up.
    if (ASlot == nullptr && AError.empty()) {
        AError = std::string(AName) + " is missing";
    }
}

// Goes through all three libraries even after a failure. If libssl alone is absent, the curl and
// crypto pointers are filled, the SSL ones stay null and Error holds the reason, which makes the
// whole table unusable to the callers.
TTransferApi LoadApi()
{
    TTransferApi api;
    void* curl = OpenLibrary(kCurlLibrary, api.Error);
    // When libcurl depends on a library of this same name, dlopen returns the copy already in the
    // process. The pointers resolved here then work on the very objects libcurl passes to its
    // callbacks.
    void* ssl = OpenLibrary(kSslLibrary, api.Error);
    void* crypto = OpenLibrary(kCryptoLibrary, api.Error);
// For curl_url this becomes Resolve(curl, "curl_url", api.curl_url, api.Error), the text coming
// from the # operator.
#define GW_RESOLVE_CURL(name) Resolve(curl, #name, api.name, api.Error);
#define GW_RESOLVE_SSL(name) Resolve(ssl, #name, api.name, api.Error);
#define GW_RESOLVE_CRYPTO(name) Resolve(crypto, #name, api.name, api.Error);
    GW_CURL_FUNCTIONS(GW_RESOLVE_CURL)
    GW_SSL_FUNCTIONS(GW_RESOLVE_SSL)
    GW_CRYPTO_FUNCTIONS(GW_RESOLVE_CRYPTO)
#undef GW_RESOLVE_CURL
#undef GW_RESOLVE_SSL
#undef GW_RESOLVE_CRYPTO
    return api;
}

// The table for callers that can cope with a failed load; they must look at Error before using a
// pointer.
const TTransferApi& Api()
{
    // The language runs this initialization once and makes other threads wait for it. A failure is
    // kept as well: the load is not tried again while the process lives.
    static const TTransferApi api = LoadApi();
    return api;
}

// Reached only through a handle, a mime or a TLS context, all of which exist only once the
// libraries loaded.
const TTransferApi& Loaded()
{
    const TTransferApi& api = Api();
    if (!api.Error.empty()) {
        std::fprintf(stderr, "Grabwire: transfer libraries not loaded: %s\n", api.Error.c_str());
        std::abort();
    }
    return api;
}

} // namespace

namespace grabwire {

// Asking is itself a first use: it loads the libraries if nothing has done so yet.
QString TransferLibrariesError()
{
    return QString::fromStdString(Api().Error);
}

} // namespace grabwire

// libcurl's C interface, forwarded. A failed load answers as libcurl does without memory.
// The variadic prototypes are libcurl's own, enum before the dots included.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif
extern "C" {

// After a failed load the caller gets an ordinary libcurl error code, which curl_easy_strerror
// below can put into words without the library.
CURLcode curl_global_init(long flags)
{
    return Api().Error.empty() ? Api().curl_global_init(flags) : CURLE_FAILED_INIT;
}

// A null handle is the sign of a failed load here. The caller has to stop at it, because the
// functions that take a handle go through Loaded, which ends the process.
CURL* curl_easy_init()
{
    return Api().Error.empty() ? Api().curl_easy_init() : nullptr;
}

// Meant for handles that curl_easy_init returned. After a failed load even a null handle ends the
// process here, while libcurl itself ignores null.
void curl_easy_cleanup(CURL* curl)
{
    Loaded().curl_easy_cleanup(curl);
}

void curl_easy_reset(CURL* curl)
{
    Loaded().curl_easy_reset(curl);
}

// Blocks until the transfer ends. The callbacks set on the handle run inside this call on the same
// thread, the TLS context callback included.
CURLcode curl_easy_perform(CURL* curl)
{
    return Loaded().curl_easy_perform(curl);
}

// The option's number tells the type of its one argument, as in libcurl's own dispatch: objects,
// functions and blobs all travel as pointers on every platform the program runs on.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    va_list args;
    va_start(args, option);
    CURLcode result = CURLE_OK;
    // This pointer is variadic too, so the argument must be read and passed on with the exact type
    // libcurl will read; no conversion happens on the way.
    const auto setopt = Loaded().curl_easy_setopt;
    // NOLINTNEXTLINE(bugprone-branch-clone): curl_off_t is long here, not on every platform
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        // Options below 10000, such as CURLOPT_TIMEOUT_MS (155). The caller must pass a real long,
        // 1L and not 1, since va_arg reads a long whatever was given.
        result = setopt(curl, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        // Options from 30000 up to 39999, such as CURLOPT_MAXFILESIZE_LARGE (30117).
        result = setopt(curl, option, va_arg(args, curl_off_t));
    } else {
        // The rest: CURLOPT_URL (10002) is an object, CURLOPT_WRITEFUNCTION (20011) a function,
        // and blobs start at 40000.
        result = setopt(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    va_list args;
    va_start(args, info);
    // The pointer's real type depends on the kind of information, a long* or a char** for
    // instance. It is lost here and libcurl assumes it again, so a wrong variable type at the call
    // goes unnoticed.
    void* target = va_arg(args, void*);
    va_end(args);
    return Loaded().curl_easy_getinfo(curl, info, target);
}

// Uses Api and not Loaded, because it has to describe the error that curl_global_init returns
// after a failed load. Either result is constant text that the caller must not free.
const char* curl_easy_strerror(CURLcode code)
{
    return Api().Error.empty() ? Api().curl_easy_strerror(code) : "transfer library not loaded";
}

// For memory that libcurl allocated, such as the text from curl_url_get; it has to go back to the
// library it came from.
void curl_free(void* p)
{
    Loaded().curl_free(p);
}

// Null after a failed load, as with curl_easy_init, and the caller must stop there in the same
// way.
CURLU* curl_url()
{
    return Api().Error.empty() ? Api().curl_url() : nullptr;
}

void curl_url_cleanup(CURLU* handle)
{
    Loaded().curl_url_cleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags)
{
    return Loaded().curl_url_set(handle, what, part, flags);
}

// On success *part is a string allocated by libcurl, which the caller releases with curl_free.
CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags)
{
    return Loaded().curl_url_get(handle, what, part, flags);
}

// Needs an easy handle, which exists only after a successful load, so a null result is libcurl's
// own failure.
curl_mime* curl_mime_init(CURL* easy)
{
    return Loaded().curl_mime_init(easy);
}

void curl_mime_free(curl_mime* mime)
{
    Loaded().curl_mime_free(mime);
}

// The part belongs to the mime and goes with it in curl_mime_free; it is not freed by itself.
curl_mimepart* curl_mime_addpart(curl_mime* mime)
{
    return Loaded().curl_mime_addpart(mime);
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name)
{
    return Loaded().curl_mime_name(part, name);
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* filename)
{
    return Loaded().curl_mime_filename(part, filename);
}

CURLcode curl_mime_type(curl_mimepart* part, const char* mimetype)
{
    return Loaded().curl_mime_type(part, mimetype);
}

CURLcode curl_mime_encoder(curl_mimepart* part, const char* encoding)
{
    return Loaded().curl_mime_encoder(part, encoding);
}

// The size is passed on untouched, so CURL_ZERO_TERMINATED works here as well.
CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t datasize)
{
    return Loaded().curl_mime_data(part, data, datasize);
}

// libcurl reads the file's content during the transfer, so the file must still be there when
// curl_easy_perform runs.
CURLcode curl_mime_filedata(curl_mimepart* part, const char* filename)
{
    return Loaded().curl_mime_filedata(part, filename);
}

// OpenSSL, reached only from libcurl's TLS context callback.
void* SSL_CTX_get_ex_data(const SSL_CTX* ssl, int idx)
{
    return Loaded().SSL_CTX_get_ex_data(ssl, idx);
}

// OpenSSL stores the bare pointer, so the object behind it must live as long as the context can
// use it. The index comes from CRYPTO_get_ex_new_index.
int SSL_CTX_set_ex_data(SSL_CTX* ssl, int idx, void* data)
{
    return Loaded().SSL_CTX_set_ex_data(ssl, idx, data);
}

// The callback runs during the handshake, and so within curl_easy_perform.
void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback)
{
    Loaded().SSL_CTX_set_verify(ctx, mode, callback);
}

SSL_CTX* SSL_get_SSL_CTX(const SSL* ssl)
{
    return Loaded().SSL_get_SSL_CTX(ssl);
}

// The index under which OpenSSL keeps the connection in a verification context. It lets a verify
// callback go from the X509_STORE_CTX to its SSL, from there to the SSL_CTX, and on to the data
// stored with that.
int SSL_get_ex_data_X509_STORE_CTX_idx()
{
    return Loaded().SSL_get_ex_data_X509_STORE_CTX_idx();
}

int CRYPTO_get_ex_new_index(int class_index, long argl, void* argp, CRYPTO_EX_new* new_func,
                            CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func)
{
    return Loaded().CRYPTO_get_ex_new_index(class_index, argl, argp, new_func, dup_func, free_func);
}

BIO* BIO_new(const BIO_METHOD* type)
{
    return Loaded().BIO_new(type);
}

// Freeing a memory BIO normally frees its buffer too, so text printed into it has to be copied out
// first.
int BIO_free(BIO* a)
{
    return Loaded().BIO_free(a);
}

const BIO_METHOD* BIO_s_mem()
{
    return Loaded().BIO_s_mem();
}

long BIO_ctrl(BIO* bp, int cmd, long larg, void* parg)
{
    return Loaded().BIO_ctrl(bp, cmd, larg, parg);
}

const EVP_MD* EVP_sha256()
{
    return Loaded().EVP_sha256();
}

int X509_NAME_print_ex(BIO* out, const X509_NAME* nm, int indent, unsigned long flags)
{
    return Loaded().X509_NAME_print_ex(out, nm, indent, flags);
}

// The buffer must hold the whole digest, 32 bytes for SHA-256; the length written is returned
// through len.
int X509_digest(const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len)
{
    return Loaded().X509_digest(data, type, md, len);
}

// The name is part of the certificate: it must not be freed and is valid only as long as the
// certificate is. The same holds for the issuer below.
X509_NAME* X509_get_subject_name(const X509* a)
{
    return Loaded().X509_get_subject_name(a);
}

X509_NAME* X509_get_issuer_name(const X509* a)
{
    return Loaded().X509_get_issuer_name(a);
}

const char* X509_verify_cert_error_string(long n)
{
    return Loaded().X509_verify_cert_error_string(n);
}

void* X509_STORE_CTX_get_ex_data(const X509_STORE_CTX* ctx, int idx)
{
    return Loaded().X509_STORE_CTX_get_ex_data(ctx, idx);
}

// A borrowed pointer without a reference of its own, to be used within the callback.
X509* X509_STORE_CTX_get_current_cert(const X509_STORE_CTX* ctx)
{
    return Loaded().X509_STORE_CTX_get_current_cert(ctx);
}

int X509_STORE_CTX_get_error(const X509_STORE_CTX* ctx)
{
    return Loaded().X509_STORE_CTX_get_error(ctx);
}

void X509_STORE_CTX_set_error(X509_STORE_CTX* ctx, int s)
{
    Loaded().X509_STORE_CTX_set_error(ctx, s);
}

// Depth 0 is the server's own certificate; higher numbers are the issuers above it.
int X509_STORE_CTX_get_error_depth(const X509_STORE_CTX* ctx)
{
    return Loaded().X509_STORE_CTX_get_error_depth(ctx);
}

} // extern "C"
