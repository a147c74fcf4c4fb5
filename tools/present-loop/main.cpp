// present-loop SECONDS: a 640 x 480 window that uploads the same 32-bit frame to a streaming texture and
// presents it every 10 ms, as the sample's display does, and nothing else.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "present-loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("present-loop", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          640, 480, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480)
                 : nullptr;
    if (!texture) {
        std::fprintf(stderr, "present-loop: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<uint32_t> frame(640 * 480);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const uint64_t frequency = SDL_GetPerformanceFrequency(), step = frequency / 100;
    const uint64_t start = SDL_GetPerformanceCounter(),
                   end = start + static_cast<uint64_t>(seconds * frequency);
    uint64_t next = start;
    for (bool running = true; running && SDL_GetPerformanceCounter() < end;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            running &= event.type != SDL_QUIT;
        SDL_UpdateTexture(texture, nullptr, frame.data(), 640 * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += step;
        uint64_t now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay(static_cast<uint32_t>((next - now) * 1000 / frequency));
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
