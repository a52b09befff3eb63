// FormatDateTime and the date and time texts, with the framework's pattern language.
// Parsed patterns are cached per thread, keyed by the pattern text.
#include "mzexport/platform/formatting/datetimeformat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/platform/formatting/dateparts.h"
#include "mzexport/platform/formatting/formathelpers.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

using namespace fmtutil;

namespace {

// Date-time pattern tokens.
enum class DT : std::uint8_t {
    // The kinds from here to AmPmText are what ParseDTPattern emits. A new kind needs a case in
    // RenderDT. It also needs one in FindDirectLayout and RenderDirect if its text has a small
    // fixed upper length.
    Literal,
    DateSep,
    TimeSep,
    Year2,
    Year4,
    Month,
    Month2,
    MonthShort,
    MonthLong,
    Minute,
    Minute2,
    Day,
    Day2,
    DayShort,
    DayLong,
    // The settings' own patterns are looked up only at render time, so one parsed pattern works
    // with any TFormatSettings.
    ShortDate,
    LongDate,
    Hour,
    Hour2,
    Hour12,
    Hour12_2,
    Second,
    Second2,
    MSec,
    MSec3,
    ShortTime,
    LongTime,
    DateAndTime,
    DateAndLongTime,
    // Comes only from a 'c' inside a locale pattern. It writes a blank unless hour, minute and
    // second are all zero.
    SpaceIfTime,
    // Takes its words from the settings, whereas AmPmText carries the words typed in the pattern.
    AmPmNames,
    AmPmText
};

// One step of a parsed pattern. Kinds other than Literal and AmPmText leave both strings empty.
struct DTToken {
    DT Kind;
    std::string Text;   // Literal; AmPmText: the text before noon
    std::string Text2;  // AmPmText: the text after noon
};

struct DTPattern {
    std::vector<DTToken> Tokens;
    bool Illegal = false;  // an 'a' that starts none of ampm, am/pm, a/p
    // The tokens write digits, separators and the pattern's own text only, at most
    // DirectLength characters: RenderDirect writes them straight into a buffer.
    bool Direct = false;
    std::size_t DirectLength = 0;
};

// Size of the stack buffers the callers hand to RenderDirect, and also the limit FindDirectLayout
// tests. RenderDirect checks no bounds, so the two uses must stay equal.
constexpr std::size_t kDirectRoom = 96;

// Sets Direct and DirectLength of a parsed pattern.
void FindDirectLayout(DTPattern& Pat) {
    // RenderDirect does not look at Illegal, so such a pattern must stay off the direct path and
    // reach RenderDT, which throws.
    if (Pat.Illegal) return;
    std::size_t Length = 0;
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
            case DT::Literal:
                Length += T.Text.size();
                break;
            case DT::AmPmText:
                // The hour decides which of the two words is written, so room is counted for the
                // longer one.
                Length += std::max(T.Text.size(), T.Text2.size());
                break;
            case DT::DateSep:
            case DT::TimeSep:
                Length += 1;
                break;
            case DT::Year2:
            case DT::Year4:
            case DT::Month:
            case DT::Month2:
            case DT::Minute:
            case DT::Minute2:
            case DT::Day:
            case DT::Day2:
            case DT::Hour:
            case DT::Hour2:
            case DT::Hour12:
            case DT::Hour12_2:
            case DT::Second:
            case DT::Second2:
            case DT::MSec:
            case DT::MSec3:
                // An upper bound for any numeric token: years and milliseconds need at most four
                // characters, the others two. For "dd/mm/yyyy" the sum is 4+1+4+1+4 = 14, although
                // 10 are written.
                Length += 4;
                break;
            default:
                return;  // names, locale patterns and words of the settings
        }
    }
    // A length of exactly 96 still fits, because no terminating zero is written.
    if (Length <= kDirectRoom) {
        Pat.Direct = true;
        Pat.DirectLength = Length;
    }
}

// What must be given in upper case, as only S is folded. Pos must not exceed S.size(), or the
// unsigned subtraction wraps around.
bool StartsWithNoCase(std::string_view S, std::size_t Pos, std::string_view What) {
    if (S.size() - Pos < What.size()) return false;
    for (std::size_t I = 0; I < What.size(); ++I)
        if (UpCase(S[Pos + I]) != What[I]) return false;
    return true;
}

