#include "text/asciiexport.h"

#include <algorithm>

#include "core/exportkinds.h"
#include "platform/formatting/codepage.h"
#include "platform/formatting/integers.h"
#include "platform/formatting/strutils.h"

namespace mz {

namespace {

// Whether a cell text would break a CSV record unless quoted.
bool NeedsCsvQuotes(std::string_view Text, char Separator) {
    for (char c : Text)
        if (c == Separator || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// Appends Text in double quotes, inner double quotes doubled.
void AppendQuoted(std::string& Line, std::string_view Text) {
    Line.push_back('"');
    std::size_t start = 0;
    for (std::size_t q; (q = Text.find('"', start)) != std::string_view::npos; start = q + 1) {
        Line.append(Text.substr(start, q + 1 - start));
        Line.push_back('"');
    }
    Line.append(Text.substr(start));
    Line.push_back('"');
}

} // namespace

// ---- TTxtOptions -------------------------------------------------------------------------

void TTxtOptions::Assign(const TPersistent* Source) {
    auto* o = dynamic_cast<const TTxtOptions*>(Source);
    if (!o || o == this) return;
    FAutoCalc = o->FAutoCalc;
    FSpacing = o->FSpacing;
    FColumnsWidth.Assign(&o->FColumnsWidth);
}

const TPropertyTable& TTxtOptions::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TTxtOptions;
        TPropertyBuilder<O>(t)
            .Strings("ColumnsWidth", [](O& o) { return o.ColumnsWidth(); })
            .Boolean("AutoCalc", [](const O& o) { return o.AutoCalc(); }, [](O& o, bool v) { o.SetAutoCalc(v); },
                     true)
            .Integer("Spacing", [](const O& o) { return o.Spacing(); },
                     [](O& o, std::int64_t v) { o.SetSpacing(static_cast<int>(v)); }, 1);
        return t;
    }();
    return table;
}

// ---- TMzASCIIExport ----------------------------------------------------------------------

TMzASCIIExport::TMzASCIIExport(TComponent* AOwner)
    : TMzExport(AOwner), FTxtOptions(std::make_unique<TTxtOptions>()) {
    FTxtOptions->SetAutoCalc(true);
    FTxtOptions->SetSpacing(1);
}

std::string TMzASCIIExport::NormalString(const std::string& S) const {
    if (FExportType != TASCIIExportType::etCSV) return S;
    std::string q;
    q.reserve(S.size() + 2);
    AppendQuoted(q, S);
    return q;
}

int TMzASCIIExport::TextCodePage() const {
    if (FExportType == TASCIIExportType::etDIF) {
        int cp = SpreadsheetCodePage(CodePage());
        CheckCodePage(cp, "a DIF file", true);
        return cp;
    }
    int cp = CodePage() != 0 ? CodePage() : SystemCodePage();
    CheckCodePage(cp, FExportType == TASCIIExportType::etSYLK ? "a SYLK file" : "a text file", true);
    return cp;
}

std::string_view TMzASCIIExport::Encode(std::string_view S) {
    if (FCodePage == CP_UTF8) return S;
    FEncoded.clear();
    NoteReplaced(AppendUtf8ToCodePage(S, FCodePage, FEncoded));
    return FEncoded;
}

void TMzASCIIExport::EncodeTail(std::string& Line, std::size_t Start) {
    std::string_view tail = std::string_view(Line).substr(Start);
    if (std::all_of(tail.begin(), tail.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
    FEncoded.clear();
    NoteReplaced(AppendUtf8ToCodePage(tail, FCodePage, FEncoded));
    Line.resize(Start);
    Line += FEncoded;
}

void TMzASCIIExport::StrWrite(std::string_view S) { FFile->Write(Encode(S)); }
void TMzASCIIExport::StrWriteln(std::string_view S) { FFile->WriteLn(Encode(S)); }

void TMzASCIIExport::WriteRightAligned(const std::string& Text, int Width) {
    auto len = static_cast<std::int64_t>(Utf8Length(Text));
    if (len < Width) FFile->WriteBlanks(static_cast<std::size_t>(Width - len));
    StrWrite(Text);
}

void TMzASCIIExport::Abort() {
    if (FExportType == TASCIIExportType::etTxt && FExportState == TExportState::stWritting) {
        StrWriteln("");
        for (const auto& line : *Footer()) StrWriteln(line);
    } else if (FExportType == TASCIIExportType::etDIF || FExportType == TASCIIExportType::etSYLK) {
        AbortDifSylk();
    }
    TMzExport::Abort();
}

void TMzASCIIExport::SetupColumnWidths() {
    TDataSet* ds = Dataset();
    FColumnWidths.Clear();
    for (int i = 0; i < ds->FieldCount(); ++i) FColumnWidths.AddValue(0);
    if (!FTxtOptions->AutoCalc()) {
        std::string name, value;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            if (f->DataType() == TFieldType::ftString) FColumnWidths.SetValue(i, f->DataSize());
            if (!IsExported(f)) continue;
            for (const auto& line : *FTxtOptions->ColumnsWidth()) {
                if (!SplitNameValue(line, name, value)) continue;
                if (SameNameAscii(name, FieldCaptions()[i]) || SameNameAscii(name, f->FieldName())) {
                    std::int32_t w;
                    if (TryStrToInt(value, w)) FColumnWidths.SetValue(i, w);
                }
            }
        }
    }
    FExportState = TExportState::stFetching;
}

bool TMzASCIIExport::DataPass() {
    TDataSet* ds = Dataset();
    const auto& fields = ExportedFieldList();
    const bool csv = FExportType == TASCIIExportType::etCSV;
    std::vector<char> isString;
    for (TField* f : fields) isString.push_back(dynamic_cast<TStringField*>(f) != nullptr);
    while (!ds->Eof()) {
        FLine.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            TField* f = fields[i];
            std::string text = GetDataStr(f);
            if (csv && i > 0) FLine.push_back(FCSVComma);
            const std::size_t cell = FLine.size();
            if (csv && !OnGetExportText) {
                // No handler can change the text: quote straight into the line.
                if (isString[i] || NeedsCsvQuotes(text, FCSVComma)) AppendQuoted(FLine, text);
                else FLine += text;
                EncodeFrom(FLine, cell);
                continue;
            }
            if (isString[i]) text = NormalString(text);
            GetExportText(f, text);
            if (csv) {
                // A value of another type whose text would break the record (the
                // separator, a quote or a line break) is quoted like a string.
                if (!isString[i] && NeedsCsvQuotes(text, FCSVComma)) AppendQuoted(FLine, text);
                else FLine += text;
                EncodeFrom(FLine, cell);
            } else {
                int idx = f->Index();
                auto len = static_cast<std::int32_t>(Utf8Length(text));
                if (len > FColumnWidths.GetValue(idx)) FColumnWidths.SetValue(idx, len);
            }
        }
        if (csv) {
            FFile->WriteLn(FLine);  // converted cell by cell
            RecordExported(ds->RecNo());
        } else {
            RecordFetched(ds->RecNo());
        }
        if (StopIfRequested()) return false;
        ds->Next();
    }
    return true;
}

bool TMzASCIIExport::WritingPass() {
    TDataSet* ds = Dataset();
    const auto& fields = ExportedFieldList();
    const int spacing = FTxtOptions->Spacing();
    FExportState = TExportState::stWritting;
    ds->First();
    if (ColHeaders()) {
        for (TField* f : fields) {
            int i = f->Index();
            const std::string& caption = FieldCaptions()[i];
            auto len = static_cast<std::int32_t>(Utf8Length(caption));
            if (len > FColumnWidths.GetValue(i)) FColumnWidths.SetValue(i, len);
            WriteRightAligned(caption, FColumnWidths.GetValue(i) + spacing);
        }
        StrWriteln("");
        StrWriteln("");
    }
    while (!ds->Eof()) {
        for (TField* f : fields) {
            std::string text = GetDataStr(f);
            GetExportText(f, text);
            WriteRightAligned(text, FColumnWidths.GetValue(f->Index()) + spacing);
        }
        StrWriteln("");
        RecordExported(ds->RecNo());
        if (StopIfRequested()) return false;
        ds->Next();
    }
    return true;
}

bool TMzASCIIExport::Execute() {
    TMzExport::Execute();
    FCodePage = TextCodePage();
    if (FExportType == TASCIIExportType::etDIF || FExportType == TASCIIExportType::etSYLK) return ExecuteDifSylk();
    BeginExport();
    FFile = std::make_unique<TTextWriter>(FileName());
    struct CloseOnExit {
        std::unique_ptr<TTextWriter>& F;
        ~CloseOnExit() { F.reset(); }
    } closer{FFile};

    TDataSet* ds = Dataset();
    const bool txt = FExportType == TASCIIExportType::etTxt;
    bool measure = false;
    if (txt) {
        if (!Title().empty()) {
            StrWriteln(Title());
            StrWriteln(std::string(80, '-'));
            StrWriteln("");
        }
        for (const auto& line : *Header()) StrWriteln(line);
        SetupColumnWidths();
        measure = FTxtOptions->AutoCalc();
        for (int i = 0; i < FColumnWidths.Count() && !measure; ++i)
            if (FColumnWidths.GetValue(i) == 0) measure = true;
    } else if (ColHeaders()) {
        FLine.clear();
        bool first = true;
        for (TField* f : ExportedFieldList()) {
            if (!first) FLine.push_back(FCSVComma);
            const std::size_t cell = FLine.size();
            FLine += FieldCaptions()[f->Index()];
            EncodeFrom(FLine, cell);
            first = false;
        }
        FFile->WriteLn(FLine);
    }

    ds->First();
    bool finished = true;
    if (!txt || measure) finished = DataPass();
    if (finished && txt) finished = WritingPass();
    if (!finished) {
        FFile->Close();
        return true;
    }
    if (txt) {
        StrWriteln("");
        for (const auto& line : *Footer()) StrWriteln(line);
    }
    FFile->Close();
    EndExport();
    TryShowFile();
    return true;
}

const TPropertyTable& TMzASCIIExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using A = TMzASCIIExport;
        TPropertyBuilder<A>(t)
            .Enum("ExportType", "TASCIIExportType", {"etTxt", "etCSV", "etDIF", "etSYLK"},
                  [](const A& a) { return static_cast<int>(a.ExportType()); },
                  [](A& a, int v) { a.SetExportType(static_cast<TASCIIExportType>(v)); })
            .Char("CSVComma", [](const A& a) { return a.CSVComma(); }, [](A& a, char c) { a.SetCSVComma(c); }, ';')
            .Object("TxtOptions", "TTxtOptions", [](A& a) -> TPersistent* { return a.TxtOptions(); })
            .Event("OnRecordFetched", "TRecordExportedEvent");
        AddSharedProperties(t, {"FileName", "Dataset", "Title", "Formats", "UserFormats", "Header", "Footer",
                                    "Captions", "ShowFile", "ColHeaders", "CodePage", "OnBeginExport",
                                    "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// One component serves four kinds; its ExportType tells them apart.
const TExportKindRegistration RegisterTxt{ExportKindOf<TMzASCIIExport>({
    .Name = "txt",
    .Description = "Text with fixed-width columns",
    .Extension = ".txt",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etTxt",
    .AllowedExport = 4,
    .ItemText = "Text file",
    .Filter = "Text files (*.txt)|*.txt",
    .Documentation = "docs/text.md",
})};
const TExportKindRegistration RegisterCsv{ExportKindOf<TMzASCIIExport>({
    .Name = "csv",
    .Description = "CSV (delimited text)",
    .Extension = ".csv",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etCSV",
    .AllowedExport = 7,
    .ItemText = "CSV file",
    .Filter = "CSV files (*.csv)|*.csv",
    .Documentation = "docs/text.md",
})};
const TExportKindRegistration RegisterDif{ExportKindOf<TMzASCIIExport>({
    .Name = "dif",
    .Description = "DIF (Data Interchange Format)",
    .Extension = ".dif",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etDIF",
    .AllowedExport = 8,
    .ItemText = "DIFF file",
    .Filter = "DIF files (*.dif)|*.dif",
    .Documentation = "docs/excel.md",
})};
const TExportKindRegistration RegisterSlk{ExportKindOf<TMzASCIIExport>({
    .Name = "slk",
    .Description = "SYLK (Symbolic Link)",
    .Extension = ".slk",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etSYLK",
    .AllowedExport = 9,
    .ItemText = "SYLK file",
    .Filter = "SYLK files (*.slk)|*.slk",
    .Documentation = "docs/excel.md",
})};

} // namespace

} // namespace mz
