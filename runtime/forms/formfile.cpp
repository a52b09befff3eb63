/*
 * Turns a form and the components on it into readable text and builds a form again from such text.
 * Writing walks the published property tables and leaves out values that equal their defaults;
 * reading goes from characters to tokens in the lexer, from tokens to values in the reader, and
 * from there through the same property tables into newly created components. References between
 * components are set after the whole text is read, and the components leave their loading state
 * after that. Both directions share the naming rule and the string notation, so a change to what
 * the writer emits needs a matching change in the lexer or reader. Problems that either side
 * detects itself are raised as EFormFileError.
 */
#include "mzexport/forms/formfile.h"

#include <cctype>
#include <memory>

#include "mzexport/core/outputfiles.h"
#include "mzexport/platform/components/classes.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/files/streams.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

// Returns the first match in component order, or nullptr. The reader uses it twice: to refuse a
// second component of the same name, and to find the targets of references once all components
// exist.
TComponent* TForm::FindComponent(const std::string& Name) const {
    for (int i = 0; i < ComponentCount(); ++i)
        if (SameText(Components(i)->Name(), Name)) return Components(i);
    return nullptr;
}

// The accepted shape, a letter or underscore followed by letters, digits or underscores, is what
// the lexer reads as one identifier token, so a name that passes here can be read back. The empty
// name is refused.
bool IsValidComponentName(const std::string& Name) {
    if (Name.empty()) return false;
    for (std::size_t i = 0; i < Name.size(); ++i) {
        // The character functions are undefined for negative values, so a char has to become
        // unsigned before it is passed to them.
        unsigned char c = static_cast<unsigned char>(Name[i]);
        bool letter = std::isalpha(c) || c == '_';
        if (!(letter || (i > 0 && std::isdigit(c)))) return false;
    }
    return true;
}

// ---- writing ------------------------------------------------------------------------------

namespace {

// 'text' with quotes doubled; control characters as #n outside the quotes.
std::string QuotedString(const std::string& S) {
    // Without this case the loop would produce no text at all, and the reader would find no value
    // after the equals sign.
    if (S.empty()) return "''";
    std::string out;
    bool open = false;
    for (char ch : S) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Leaves the quotes before the code is written. A letter a, a line feed and a letter b
        // give 'a'#10'b'. Whatever printable character follows opens a new quoted part, so a digit
        // after a code cannot be taken for part of its number.
        if (c < 32 || c == 127) {
            if (open) out += '\'';
            open = false;
            out += '#' + std::to_string(c);
            continue;
        }
        if (!open) out += '\'';
        open = true;
        out += ch;
        if (ch == '\'') out += '\'';
    }
    if (open) out += '\'';
    return out;
}

// The added blank does not survive reading: ReadValue puts the set together from its tokens again
// as [a,b].
std::string SetText(const std::string& Text) {
    // "[a,b]" as the framework writes it: "[a, b]".
    std::string out;
    for (char c : Text) {
        out += c;
        if (c == ',') out += ' ';
    }
    return out;
}

// Collects the whole text in FOut, so an exception on the way leaves the caller with no partial
// result. The form is held by reference and must outlive the writer.
class TWriter {
public:
    explicit TWriter(TForm& Form) : FForm(Form) {}