// Nested: the pattern is a locale pattern inside another one (its own locale-pattern
// letters produce nothing); TimeFlag: it stands for a time, so 'm' means minutes.
DTPattern ParseDTPattern(std::string_view F, bool Nested, bool TimeFlag) {
    DTPattern R;
    // Text that follows other text is joined to the last literal, so a run of plain characters
    // costs one token.
    auto Lit = [&](std::string_view S) {
        if (!R.Tokens.empty() && R.Tokens.back().Kind == DT::Literal)
            R.Tokens.back().Text += S;
        else
            R.Tokens.push_back({DT::Literal, std::string(S), {}});
    };
    auto Add = [&](DT K) { R.Tokens.push_back({K, {}, {}}); };

    // A look ahead over the whole pattern: in "h:nn am/pm" the hour comes before the mark that
    // makes it a 12-hour one, so this must be known before the first 'h' is turned into a token.
    bool Clock12 = false;
    for (std::size_t I = 0; I < F.size(); ++I) {
        char C = F[I];
        // Quoted text is skipped, so the hour in "h 'am/pm'" stays on the 24-hour clock. An
        // unclosed quote runs to the end of the pattern and ends the scan.
        if (C == '\'' || C == '"') {
            ++I;
            while (I < F.size() && F[I] != C) ++I;
        } else if (C == 'A' || C == 'a') {
            if (StartsWithNoCase(F, I, "A/P") || StartsWithNoCase(F, I, "AMPM") || StartsWithNoCase(F, I, "AM/PM")) {
                Clock12 = true;
                break;
            }
        }
    }

    // The last letter or blank run seen, which lets 'm' tell minutes from months. Separators,
    // quoted text and am/pm marks leave it alone, so "h:mm" gives minutes. A blank replaces it, so
    // in "h mm" the 'm' means the month unless TimeFlag is set.
    char LastToken = ' ';
    std::size_t I = 0;
    while (I < F.size()) {
        const char Token = UpCase(F[I]);
        std::size_t Count = 1;
        switch (Token) {
            case '\'':
            case '"': {
                // Only the same quote character closes the text, so the other kind can stand
                // inside it: "o'clock" in double quotes gives o'clock.
                std::size_t P = I + 1;
                while (P < F.size() && F[P] != F[I]) ++P;
                Lit(F.substr(I + 1, P - I - 1));
                // The count takes in both quotes: for 'at' P is I + 3 and Count is 4. Without a
                // closing quote the rest of the pattern is the text.
                Count = (P < F.size() ? P + 1 : P) - I;
                break;
            }
            case 'A':
                if (StartsWithNoCase(F, I, "AMPM")) {
                    Count = 4;
                    Add(DT::AmPmNames);
                } else if (StartsWithNoCase(F, I, "AM/PM")) {
                    Count = 5;
                    // The words are copied as typed, so their case survives: "Am/pm" writes Am
                    // before noon and pm from noon on.
                    R.Tokens.push_back({DT::AmPmText, std::string(F.substr(I, 2)), std::string(F.substr(I + 3, 2))});
                } else if (StartsWithNoCase(F, I, "A/P")) {
                    Count = 3;
                    R.Tokens.push_back({DT::AmPmText, std::string(F.substr(I, 1)), std::string(F.substr(I + 2, 1))});
                } else {
                    // Parsing only records the error and stops; RenderDT throws when a value is
                    // formatted. The flagged pattern can therefore be cached or held like any
                    // other.
                    R.Illegal = true;
                    return R;
                }
                break;
            case '/':
                Add(DT::DateSep);
                break;
            case ':':
                Add(DT::TimeSep);
                break;
            case ' ':
            case 'C':
            case 'D':
            case 'H':
            case 'M':
            case 'N':
            case 'S':
            case 'T':
            case 'Y':
            case 'Z':
            case 'F': {
                // A run is counted without regard to case, so "mM" is the same as "mm". Its length
                // picks the form of the field.
                std::size_t P = I + 1;
                while (P < F.size() && UpCase(F[P]) == Token) ++P;
                Count = P - I;
                switch (Token) {
                    case ' ':
                        Lit(F.substr(I, Count));
                        break;
                    case 'Y':
                        // One or two letters give two digits, three or more give four.
                        Add(Count > 2 ? DT::Year4 : DT::Year2);
                        break;
                    case 'M':
                        // After an hour run, or anywhere in a time pattern, 'm' counts as minutes,
                        // and two or more letters all give the two-digit form.
                        if (LastToken == 'H' || TimeFlag)
                            Add(Count == 1 ? DT::Minute : DT::Minute2);
                        else
                            Add(Count == 1   ? DT::Month
                                : Count == 2 ? DT::Month2
                                : Count == 3 ? DT::MonthShort
                                             : DT::MonthLong);
                        break;
                    case 'D':
                        // Five letters stand for the short date and six or more for the long date.
                        // Inside a locale pattern they are dropped: a ShortDateFormat holding
                        // "ddddd" would otherwise expand itself without end.
                        if (Count <= 4)
                            Add(Count == 1 ? DT::Day : Count == 2 ? DT::Day2 : Count == 3 ? DT::DayShort : DT::DayLong);
                        else if (!Nested)
                            Add(Count == 5 ? DT::ShortDate : DT::LongDate);
                        break;
                    case 'H':
                        if (Clock12)
                            Add(Count == 1 ? DT::Hour12 : DT::Hour12_2);
                        else
                            Add(Count == 1 ? DT::Hour : DT::Hour2);
                        break;
                    case 'N':
                        Add(Count == 1 ? DT::Minute : DT::Minute2);
                        break;
                    case 'S':
                        Add(Count == 1 ? DT::Second : DT::Second2);
                        break;
                    case 'Z':
                        // A single 'z' writes the milliseconds without padding, two or more
                        // letters pad to three digits: 7 becomes 7 or 007.
                        Add(Count == 1 ? DT::MSec : DT::MSec3);
                        break;
                    case 'T':
                        // Dropped inside a locale pattern for the same reason as the long 'd'
                        // runs, which keeps nesting to one level.
                        if (!Nested) Add(Count == 1 ? DT::ShortTime : DT::LongTime);
                        break;
                    // Inside a locale pattern the date and time parts of 'c' and 'f' are empty;
                    // only the blank between them remains.
                    case 'C':
                        Add(Nested ? DT::SpaceIfTime : DT::DateAndTime);
                        break;
                    case 'F':
                        // Unlike 'c', this blank does not depend on the time, matching
                        // DateAndLongTime, which writes its time even at midnight.
                        if (Nested)
                            Lit(" ");
                        else
                            Add(DT::DateAndLongTime);
                        break;
                    default:
                        break;
                }
                LastToken = Token;
                break;
            }
            default:
                // Any other character stands for itself. UTF-8 text arrives here byte by byte and
                // is put together again by the joining in Lit.
                Lit(F.substr(I, 1));
                break;
        }
        I += Count;
    }
    // Must come last, since it needs the complete token list. The early return for an illegal
    // pattern skips it and leaves Direct false.
    FindDirectLayout(R);
    return R;
}

