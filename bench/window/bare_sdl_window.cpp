/* The floor for the game's window: SDL alone opens a window of the game's size with the game's window
 * and renderer flags, clears it to the game's background colour and presents, frame after frame.
 *
 *   bare_sdl_window [--frames N] [--window-size W] [--report-first-frame]
 *
 * With --report-first-frame it prints "first-frame <CLOCK_MONOTONIC ns>" on stdout right after the first
 * present, as the game does, so bench/window/first_frame can time both from their exec the same way. */
#include <SDL2/SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long MonotonicNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
    long frames = 1;
    int width = 540, report = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atol(argv[++i]);
        else if (!strcmp(argv[i], "--window-size") && i + 1 < argc) width = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--report-first-frame")) report = 1;
        else {
            fprintf(stderr, "usage: %s [--frames N] [--window-size W] [--report-first-frame]\n", argv[0]);
            return 2;
        }
    }
    const int height = width * 16 / 9;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return 1;
    }
    for (long f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) f = frames;
        SDL_SetRenderDrawColor(renderer, 0x14, 0x1a, 0x33, 0xff);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (f == 0 && report) {
            printf("first-frame %lld\n", MonotonicNs());
            fflush(stdout);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
