/*
 * Finds the three SDL2_image functions at run time and forwards calls to them. Load, LoadRW and
 * SavePNG each ask Get() for the same function table, whose first use opens the library. A null
 * pointer in that table means loading failed, and the stored reason then goes to SDL_SetError.
 */
#include "platform/render/ImageLibrary.h"

#include <SDL.h>
#include <SDL_image.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <string>

namespace tess::ImageLibrary {

namespace {

struct Functions {
    decltype(&::IMG_Load) load = nullptr;
    decltype(&::IMG_Load_RW) loadRW = nullptr;
    decltype(&::IMG_SavePNG) savePNG = nullptr;
    std::string error;  // why they are missing
};

#ifndef __EMSCRIPTEN__
template <class F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}
#endif

// Loaded once, by whichever thread asks first; the library then stays loaded.
const Functions& Get() {
    // A failure is kept as well: later calls report the same error and do not try the library
    // again.
    static const Functions functions = [] {
        Functions f;
#ifdef __EMSCRIPTEN__
        // A browser page links the library in: there is no dynamic loader to go through.
        f.load = &::IMG_Load;
        f.loadRW = &::IMG_Load_RW;
        f.savePNG = &::IMG_SavePNG;
#else
        void* library = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            f.error = std::string("No image library: ") + (why ? why : "not found");
            return f;
        }
        if (!Bind(library, "IMG_Load", f.load) || !Bind(library, "IMG_Load_RW", f.loadRW) ||
            !Bind(library, "IMG_SavePNG", f.savePNG)) {
            // Clears pointers bound before the failed lookup, so either all three are set or none
            // is.
            f = {};
            f.error = "The image library lacks a function this game uses";
        }
#endif
        return f;
    }();
    return functions;
}

}  // namespace

SDL_Surface* Load(const char* file) {
    const Functions& f = Get();
    if (!f.load) {
        SDL_SetError("%s", f.error.c_str());
        return nullptr;
    }
    return f.load(file);
}

SDL_Surface* LoadRW(SDL_RWops* source, int freeSource) {
    const Functions& f = Get();
    if (!f.loadRW) {
        // With freeSource set the caller has given the stream up, so it is closed on this path
        // too. Closing comes first so that it cannot replace the error set next.
        if (freeSource && source) SDL_RWclose(source);
        SDL_SetError("%s", f.error.c_str());
        return nullptr;
    }
    return f.loadRW(source, freeSource);
}

int SavePNG(SDL_Surface* surface, const char* file) {
    const Functions& f = Get();
    if (!f.savePNG) {
        SDL_SetError("%s", f.error.c_str());
        return -1;
    }
    return f.savePNG(surface, file);
}

}  // namespace tess::ImageLibrary
