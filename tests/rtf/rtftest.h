// Helpers of the RTF tests: the widths of texts read from the installed fonts with
// fontTools, and LibreOffice as the reader of the documents; beside the common helpers of
// support/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/desktop/textmeasure.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace rtftest {

namespace fs = std::filesystem;

// Splits at CR LF; the text after the last CR LF is the last element.
inline std::vector<std::string> Lines(const std::string& S) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto p = S.find("\r\n", start);
        if (p == std::string::npos) {
            out.push_back(S.substr(start));
            return out;
        }
        out.push_back(S.substr(start, p - start));
        start = p + 2;
    }
}

// Width of texts in pixels computed from the font file that fc-match names for the
// font, with fontTools reading the advance widths: each character's advance scaled to
// the pixel size and rounded half up, plus one pixel per character when fontconfig
// can only embolden a lighter face. Independent of the library's own measurement.
inline int FontToolsWidth(const mz::TFont& Font, const std::string& Text) {
    static std::map<std::string, int> cache;
    bool bold = Font.Style().Contains(mz::TFontStyle::fsBold);
    bool italic = Font.Style().Contains(mz::TFontStyle::fsItalic);
    std::string pattern = Font.Name() + ":weight=" + (bold ? "bold" : "regular") +
                          ":slant=" + (italic ? "italic" : "roman") + ":scalable=true";
    std::string key = pattern + "|" + std::to_string(Font.Size()) + "|" + Text;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (!mztest::HaveProgram("fc-match")) ADD_FAILURE() << "fc-match (Debian package fontconfig) is missing";
    mztest::RunResult m = mztest::Run({"fc-match", "-f", "%{file}|%{index}|%{embolden}", pattern});
    if (m.Status != 0) ADD_FAILURE() << "fc-match failed: " << m.Err;
    std::string file = m.Out.substr(0, m.Out.find('|'));
    std::string rest = m.Out.substr(m.Out.find('|') + 1);
    std::string index = rest.substr(0, rest.find('|'));
    bool embolden = rest.find("True") != std::string::npos;
    int ppem = mz::FontPixelSize(Font.Size());
    std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))\n"
        "cmap = f.getBestCmap(); hmtx = f['hmtx']; upem = f['head'].unitsPerEm\n"
        "order = f.getGlyphOrder(); ppem = int(sys.argv[3]); extra = int(sys.argv[4])\n"
        "text = sys.argv[5].encode('utf-8', 'surrogateescape').decode('utf-8')\n"
        "w = 0\n"
        "for ch in text:\n"
        "    g = cmap.get(ord(ch), order[0])\n"
        "    w += (hmtx[g][0] * ppem * 2 + upem) // (2 * upem) + extra\n"
        "print(w)\n";
    mztest::RunResult r = mztest::Python({"-c", script, file, index, std::to_string(ppem), embolden ? "1" : "0", Text});
    if (r.Status != 0) {
        ADD_FAILURE() << "fontTools (Debian package python3-fonttools) could not measure: " << r.Err;
        return -1;
    }
    int w = std::stoi(r.Out);
    cache[key] = w;
    return w;
}

inline std::unique_ptr<mz::TFont> MakeFont(const std::string& Name, int Size, mz::TFontStyles Style = {}) {
    auto f = std::make_unique<mz::TFont>();
    f->SetName(Name);
    f->SetSize(Size);
    f->SetStyle(Style);
    return f;
}

// Converts a document with LibreOffice (headless, its own profile) and returns the
// converted file's content. Fails the test clearly when LibreOffice is missing.
inline std::string ConvertWithLibreOffice(const std::string& Input, const std::string& Filter,
                                          const std::string& Extension) {
    if (!mztest::HaveProgram("soffice")) {
        ADD_FAILURE() << "soffice is missing (Debian package libreoffice-writer-nogui)";
        return {};
    }
    mztest::TempDir work("lo");
    mztest::RunResult r = mztest::Run(
        {"soffice", "-env:UserInstallation=file://" + (work / "profile").string(), "--headless", "--norestore",
         "--convert-to", Filter, "--outdir", work / "out", Input},
        mztest::RunOptions().WithEnv("HOME", work.string()).Merged().WithTimeout(std::chrono::seconds(180)));
    fs::path out = work / "out" / (fs::path(Input).stem().string() + Extension);
    if (r.Status != 0 || !fs::exists(out)) {
        ADD_FAILURE() << "LibreOffice could not convert " << Input << ": " << r.Out;
        return {};
    }
    return mztest::ReadFile(out);
}

}  // namespace rtftest