    std::string Run() {
        if (!IsValidComponentName(FForm.Name()))
            throw EFormFileError("the form's name '" + FForm.Name() + "' is not a valid name", 0);
        FOut = "object " + FForm.Name() + ": TForm\n";
        for (int i = 0; i < FForm.ComponentCount(); ++i) WriteComponent(*FForm.Components(i));
        FOut += "end\n";
        return FOut;
    }

private:
    void WriteComponent(TComponent& C) {
        // A class that ComponentClassOf does not know stops the whole export; skipping the
        // component would leave references to it without a target.
        const TComponentClass* cls = ComponentClassOf(C);
        if (!cls) throw EFormFileError("component '" + C.Name() + "' is of a class that forms cannot hold", 0);
        if (!IsValidComponentName(C.Name()))
            throw EFormFileError("a " + cls->Name + " has no valid name ('" + C.Name() + "')", 0);
        FOut += "  object " + C.Name() + ": " + cls->Name + "\n";
        // The defaults that no declaration gives are those of a new component.
        std::unique_ptr<TComponent> fresh(cls->Create(nullptr));
        // Every value written is also set on a probe as the reader will set it, so that a
        // value the reader would refuse (a password in a connection string set in code)
        // is never written. The probe only records what would act at once (Active).
        std::unique_ptr<TComponent> probe(cls->Create(nullptr));
        probe->SetLoading(true);
        WriteProperties(C, fresh.get(), probe.get(), "", C.Name());
        FOut += "  end\n";
    }

    // Walks three objects in step: the one being written, a new one for comparison and the probe.
    // For a nested object it calls itself with a longer prefix, so property B of object A is
    // written as A.B on one line. Fresh and Probe become null where the new component has no such
    // nested object. Owner serves the error messages only.
    void WriteProperties(TPersistent& Obj, TPersistent* Fresh, TPersistent* Probe, const std::string& Prefix,
                         const std::string& Owner) {
        const std::string indent = "    ";
        for (const TPropInfo& p : PublishedPropertiesOf(Obj).Properties()) {
            // Events are left out here because ReadProperty refuses them.
            if (!p.Stored || p.Kind == TPropKind::pkEvent) continue;
            const std::string path = Prefix + p.Name;
            switch (p.Kind) {
                case TPropKind::pkObject: {
                    TPersistent* child = p.GetObject ? p.GetObject(Obj) : nullptr;
                    if (!child) break;
                    WriteProperties(*child, Fresh ? p.GetObject(*Fresh) : nullptr,
                                    Probe ? p.GetObject(*Probe) : nullptr, path + ".", Owner);
                    break;
                }
                case TPropKind::pkStrings: {
                    auto* list = dynamic_cast<TStrings*>(p.GetObject(Obj));
                    auto* freshList = Fresh ? dynamic_cast<TStrings*>(p.GetObject(*Fresh)) : nullptr;
                    if (!list) break;
                    // Compared with a new component's list where there is one, so a list that was
                    // emptied although it starts with lines is written, as an empty pair of
                    // parentheses. With nothing to compare against, only a list with lines is
                    // written.
                    if (freshList ? list->Text() == freshList->Text() : list->Count() == 0) break;
                    FOut += indent + path + ".Strings = (";
                    for (int i = 0; i < list->Count(); ++i) FOut += "\n" + indent + "  " + QuotedString((*list)[i]);
                    FOut += ")\n";
                    break;
                }
                case TPropKind::pkComponent: {
                    TComponent* ref = p.GetComponent ? p.GetComponent(Obj) : nullptr;
                    if (!ref) break;
                    // The reader looks the name up among the components of the form being read, so
                    // a reference to anything outside this form could not be resolved.
                    if (ref->Owner() != &FForm || !IsValidComponentName(ref->Name()))
                        throw EFormFileError(Owner + "." + path + " refers to a component that is not on the form", 0);
                    FOut += indent + path + " = " + ref->Name() + "\n";
                    break;
                }
                default: {
                    if (!p.GetText || !p.SetText) break;  // what cannot be read back is not written
                    std::string value = p.GetText(Obj);
                    // A declared default decides alone; otherwise the new component's value does,
                    // and with neither the value is written. The reader does not apply declared
                    // defaults but leaves what Create set, so a declared default has to agree with
                    // the state of a new component.
                    if (p.HasDefault ? value == p.Default : Fresh && value == p.GetText(*Fresh)) break;
                    if (Probe) {
                        try {
                            p.SetText(*Probe, value);
                        } catch (const Exception& e) {
                            throw EFormFileError(Owner + "." + path + " cannot be written: " + e.Message(), 0);
                        }
                    }
                    FOut += indent + path + " = " + ValueText(p, value) + "\n";
                }
            }
        }
    }

