// A progress line on standard error: records done, total, rate and time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mzexport {

class Progress {
public:
    // Total is -1 when the source cannot count its records.
    Progress(bool Enabled, std::int64_t Total) : FEnabled(Enabled), FTotal(Total) {}
    // Called per record; Phase names the pass ("measuring", "exporting").
    void Step(const char* Phase);
    // Ends the line.
    void Finish();

private:
    void Draw(const char* Phase, bool Force);
    bool FEnabled;
    std::int64_t FTotal;
    std::int64_t FDone = 0;
    std::string FPhase;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point FLastDraw{};
    bool FDrawn = false;
};

}  // namespace mzexport
