// present-loop SECONDS [WIDTH HEIGHT [RATE]]: a window of WIDTH x HEIGHT (default 800 x 600) that uploads
// the same 32-bit frame to a streaming texture and presents it RATE times a second (default 100), the way
// the programs' 2-D display presents (SDL's software renderer, no OpenGL), and nothing else.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int width = argc > 3 ? std::atoi(argv[2]) : 800, height = argc > 3 ? std::atoi(argv[3]) : 600;
    const double rate = argc > 4 ? std::atof(argv[4]) : 100.0;
    if (width <= 0 || height <= 0 || !(rate > 0)) {
        std::fprintf(stderr, "usage: present-loop SECONDS [WIDTH HEIGHT [RATE]]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "present-loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("present-loop", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_SHOWN);
    // As the display does: the window's own framebuffer through the software renderer.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "present-loop: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<uint32_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t step = static_cast<uint64_t>(static_cast<double>(frequency) / rate);
    const uint64_t start = SDL_GetPerformanceCounter(),
                   end = start + static_cast<uint64_t>(seconds * static_cast<double>(frequency));
    uint64_t next = start;
    for (bool running = true; running && SDL_GetPerformanceCounter() < end;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            running &= event.type != SDL_QUIT;
        SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4);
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