// Three caches, because the key is the pattern text alone while the same text parses differently
// in each role: "mm" is the month in NestedDate and the minutes in NestedTime.
struct DTCaches {
    PatternCache<DTPattern> Top, NestedDate, NestedTime;
};

// TimeFlag matters only when Nested is set. Each cache must be filled with one fixed pair of
// flags, or a hit would return tokens parsed for another role.
const DTPattern& CachedDTPattern(DTCaches& C, std::string_view F, bool Nested, bool TimeFlag) {
    if (!Nested) return C.Top.Get(F, [](std::string_view K) { return ParseDTPattern(K, false, false); });
    if (TimeFlag) return C.NestedTime.Get(F, [](std::string_view K) { return ParseDTPattern(K, true, true); });
    return C.NestedDate.Get(F, [](std::string_view K) { return ParseDTPattern(K, true, false); });
}

// Writes V (below 100) with two digits, or with one when it is below ten and One is set.
char* PutSmall(char* O, unsigned V, bool One) {
    if (One && V < 10) {
        *O++ = static_cast<char>('0' + V);
        return O;
    }
    // Each value takes two characters in the table, so 42 is copied from offset 84. A V of 100 or
    // more would read past the two-digit range.
    std::memcpy(O, kTwoDigits + 2 * V, 2);
    return O + 2;
}

// Writes V (below 10000) with at least MinDigits digits (1 to 4).
char* PutUpTo4(char* O, unsigned V, int MinDigits) {
    // Zero counts as one digit, so it still writes "0". With V = 7 and MinDigits = 3, Len is 1,
    // two zeros go first and the result is 007.
    const int Len = V >= 1000 ? 4 : V >= 100 ? 3 : V >= 10 ? 2 : 1;
    for (int I = Len; I < MinDigits; ++I) *O++ = '0';
    char* E = O + Len;
    // The digits are filled in from the end backwards, down to O, which already stands behind the
    // padding.
    for (char* P = E; P != O; V /= 10) *--P = static_cast<char>('0' + V % 10);
    return E;
}