    static std::string ValueText(const TPropInfo& P, const std::string& Value) {
        switch (P.Kind) {
            case TPropKind::pkString:
                return QuotedString(Value);
            case TPropKind::pkChar:
                // A text such as #9 is already in the code notation and goes out unquoted, to be
                // read as one character. A single # has size 1 and is quoted, since the lexer
                // would otherwise expect digits after it.
                return Value.size() > 1 && Value[0] == '#' ? Value : QuotedString(Value);
            case TPropKind::pkSet:
                return SetText(Value);
            default:
                return Value;  // numbers, True/False, identifiers, colours
        }
    }

    TForm& FForm;
    std::string FOut;
};

}  // namespace

std::string FormToText(TForm& Form) { return TWriter(Form).Run(); }

// The text is complete before any output file is touched, so a form that cannot be written fails
// before that. An exception while writing or closing skips Commit.
void SaveFormToFile(TForm& Form, const std::string& FileName) {
    std::string text = FormToText(Form);
    TOutputFiles files;
    {
        TFileStream f(files.Add(FileName), TFileMode::fmCreate);
        f.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
        f.Close();
    }
    files.Commit();
}

// ---- reading ------------------------------------------------------------------------------

namespace {

enum class TTok { End, Ident, String, Number, Symbol };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text;  // identifier, the string's value, the number's text, the symbol
    int Line = 0;
};

// Splits the text into tokens with one token of lookahead, which the constructor already fills, so
// a bad first character raises during construction. The text is kept by reference and must stay
// alive as long as the lexer.
class TLexer {
public:
    TLexer(const std::string& Text, const std::string& Source) : FText(Text), FSource(Source) { Advance(); }

    // The reference is to the current token, and the next Take replaces what it shows. Code that
    // needs a token for longer has to copy it, which is what Take returns.
    const TToken& Peek() const { return FTok; }
    TToken Take() {
        TToken t = FTok;
        Advance();
        return t;
    }

    [[noreturn]] void Fail(int Line, const std::string& Message) const {
        throw EFormFileError(FSource + ":" + std::to_string(Line) + ": " + Message, Line);
    }

private:
    // Gives a zero character past the end, which is neither a digit, a letter nor a quote, so the
    // scanning loops stop there without bounds checks of their own.
    char At(std::size_t I) const { return I < FText.size() ? FText[I] : '\0'; }

    // Line counting depends on this method being the one that steps over line feeds; a quoted part
    // may not contain one, so no line goes uncounted.
    void SkipBlanks() {
        while (FPos < FText.size()) {
            char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else {
                break;
            }
        }
    }

