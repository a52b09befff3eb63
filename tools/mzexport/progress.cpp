/*
 * Counts records per phase and redraws one line on stderr, returning to its start with a carriage
 * return. Step counts and requests a throttled draw, while a phase change and Finish force one so
 * that the last counts show. Finish comes last because it adds the newline.
 */
#include "progress.h"

#include <cstdio>

namespace mzexport {

void Progress::Step(const char* Phase) {
    if (!FEnabled) return;
    if (FPhase != Phase) {
        // Draw the old phase before the reset, since Draw reads FDone and FStart.
        if (!FPhase.empty()) Draw(FPhase.c_str(), true);
        FPhase = Phase;
        FDone = 0;
        FStart = std::chrono::steady_clock::now();
    }
    ++FDone;
    Draw(Phase, false);
}

void Progress::Draw(const char* Phase, bool Force) {
    auto now = std::chrono::steady_clock::now();
    if (!Force && FDrawn && now - FLastDraw < std::chrono::milliseconds(200)) return;
    FLastDraw = now;
    FDrawn = true;
    double secs = std::chrono::duration<double>(now - FStart).count();
    double rate = secs > 0 ? FDone / secs : 0;
    char line[160];
    if (FTotal >= 0) {
        // A total of 0 shows as 100%, which avoids dividing by zero.
        double pct = FTotal > 0 ? 100.0 * static_cast<double>(FDone) / static_cast<double>(FTotal) : 100.0;
        int width = 24, filled = static_cast<int>(pct / 100.0 * width);
        // FDone can pass FTotal: 30 of 20 gives 150% and 36 cells, cut here to 24.
        if (filled > width) filled = width;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(static_cast<std::size_t>(width), '.');
        double left = rate > 0 && FTotal > FDone ? static_cast<double>(FTotal - FDone) / rate : 0;
        std::snprintf(line, sizeof line, "\r%-9s [%s] %lld/%lld records %5.1f%%  %.0f/s  %.0fs left ", Phase,
                      bar.c_str(), static_cast<long long>(FDone), static_cast<long long>(FTotal), pct, rate, left);
    } else {
        std::snprintf(line, sizeof line, "\r%-9s %lld records  %.0f/s ", Phase, static_cast<long long>(FDone), rate);
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

void Progress::Finish() {
    if (!FEnabled || !FDrawn) return;
    Draw(FPhase.c_str(), true);
    std::fputs("\n", stderr);
}

}  // namespace mzexport