// A Direct pattern's text, written at O; returns its end.
char* RenderDirect(const DTPattern& Pat, const DateTimeParts& P, const TFormatSettings& FS, char* O) {
    // The buffer at O needs kDirectRoom characters and Pat must have Direct set. Output must match
    // RenderDT token for token, as the pattern alone decides which of them runs.
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
            case DT::Literal:
                std::memcpy(O, T.Text.data(), T.Text.size());
                O += T.Text.size();
                break;
            case DT::DateSep:
                *O++ = FS.DateSeparator;
                break;
            case DT::TimeSep:
                *O++ = FS.TimeSeparator;
                break;
            case DT::Year2:
                O = PutSmall(O, static_cast<unsigned>(P.Year % 100), false);
                break;
            case DT::Year4:  // years 0 to 9999
                O = PutSmall(O, static_cast<unsigned>(P.Year / 100), false);
                O = PutSmall(O, static_cast<unsigned>(P.Year % 100), false);
                break;
            case DT::Month:
                O = PutSmall(O, static_cast<unsigned>(P.Month), true);
                break;
            case DT::Month2:
                O = PutSmall(O, static_cast<unsigned>(P.Month), false);
                break;
            case DT::Minute:
                O = PutSmall(O, static_cast<unsigned>(P.Minute), true);
                break;
            case DT::Minute2:
                O = PutSmall(O, static_cast<unsigned>(P.Minute), false);
                break;
            case DT::Day:
                O = PutSmall(O, static_cast<unsigned>(P.Day), true);
                break;
            case DT::Day2:
                O = PutSmall(O, static_cast<unsigned>(P.Day), false);
                break;
            case DT::Hour:
                O = PutSmall(O, static_cast<unsigned>(P.Hour), true);
                break;
            case DT::Hour2:
                O = PutSmall(O, static_cast<unsigned>(P.Hour), false);
                break;
            case DT::Hour12:
            case DT::Hour12_2: {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                const int H = P.Hour % 12;
                O = PutSmall(O, static_cast<unsigned>(H == 0 ? 12 : H), T.Kind == DT::Hour12);
                break;
            }
            case DT::Second:
                O = PutSmall(O, static_cast<unsigned>(P.Second), true);
                break;
            case DT::Second2:
                O = PutSmall(O, static_cast<unsigned>(P.Second), false);
                break;
            case DT::MSec:
                O = PutUpTo4(O, static_cast<unsigned>(P.MSec), 1);
                break;
            case DT::MSec3:
                O = PutUpTo4(O, static_cast<unsigned>(P.MSec), 3);
                break;
            case DT::AmPmText: {
                // Noon itself, hour 12, takes the second word.
                const std::string& W = P.Hour < 12 ? T.Text : T.Text2;
                std::memcpy(O, W.data(), W.size());
                O += W.size();
                break;
            }
            default:
                break;  // not in a Direct pattern
        }
    }
    return O;
}

void AppendName(TextOut& Out, const std::string* Names, int Count, int Index) {
    // Index is one-based, and a value outside 1 to Count writes nothing rather than reading beyond
    // the names.
    if (Index >= 1 && Index <= Count) Out += Names[Index - 1];
}