    // One string token: quoted parts and #n codes side by side, and parts joined by "+"
    // (the framework's way of continuing a long string on the next line).
    std::string ReadString() {
        std::string value;
        while (true) {
            char c = At(FPos);
            if (c == '\'') {
                ++FPos;
                while (true) {
                    // Reported at the line where the token began, since parts joined by a plus
                    // sign may have moved on to later lines.
                    if (FPos >= FText.size() || FText[FPos] == '\n') Fail(FTok.Line, "unterminated string");
                    char d = FText[FPos++];
                    if (d == '\'') {
                        // Two quotes in a row stand for one: 'it''s' gives it's. A single quote
                        // ends only this part, and the outer loop then looks for another part
                        // right behind it.
                        if (At(FPos) == '\'') {
                            value += '\'';
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    value += d;
                }
            } else if (c == '#') {
                ++FPos;
                std::size_t start = FPos;
                while (std::isdigit(static_cast<unsigned char>(At(FPos)))) ++FPos;
                std::string digits = FText.substr(start, FPos - start);
                // The length is tested before the conversion, so a long run of digits cannot make
                // stoi overflow. #255 passes and #256 is refused.
                if (digits.empty() || digits.size() > 3 || std::stoi(digits) > 255)
                    Fail(FLine, "a character code #n needs a number from 0 to 255");
                value += static_cast<char>(std::stoi(digits));
            } else {
                // A "+" followed by another string part continues the string.
                std::size_t save = FPos;
                int saveLine = FLine;
                // Blanks are crossed only in search of a plus sign. Strings on successive lines
                // without one remain separate tokens, which is how the items of a list are told
                // apart.
                SkipBlanks();
                if (At(FPos) == '+') {
                    ++FPos;
                    SkipBlanks();
                    if (At(FPos) == '\'' || At(FPos) == '#') continue;
                    Fail(FLine, "a string must follow '+'");
                }
                FPos = save;
                FLine = saveLine;
                return value;
            }
        }
    }

    void Advance() {
        SkipBlanks();
        FTok = TToken{};
        FTok.Line = FLine;
        if (FPos >= FText.size()) return;
        char c = FText[FPos];
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u) || c == '_') {
            std::size_t start = FPos;
            while (std::isalnum(static_cast<unsigned char>(At(FPos))) || At(FPos) == '_') ++FPos;
            FTok.Kind = TTok::Ident;
            FTok.Text = FText.substr(start, FPos - start);
        } else if (c == '\'' || c == '#') {
            FTok.Kind = TTok::String;
            FTok.Text = ReadString();
        } else if (std::isdigit(u) || c == '-' || c == '$') {
            // Takes letters and dots along without checking the form, so 12abc is one Number
            // token. Whether the text is a usable number is left to the property's SetText.
            std::size_t start = FPos++;
            while (std::isalnum(static_cast<unsigned char>(At(FPos))) || At(FPos) == '.') ++FPos;
            FTok.Kind = TTok::Number;
            FTok.Text = FText.substr(start, FPos - start);
            if (FTok.Text == "-" || FTok.Text == "$") Fail(FLine, "'" + FTok.Text + "' is not a number");
        } else if (std::string("=:.[](),").find(c) != std::string::npos) {
            FTok.Kind = TTok::Symbol;
            FTok.Text = std::string(1, c);
            ++FPos;
        } else {
            Fail(FLine, std::string("unexpected character '") + c + "'");
        }
    }

    const std::string& FText;
    std::string FSource;
    std::size_t FPos = 0;
    int FLine = 1;
    TToken FTok;
};

enum class TValueKind { String, Number, Ident, Set, List };

// For a set, Text holds the rebuilt bracketed form that goes to SetText. For a list only Items
// matters, as Text is just the opening parenthesis.
struct TValue {
    TValueKind Kind;
    std::string Text;           // String, Number, Ident
    std::vector<TToken> Items;  // Set (identifiers), List (strings)
    int Line;
};

// A reference waiting for its target, because a component may name one that is declared further
// down. Holder is the component or nested object that has the property; it belongs to the form
// under construction and must not be replaced before Run has resolved the reference.
struct TReference {
    TPersistent* Holder;
    const TPropInfo* Info;
    std::string Target;
    std::string Path;
    std::string ClassName;
    int Line;
};

const char* KindWord(TValueKind K) {
    switch (K) {
        case TValueKind::String:
            return "a string";
        case TValueKind::Number:
            return "a number";
        case TValueKind::Ident:
            return "an identifier";
        case TValueKind::Set:
            return "a set";
        case TValueKind::List:
            return "a list";
    }
    return "";
}

// Good for one Run: the lexer's text is used up and the collected references are not cleared.
class TReader {
public:
    TReader(const std::string& Text, const std::string& Source) : FLex(Text, Source) {}

