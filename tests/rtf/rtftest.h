// Helpers of the RTF tests: temporary files, running programs, the widths of texts read
// from the installed fonts with fontTools, and LibreOffice as the reader of the documents.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/textmeasure.h"

namespace rtftest {

namespace fs = std::filesystem;

// A fresh directory, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "mzrtf-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        FPath = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

inline std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream out(Path, std::ios::binary);
    out << Content;
}

// Single-quotes a word for the shell.
inline std::string Quote(const std::string& S) {
    std::string q = "'";
    for (char c : S) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

struct RunResult {
    int Status = -1;
    std::string Output;  // standard output and standard error
};

inline RunResult Run(const std::string& Command) {
    RunResult r;
    FILE* p = ::popen((Command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.Output.append(buf.data(), n);
    int st = ::pclose(p);
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline bool HaveProgram(const std::string& Name) {
    return Run("command -v " + Quote(Name) + " >/dev/null").Status == 0;
}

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
    if (!HaveProgram("fc-match")) ADD_FAILURE() << "fc-match (Debian package fontconfig) is missing";
    RunResult m = Run("fc-match -f '%{file}|%{index}|%{embolden}' " + Quote(pattern));
    if (m.Status != 0) ADD_FAILURE() << "fc-match failed: " << m.Output;
    std::string file = m.Output.substr(0, m.Output.find('|'));
    std::string rest = m.Output.substr(m.Output.find('|') + 1);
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
    RunResult r = Run(std::string(MZ_SYSTEM_PYTHON) + " -c " + Quote(script) + " " + Quote(file) + " " + index +
                      " " + std::to_string(ppem) + " " + (embolden ? "1" : "0") + " " + Quote(Text));
    if (r.Status != 0) {
        ADD_FAILURE() << "fontTools (Debian package python3-fonttools) could not measure: " << r.Output;
        return -1;
    }
    int w = std::stoi(r.Output);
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
    if (!HaveProgram("soffice")) {
        ADD_FAILURE() << "soffice is missing (Debian package libreoffice-writer-nogui)";
        return {};
    }
    TempDir work;
    std::string cmd = "HOME=" + Quote(work.Path().string()) + " timeout 180 soffice -env:UserInstallation=file://" +
                      (work.Path() / "profile").string() + " --headless --norestore --convert-to " + Quote(Filter) +
                      " --outdir " + Quote((work.Path() / "out").string()) + " " + Quote(Input);
    RunResult r = Run(cmd);
    fs::path out = work.Path() / "out" / (fs::path(Input).stem().string() + Extension);
    if (r.Status != 0 || !fs::exists(out)) {
        ADD_FAILURE() << "LibreOffice could not convert " << Input << ": " << r.Output;
        return {};
    }
    return ReadFile(out.string());
}

} // namespace rtftest