void RenderDT(DTCaches& C, const DTPattern& Pat, const DateTimeParts& P, const TFormatSettings& FS, TextOut& Out) {
    // Also reached for a date or time format from the settings, possibly after part of the text is
    // written. That part sits in DateTimeText's local TextOut, so the caller's string gains
    // nothing.
    if (Pat.Illegal) throw EConvertError("Illegal character in format string");
    // Renders a pattern from the settings into the same Out with the same decoded fields. The
    // parser puts no token that calls this into a nested pattern, so the recursion ends after one
    // level.
    auto Nested = [&](const std::string& F, bool TimeFlag) {
        const DTPattern& N = CachedDTPattern(C, F, true, TimeFlag);
        RenderDT(C, N, P, FS, Out);
    };
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
            case DT::Literal:
                Out += T.Text;
                break;
            case DT::DateSep:
                Out += FS.DateSeparator;
                break;
            case DT::TimeSep:
                Out += FS.TimeSeparator;
                break;
            case DT::Year2:
                AppendUInt(Out, static_cast<unsigned>(P.Year % 100), 2);
                break;
            case DT::Year4:
                AppendUInt(Out, static_cast<unsigned>(P.Year), 4);
                break;
            case DT::Month:
                AppendUInt(Out, static_cast<unsigned>(P.Month));
                break;
            case DT::Month2:
                AppendUInt(Out, static_cast<unsigned>(P.Month), 2);
                break;
            case DT::MonthShort:
                AppendName(Out, FS.ShortMonthNames.data(), 12, P.Month);
                break;
            case DT::MonthLong:
                AppendName(Out, FS.LongMonthNames.data(), 12, P.Month);
                break;
            case DT::Minute:
                AppendUInt(Out, static_cast<unsigned>(P.Minute));
                break;
            case DT::Minute2:
                AppendUInt(Out, static_cast<unsigned>(P.Minute), 2);
                break;
            case DT::Day:
                AppendUInt(Out, static_cast<unsigned>(P.Day));
                break;
            case DT::Day2:
                AppendUInt(Out, static_cast<unsigned>(P.Day), 2);
                break;
            case DT::DayShort:
                AppendName(Out, FS.ShortDayNames.data(), 7, P.DayOfWeek);
                break;
            case DT::DayLong:
                AppendName(Out, FS.LongDayNames.data(), 7, P.DayOfWeek);
                break;
            case DT::ShortDate:
                Nested(FS.ShortDateFormat, false);
                break;
            case DT::LongDate:
                Nested(FS.LongDateFormat, false);
                break;
            case DT::Hour:
                AppendUInt(Out, static_cast<unsigned>(P.Hour));
                break;
            case DT::Hour2:
                AppendUInt(Out, static_cast<unsigned>(P.Hour), 2);
                break;
            case DT::Hour12:
            case DT::Hour12_2: {
                int H = P.Hour % 12;
                AppendUInt(Out, static_cast<unsigned>(H == 0 ? 12 : H), T.Kind == DT::Hour12 ? 0 : 2);
                break;
            }
            case DT::Second:
                AppendUInt(Out, static_cast<unsigned>(P.Second));
                break;
            case DT::Second2:
                AppendUInt(Out, static_cast<unsigned>(P.Second), 2);
                break;
            case DT::MSec:
                AppendUInt(Out, static_cast<unsigned>(P.MSec));
                break;
            case DT::MSec3:
                AppendUInt(Out, static_cast<unsigned>(P.MSec), 3);
                break;
            case DT::ShortTime:
                Nested(FS.ShortTimeFormat, true);
                break;
            case DT::LongTime:
                Nested(FS.LongTimeFormat, true);
                break;
            case DT::DateAndTime:
                Nested(FS.ShortDateFormat, false);
                // Milliseconds do not count: half a second past midnight still gives the date
                // alone.
                if (P.Hour != 0 || P.Minute != 0 || P.Second != 0) {
                    Out += ' ';
                    Nested(FS.LongTimeFormat, true);
                }
                break;
            case DT::DateAndLongTime:
                Nested(FS.ShortDateFormat, false);
                Out += ' ';
                Nested(FS.LongTimeFormat, true);
                break;
            case DT::SpaceIfTime:
                if (P.Hour != 0 || P.Minute != 0 || P.Second != 0) Out += ' ';
                break;
            case DT::AmPmNames:
                Out += P.Hour < 12 ? FS.TimeAMString : FS.TimePMString;
                break;
            case DT::AmPmText:
                Out += P.Hour < 12 ? T.Text : T.Text2;
                break;
        }
    }
}

// The text of Value by the parsed top-level pattern Pat (or, when it is null, by Format).
std::string_view DateTimeText(const DTPattern* Pat, std::string_view Format, TDateTime Value, const TFormatSettings& FS,
                              char* Buf, std::string& Long) {
    DTCaches& C = PerThread<DTCaches>();
    // Trimming comes before any lookup, because the reference to a cached pattern stays in use
    // through the whole rendering, nested lookups included.
    C.Top.Trim();
    C.NestedDate.Trim();
    C.NestedTime.Trim();
    // With a pattern passed in, Format is ignored. An empty Format stands for "c".
    if (!Pat) Pat = &CachedDTPattern(C, Format.empty() ? std::string_view("c") : Format, false, false);
    // Decoded once, so the date and time parts of one text come from the same rounded value.
    const DateTimeParts P = DecodeAll(Value);
    // The view points into the caller's Buf, and Long stays untouched on this path.
    if (Pat->Direct) return std::string_view(Buf, static_cast<std::size_t>(RenderDirect(*Pat, P, FS, Buf) - Buf));
    TextOut Out;
    RenderDT(C, *Pat, P, FS, Out);
    // The view points into the caller's Long, so both Buf and Long must outlive the result.
    return Long = Out.str();
}

