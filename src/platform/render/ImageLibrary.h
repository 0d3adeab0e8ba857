#pragma once

struct SDL_Surface;
struct SDL_RWops;

namespace tess::ImageLibrary {

// SDL2_image and the codecs it pulls in (jpeg, tiff, webp...) are loaded when a picture is first
// decoded or written, not at start: a headless run that never touches one skips them. On failure
// each returns what its SDL2_image function does, with the reason in SDL_GetError. Any thread.
SDL_Surface* Load(const char* file);
SDL_Surface* LoadRW(SDL_RWops* source, int freeSource);
int SavePNG(SDL_Surface* surface, const char* file);

}  // namespace tess::ImageLibrary
