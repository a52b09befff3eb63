// DIF and SYLK: the two spreadsheet interchange formats of TMzASCIIExport.
#include <cctype>
#include <charconv>
#include <vector>

#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/formulacells.h"

namespace mz {

namespace {

std::string Quoted(std::string_view S) {
    std::string q;
    q.reserve(S.size() + 2);
    q.push_back('"');
    q.append(S);
    q.push_back('"');
    return q;
}

// The number that a numeric field's text shows, in DIF's own syntax (digits, "." and an
// exponent): the locale's grouping and currency symbol dropped, its decimal separator
// made a ".". Readers take "0,1,234.50" for 1 and "0,2000-02-29" for 2000, so a text
// that does not reduce to such a number is written as a text cell.
bool DifNumber(std::string_view Text, const TFormatSettings& FS, std::string& Out) {
    std::string s = Trim(Text);
    const std::string& cur = FS.CurrencyString;
    if (!cur.empty()) {
        if (s.size() > cur.size() && s.compare(s.size() - cur.size(), cur.size(), cur) == 0)
            s = Trim(std::string_view(s).substr(0, s.size() - cur.size()));
        else if (s.size() > cur.size() && s.compare(0, cur.size(), cur) == 0)
            s = Trim(std::string_view(s).substr(cur.size()));
    }
    Out.clear();
    for (char c : s) {
        if (c == FS.DecimalSeparator)
            Out.push_back('.');
        else if (c == FS.ThousandSeparator && FS.ThousandSeparator != FS.DecimalSeparator)
            continue;
        else
            Out.push_back(c);
    }
    // [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent.
    std::size_t i = 0;
    if (i < Out.size() && (Out[i] == '+' || Out[i] == '-')) ++i;
    std::size_t digits = 0;
    auto isDigit = [&](std::size_t k) { return k < Out.size() && std::isdigit(static_cast<unsigned char>(Out[k])); };
    while (isDigit(i)) ++i, ++digits;
    if (i < Out.size() && Out[i] == '.') {
        ++i;
        while (isDigit(i)) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < Out.size() && (Out[i] == 'e' || Out[i] == 'E')) {
        ++i;
        if (i < Out.size() && (Out[i] == '+' || Out[i] == '-')) ++i;
        if (!isDigit(i)) return false;
        while (isDigit(i)) ++i;
    }
    if (i != Out.size()) return false;
    if (Out[0] == '+') Out.erase(0, 1);
    return true;
}

// Appends a SYLK text constant: ";" doubled, since a single one ends the text, and each
// line break written as ESC " :", since a raw one ends the record.
void AppendSylkText(std::string& Out, std::string_view S) {
    for (std::size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (c == ';') {
            Out += ";;";
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
            Out += "\x1B :";
        } else {
            Out.push_back(c);
        }
    }
}

// Appends the line of one SYLK cell.
void AppendSylkCell(std::string& Line, std::size_t Col, int Row, std::string_view Text) {
    char num[16];
    Line += "C;X";
    Line.append(num, static_cast<std::size_t>(std::to_chars(num, num + sizeof num, Col).ptr - num));
    Line += ";Y";
    Line.append(num, static_cast<std::size_t>(std::to_chars(num, num + sizeof num, Row).ptr - num));
    Line += ";K\"";
    AppendSylkText(Line, Text);
    Line += "\"\r\n";
}

}  // namespace

void TMzASCIIExport::AppendDifCell(bool Numeric, const std::string& Text) {
    // Numeric cells only for numbers; dates, Booleans, nulls and every other text are
    // text cells, which every reader shows as written.
    std::string number;
    if (Numeric && DifNumber(Text, FormatSettings(), number)) {
        FLine += "0,";
        FLine += number;
        FLine += "\r\nV\r\n";
        return;
    }
    FLine += "1,0\r\n\"";
    const std::size_t text = FLine.size();
    FLine += Text;
    EncodeFrom(FLine, text);
    FLine += "\"\r\n";
}

void TMzASCIIExport::AbortDifSylk() {
    if (FRunType == TASCIIExportType::etDIF) {
        // Stopped while counting: end the header as that of an empty table, so that the
        // file stays readable.
        if (FExportState == TExportState::stFetching) {
            StrWriteln("0,0");
            StrWriteln("\"\"");
            StrWriteln("DATA");
            StrWriteln("0,0");
            StrWriteln("\"\"");
        }
        StrWriteln("-1,0");
        StrWriteln("EOD");
    } else {
        StrWriteln("E");
    }
}

void TMzASCIIExport::WriteDifSylkPreamble() {
    if (FRunType == TASCIIExportType::etDIF) {
        StrWriteln("TABLE");
        StrWriteln("0,1");
        StrWriteln(Quoted(Title()));
        StrWriteln("VECTORS");
        StrWriteln("0," + std::to_string(RunFields().size()));
        StrWriteln("\"\"");
        StrWriteln("TUPLES");
        FExportState = TExportState::stFetching;
        FDifCount = 0;
        return;
    }
    StrWriteln("ID;PMZASCIIEXPORT");
    if (ColHeaders()) {
        FLine.clear();
        std::size_t c = 0;
        for (TField* f : RunFields()) {
            const std::size_t cell = FLine.size();
            AppendSylkCell(FLine, ++c, 1, CaptionCell(f));
            EncodeFrom(FLine, cell);
        }
        FFile->Write(FLine);
    }
}

// After the counting pass: the tuple count, the start of the data and the caption tuple.
void TMzASCIIExport::EndDifCount() {
    StrWriteln("0," + std::to_string(FDifCount));
    StrWriteln("\"\"");
    StrWriteln("DATA");
    StrWriteln("0,0");
    StrWriteln("\"\"");
    FExportState = TExportState::stWritting;
    if (ColHeaders()) {
        StrWriteln("-1,0");
        StrWriteln("BOT");
        for (TField* f : RunFields()) {
            StrWriteln("1,0");
            StrWriteln(Quoted(CaptionCell(f)));
        }
    }
}

void TMzASCIIExport::ExportDifSylkRecord(std::size_t Pass) {
    // One row is collected and written at once.
    FLine.clear();
    if (FRunType == TASCIIExportType::etSYLK) {
        ForEachCell([&](std::size_t i, TField* f, std::string& text) {
            const std::size_t cell = FLine.size();
            AppendSylkCell(FLine, i + 1, FSylkRow, FNeutralize[i] ? NeutralizedCell(i, f) : text);
            EncodeFrom(FLine, cell);
        });
        FFile->Write(FLine);  // converted cell by cell
        ++FSylkRow;
        return;
    }
    if (Pass == 0) {
        ++FDifCount;
        return;
    }
    FLine += "-1,0\r\nBOT\r\n";
    ForEachCell([&](std::size_t i, TField* f, std::string& text) {
        AppendDifCell(FIsNumeric[i] != 0, FNeutralize[i] ? NeutralizedCell(i, f) : text);
    });
    FFile->Write(FLine);  // converted cell by cell
}

void TMzASCIIExport::WriteDifSylkClosing() {
    if (FRunType == TASCIIExportType::etDIF) {
        StrWriteln("-1,0");
        StrWriteln("EOD");
    } else {
        StrWriteln("E");
    }
}

}  // namespace mz