std::string_view DateTimeText(std::string_view Format, TDateTime Value, const TFormatSettings& FS, char* Buf,
                              std::string& Long) {
    return DateTimeText(nullptr, Format, Value, FS, Buf, Long);
}

}  // namespace

// Parses straight away, outside the per-thread caches. An illegal pattern does not throw here but
// at Append. The shared pointer to void keeps the deleter of the DTPattern it was made from, so
// the header need not know that type.
TDateTimePattern::TDateTimePattern(std::string_view Format)
    : FParsed(std::make_shared<const DTPattern>(
          ParseDTPattern(Format.empty() ? std::string_view("c") : Format, false, false))) {}

void TDateTimePattern::Append(std::string& Out, TDateTime Value, const TFormatSettings& FS) const {
    char Buf[kDirectRoom];
    std::string Long;
    // The cast back is valid because the constructor stores nothing but a DTPattern. A moved-from
    // object holds null, and with the empty Format passed here it then formats as "c".
    Out += DateTimeText(static_cast<const DTPattern*>(FParsed.get()), {}, Value, FS, Buf, Long);
}

std::string FormatDateTime(std::string_view Format, TDateTime Value, const TFormatSettings& FS) {
    char Buf[kDirectRoom];
    std::string Long;
    const std::string_view T = DateTimeText(Format, Value, FS, Buf, Long);
    // Equal pointers mean the text was built in Long, which can be returned without another copy.
    // A direct text lies in Buf and has to be copied out.
    if (T.data() == Long.data()) return Long;
    return std::string(T);
}

void FormatDateTimeTo(std::string& Out, std::string_view Format, TDateTime Value, const TFormatSettings& FS) {
    char Buf[kDirectRoom];
    std::string Long;
    // The text is complete before it is appended, so an exception from an illegal pattern leaves
    // Out as it was.
    Out += DateTimeText(Format, Value, FS, Buf, Long);
}

int FormatDateTimeWidth(std::string_view Format, const TFormatSettings& FS) {
    DTCaches& C = PerThread<DTCaches>();
    C.Top.Trim();
    const DTPattern& Pat = CachedDTPattern(C, Format.empty() ? std::string_view("c") : Format, false, false);
    // Names and locale patterns end here. So does an illegal pattern, which gives -1 instead of an
    // exception.
    if (!Pat.Direct) return -1;
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
            case DT::Literal:
            case DT::DateSep:
            case DT::TimeSep:
            case DT::Year2:
            case DT::Year4:
            case DT::Month2:
            case DT::Day2:
            case DT::Hour2:
            case DT::Hour12_2:
            case DT::Minute2:
            case DT::Second2:
            case DT::MSec3:
                break;
            case DT::AmPmText:
                // The hour picks the word, so the width is fixed only when both words are equally
                // long.
                if (T.Text.size() != T.Text2.size() || Utf8Length(T.Text) != Utf8Length(T.Text2)) return -1;
                break;
            default:
                return -1;  // one or more digits, as the value has them
        }
    }
    // Every value writes the same bytes but for its digits: any one shows the width.
    char Buf[kDirectRoom];
    // The tokens that got this far write a fixed count of digits, so the value 0 serves as the
    // sample: "dd/mm/yyyy" gives 10.
    const char* End = RenderDirect(Pat, DecodeAll(0), FS, Buf);
    // Counts characters, not bytes, which differ when the pattern's own text is not plain ASCII.
    return static_cast<int>(Utf8Length(std::string_view(Buf, static_cast<std::size_t>(End - Buf))));
}

std::string DateToStr(TDateTime Value, const TFormatSettings& FS) {
    // The setting is parsed as a top-level pattern here, not as a nested one, so its
    // locale-pattern letters do expand. An empty setting falls back to "c".
    return FormatDateTime(FS.ShortDateFormat, Value, FS);
}

std::string TimeToStr(TDateTime Value, const TFormatSettings& FS) {
    // Parsed at top level without TimeFlag, so an 'm' in this setting counts as minutes only after
    // an hour run, while 'n' does so everywhere.
    return FormatDateTime(FS.LongTimeFormat, Value, FS);
}

std::string DateTimeToStr(TDateTime Value, const TFormatSettings& FS) { return FormatDateTime("c", Value, FS); }

}  // namespace mz
