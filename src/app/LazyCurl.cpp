// libcurl, loaded at its first call. The game links the server's client, but libcurl and the TLS,
// Kerberos and LDAP libraries behind it are a third of what the loader maps at a start: every replay
// of a submitted match is a process of its own, and a headless match never talks to a server. These
// definitions take the place of the shared library's (which the link then leaves out, as no longer
// needed) and hand each call to it once it is loaded, as the downloads do (WebRequest).
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void* Library() {
    static void* library = [] {
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            std::fprintf(stderr, "tessaroo: libcurl is not available: %s\n", why ? why : "not found");
            std::abort();  // nothing of the network works without it, and no caller can carry on
        }
        return handle;
    }();
    return library;
}

template <class F>
F Get(const char* name) {
    void* f = dlsym(Library(), name);
    if (!f) {
        std::fprintf(stderr, "tessaroo: libcurl lacks %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

#define TESS_CURL(name) static const auto real = Get<decltype(&::name)>(#name)

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    TESS_CURL(curl_global_init);
    return real(flags);
}
CURL* curl_easy_init(void) {
    TESS_CURL(curl_easy_init);
    return real();
}
void curl_easy_cleanup(CURL* curl) {
    TESS_CURL(curl_easy_cleanup);
    real(curl);
}
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    TESS_CURL(curl_easy_setopt);
    // One argument, whose type the option's number range gives.
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        code = real(curl, option, va_arg(args, curl_off_t));
    else
        code = real(curl, option, va_arg(args, void*));
    va_end(args);
    return code;
}
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    TESS_CURL(curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return real(curl, info, out);
}
const char* curl_easy_strerror(CURLcode code) {
    TESS_CURL(curl_easy_strerror);
    return real(code);
}
void curl_free(void* p) {
    TESS_CURL(curl_free);
    real(p);
}
CURLM* curl_multi_init(void) {
    TESS_CURL(curl_multi_init);
    return real();
}
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    TESS_CURL(curl_multi_add_handle);
    return real(multi, curl);
}
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    TESS_CURL(curl_multi_remove_handle);
    return real(multi, curl);
}
CURLMcode curl_multi_cleanup(CURLM* multi) {
    TESS_CURL(curl_multi_cleanup);
    return real(multi);
}
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    TESS_CURL(curl_multi_info_read);
    return real(multi, left);
}
CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    TESS_CURL(curl_multi_perform);
    return real(multi, running);
}
CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs,
                          int* ready) {
    TESS_CURL(curl_multi_poll);
    return real(multi, extra, count, timeoutMs, ready);
}
CURLMcode curl_multi_wakeup(CURLM* multi) {
    TESS_CURL(curl_multi_wakeup);
    return real(multi);
}
struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    TESS_CURL(curl_slist_append);
    return real(list, text);
}
void curl_slist_free_all(struct curl_slist* list) {
    TESS_CURL(curl_slist_free_all);
    real(list);
}
CURLU* curl_url(void) {
    TESS_CURL(curl_url);
    return real();
}
void curl_url_cleanup(CURLU* url) {
    TESS_CURL(curl_url_cleanup);
    real(url);
}
CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    TESS_CURL(curl_url_set);
    return real(url, part, content, flags);
}
CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
    TESS_CURL(curl_url_get);
    return real(url, part, content, flags);
}

}  // extern "C"