    std::unique_ptr<TForm> Run(const TFormReadOptions& Options) {
        auto form = std::make_unique<TForm>();
        ExpectKeyword("object");
        TToken name = ExpectIdent("the form's name");
        ExpectSymbol(":");
        TToken cls = ExpectIdent("the form's class");
        if (cls.Text != "TForm") FLex.Fail(cls.Line, "the form's class must be TForm, not '" + cls.Text + "'");
        // Has to come before the components are read, since ReadComponent compares their names
        // with the form's.
        form->SetName(name.Text);
        while (!IsKeyword(FLex.Peek(), "end")) {
            if (FLex.Peek().Kind == TTok::End) FLex.Fail(FLex.Peek().Line, "'end' of the form is missing");
            if (!IsKeyword(FLex.Peek(), "object"))
                FLex.Fail(FLex.Peek().Line, "the form holds only 'object' blocks, not '" + FLex.Peek().Text + "'");
            ReadComponent(*form);
        }
        FLex.Take();
        if (FLex.Peek().Kind != TTok::End) FLex.Fail(FLex.Peek().Line, "text after the form's 'end'");

        // All blocks have been read, so a target may stand before or after the component that
        // refers to it. The components are still in the loading state while these setters run.
        for (const TReference& r : FRefs) {
            TComponent* target = form->FindComponent(r.Target);
            if (!target) FLex.Fail(r.Line, r.Path + " refers to '" + r.Target + "', which is not on the form");
            try {
                r.Info->SetComponent(*r.Holder, target);
            } catch (const Exception& e) {
                FLex.Fail(r.Line, e.Message());
            }
        }
        // Ends the loading state in component order, after the references are set, so Loaded finds
        // them in place. Without ApplyLoaded the state is merely switched off and Loaded is not
        // called.
        for (int i = 0; i < form->ComponentCount(); ++i) {
            TComponent* c = form->Components(i);
            if (!Options.ApplyLoaded) {
                c->SetLoading(false);
                continue;
            }
            try {
                c->Loaded();
            } catch (const Exception& e) {
                // Loaded did not finish, so the state is cleared here. With a LoadWarnings list
                // the component stays on the form and its message is recorded; without one the
                // original exception goes on and the form is discarded.
                c->SetLoading(false);
                if (!Options.LoadWarnings) throw;
                Options.LoadWarnings->push_back(c->Name() + ": " + e.Message());
            }
        }
        return form;
    }

private:
    // The kind is tested as well, so a quoted 'end' is a string and does not close a block.
    static bool IsKeyword(const TToken& T, const char* Word) { return T.Kind == TTok::Ident && SameText(T.Text, Word); }

    static std::string Describe(const TToken& T) {
        switch (T.Kind) {
            case TTok::End:
                return "the end of the file";
            case TTok::String:
                return "a string";
            default:
                return "'" + T.Text + "'";
        }
    }

    void ExpectKeyword(const char* Word) {
        if (!IsKeyword(FLex.Peek(), Word))
            FLex.Fail(FLex.Peek().Line, std::string("'") + Word + "' expected, found " + Describe(FLex.Peek()));
        FLex.Take();
    }
    TToken ExpectIdent(const std::string& What) {
        if (FLex.Peek().Kind != TTok::Ident)
            FLex.Fail(FLex.Peek().Line, What + " expected, found " + Describe(FLex.Peek()));
        return FLex.Take();
    }
    void ExpectSymbol(const char* S) {
        if (FLex.Peek().Kind != TTok::Symbol || FLex.Peek().Text != S)
            FLex.Fail(FLex.Peek().Line, std::string("'") + S + "' expected, found " + Describe(FLex.Peek()));
        FLex.Take();
    }

    // Expects the current token to be the object keyword, which Run has checked.
    void ReadComponent(TForm& Form) {
        FLex.Take();  // object
        TToken name = ExpectIdent("a component name");
        ExpectSymbol(":");
        TToken clsName = ExpectIdent("a class name");
        const TComponentClass* cls = FindComponentClass(clsName.Text);
        if (!cls) FLex.Fail(clsName.Line, "unknown class '" + clsName.Text + "'");
        if (Form.FindComponent(name.Text) || SameText(name.Text, Form.Name()))
            FLex.Fail(name.Line, "a component named '" + name.Text + "' is already on the form");
        TComponent* c = cls->Create(&Form);
        c->SetName(name.Text);
        // Set before the first property is read, so that the setters run in the loading state; Run
        // ends it once the references are in place.
        c->SetLoading(true);
        while (!IsKeyword(FLex.Peek(), "end")) {
            const TToken& t = FLex.Peek();
            if (t.Kind == TTok::End) FLex.Fail(t.Line, "'end' of " + name.Text + " is missing");
            if (IsKeyword(t, "object")) FLex.Fail(t.Line, "a " + clsName.Text + " cannot hold other components");
            ReadProperty(*c, clsName.Text);
        }
        FLex.Take();
    }

    TValue ReadValue() {
        TToken t = FLex.Take();
        TValue v{TValueKind::String, t.Text, {}, t.Line};
        switch (t.Kind) {
            case TTok::String:
                return v;
            case TTok::Number:
                v.Kind = TValueKind::Number;
                return v;
            case TTok::Ident:
                v.Kind = TValueKind::Ident;
                return v;
            case TTok::Symbol:
                if (t.Text == "[") {
                    v.Kind = TValueKind::Set;
                    v.Text = "[";
                    // Reaching the end of the text fails in one of the Expect calls, so the loop
                    // cannot run on. A comma must be followed by an element: [a, b] gives [a,b],
                    // [] is an empty set and [a,] is refused.
                    while (!(FLex.Peek().Kind == TTok::Symbol && FLex.Peek().Text == "]")) {
                        if (!v.Items.empty()) ExpectSymbol(",");
                        v.Items.push_back(ExpectIdent("an element of the set"));
                        v.Text += (v.Items.size() > 1 ? "," : "") + v.Items.back().Text;
                    }
                    FLex.Take();
                    v.Text += "]";
                    return v;
                }
                if (t.Text == "(") {
                    v.Kind = TValueKind::List;
                    // Items follow one another without commas. The end of the text is not a string
                    // token, so an unclosed list fails here too.
                    while (!(FLex.Peek().Kind == TTok::Symbol && FLex.Peek().Text == ")")) {
                        if (FLex.Peek().Kind != TTok::String)
                            FLex.Fail(FLex.Peek().Line, "a list holds strings, found " + Describe(FLex.Peek()));
                        v.Items.push_back(FLex.Take());
                    }
                    FLex.Take();
                    return v;
                }
                [[fallthrough]];
            default:
                FLex.Fail(t.Line, "a value expected, found " + Describe(t));
        }
    }

    void ReadProperty(TComponent& C, const std::string& ClassName) {
        TToken first = ExpectIdent("a property name");
        std::vector<std::string> names{first.Text};
        while (FLex.Peek().Kind == TTok::Symbol && FLex.Peek().Text == ".") {
            FLex.Take();
            names.push_back(ExpectIdent("a property name after '.'").Text);
        }
        ExpectSymbol("=");
        TValue value = ReadValue();
        int line = first.Line;

        // A string list is written as List.Strings = ( ... ).
        bool listForm = names.size() > 1 && names.back() == "Strings" && value.Kind == TValueKind::List;
        // Strings is notation and not a property: A.Strings = ('x') looks up A itself, which must
        // then be a string list.
        if (listForm) names.pop_back();

        TPersistent* holder = &C;
        std::string path;
        const TPropInfo* info = nullptr;
        // Follows the dotted name. For A.B the first round finds A, which must be an object that
        // exists, and makes it the holder; the second finds B in it. Afterwards info describes the
        // last name and holder is the object whose setter is called.
        for (std::size_t i = 0; i < names.size(); ++i) {
            path += (i ? "." : "") + names[i];
            info = PublishedPropertiesOf(*holder).Find(names[i]);
            if (!info) FLex.Fail(line, "unknown property '" + path + "' of " + ClassName);
            if (i + 1 < names.size()) {
                if (info->Kind != TPropKind::pkObject || !info->GetObject || !info->GetObject(*holder))
                    FLex.Fail(line, "property '" + path + "' of " + ClassName + " has no nested properties");
                holder = info->GetObject(*holder);
            }
        }
        // Does not return, because Fail throws; the code after each call relies on the value being
        // of the right kind.
        auto mismatch = [&](const std::string& Needed) {
            FLex.Fail(line, "property '" + path + "' of " + ClassName + " needs " + Needed + ", found " +
                                KindWord(value.Kind) + (value.Kind == TValueKind::List ? "" : " (" + value.Text + ")"));
        };
        switch (info->Kind) {
            case TPropKind::pkStrings: {
                if (!listForm) mismatch("a list, written as " + path + ".Strings = ( 'line' ... )");
                auto* list = dynamic_cast<TStrings*>(info->GetObject(*holder));
                if (!list) FLex.Fail(line, "property '" + path + "' of " + ClassName + " is not assigned");
                // The lines of the text replace whatever a new component starts with, matching the
                // writer, which writes a changed list in full.
                list->Clear();
                for (const TToken& item : value.Items) list->Add(item.Text);
                return;
            }
            case TPropKind::pkObject:
                FLex.Fail(line, "property '" + path + "' of " + ClassName + " is an object; set its properties as " +
                                    path + ".Name = value");
            case TPropKind::pkEvent:
                FLex.Fail(line, "property '" + path + "' of " + ClassName + " is an event, which forms do not hold");
            case TPropKind::pkComponent:
                if (value.Kind != TValueKind::Ident) mismatch("the name of a component");
                FRefs.push_back({holder, info, value.Text, path, ClassName, line});
                return;
            case TPropKind::pkString:
            case TPropKind::pkChar:
                if (value.Kind != TValueKind::String) mismatch("a string");
                break;
            case TPropKind::pkInteger:
                if (value.Kind != TValueKind::Number) mismatch("a number");
                break;
            case TPropKind::pkBoolean:
                if (value.Kind != TValueKind::Ident) mismatch("True or False");
                break;
            case TPropKind::pkEnum:
                if (value.Kind != TValueKind::Ident) mismatch("an identifier");
                break;
            case TPropKind::pkSet:
                if (value.Kind != TValueKind::Set) mismatch("a set in brackets");
                break;
            case TPropKind::pkColor:
                if (value.Kind != TValueKind::Ident && value.Kind != TValueKind::Number) mismatch("a colour");
                break;
        }
        // The checks above already refuse a list for the kinds they name; this stops it for a kind
        // without a case.
        if (listForm) mismatch("a single value");
        if (!info->SetText) FLex.Fail(line, "property '" + path + "' of " + ClassName + " is read-only");
        // Measured after the lexer has decoded the string, so 'x' and #9 both count as one.
        if (info->Kind == TPropKind::pkChar && value.Text.size() != 1)
            FLex.Fail(line,
                      "property '" + path + "' of " + ClassName + " needs one character, found '" + value.Text + "'");
        try {
            info->SetText(*holder, value.Text);
        } catch (const Exception& e) {
            FLex.Fail(line, e.Message());
        }
    }

    TLexer FLex;
    std::vector<TReference> FRefs;
};

}  // namespace

std::unique_ptr<TForm> ReadForm(const std::string& Text, const std::string& SourceName,
                                const TFormReadOptions& Options) {
    return TReader(Text, SourceName).Run(Options);
}

std::unique_ptr<TForm> LoadFormFromFile(const std::string& FileName, const TFormReadOptions& Options) {
    std::string text;
    {
        TFileStream f(FileName, TFileMode::fmOpenRead);
        char buf[65536];
        while (std::int64_t n = f.Read(buf, sizeof buf)) text.append(buf, static_cast<std::size_t>(n));
    }
    // The file name becomes the source name in front of each message about the text.
    return ReadForm(text, FileName, Options);
}

}  // namespace mz
