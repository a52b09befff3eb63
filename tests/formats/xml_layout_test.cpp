// XML data packet: whole documents byte for byte, the escaper and the name rule as
// tables, the stop protocol, failures and the declared encodings.
#include "mzexport/formats/xmlexport.h"

#include "mzexport/data/memdataset.h"
#include "xml_dbf_support.h"

using namespace mz;
using namespace xmldbf;

namespace {

// Builds the open three-record set that most layout tests share. Its names pick out three cases:
// an ampersand that must be escaped, a null that must come out as an empty attribute, and an
// apostrophe that may stand as it is between double quotes. Changing a value here means changing
// Rows as well.
std::unique_ptr<TMemoryDataSet> IdName() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AppendRecord({std::int64_t{1}, std::string("Smith & Co")});
    ds->AppendRecord({std::int64_t{2}, std::monostate{}});
    ds->AppendRecord({std::int64_t{3}, std::string("O'Brien")});
    ds->Open();
    // The label differs from the field name so that the metadata shows which of the two goes into
    // DisplayLabel. ID keeps its own name as label.
    ds->FieldByName("NAME")->SetDisplayLabel("Customer");
    return ds;
}

// Ties a data set, an export and an output path together and records the order in which the
// export's events fire. The handlers capture this, so a Fixture has to stay where it was
// constructed. Data is declared before Export and is therefore destroyed after it, which keeps the
// pointer given to SetDataset valid for the export's whole life.
struct Fixture {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzXMLExport Export;
    fs::path File;
    std::vector<std::string> Events;

    // Takes over the data set, which the caller has already opened. A test that sets one of these
    // events again replaces the recording handler, and must push the event itself if it still
    // wants it in Events.
    explicit Fixture(std::unique_ptr<TMemoryDataSet> D, const std::string& Name = "t.xml")
        : Data(std::move(D)), File(TestDir() / Name) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int N) { Events.push_back("record " + std::to_string(N)); };
    }
    // Runs the export and returns the bytes of the finished file. An exception from Execute passes
    // straight through, so the tests that expect a failure call Execute themselves and then look
    // at the file.
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return ReadFile(File);
    }
};

// The metadata block expected for the fields of IdName. EmptyDataSet compares against it too, so
// its fields and label must match those of IdName.
const std::string Metadata = Lines({
    "<METADATA>",
    "<FIELDS>",
    R"(<FIELD FieldName="ID" DisplayLabel="ID" FieldType="ftInteger" FieldClass="TIntegerField"/>)",
    R"(<FIELD FieldName="NAME" DisplayLabel="Customer" FieldType="ftString" FieldClass="TStringField"/>)",
    "</FIELDS>",
    "</METADATA>",
});

// The expected rows together with the closing tag of the packet, so a whole document is the two
// opening lines, optionally Metadata, then Rows.
const std::string Rows = Lines({
    "<ROWDATA>",
    R"(<ROW ID="1" NAME="Smith &amp; Co"/>)",
    R"(<ROW ID="2" NAME=""/>)",
    R"(<ROW ID="3" NAME="O'Brien"/>)",
    "</ROWDATA>",
    "</DATAPACKET>",
});

}  // namespace

TEST(XmlLayout, DefaultPacketWithMetadata) {
    Fixture f(IdName());
    EXPECT_EQ(f.Run(),
              Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)"}) + Metadata + Rows);
    // The number handed to the record event runs one ahead of the rows: it is 2 after the first
    // row and 4 after the third.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2", "record 3", "record 4", "end"}));
}

TEST(XmlLayout, PacketWithoutMetadata) {
    Fixture f(IdName());
    // With column headers off the whole METADATA element is left out, and the rest of the document
    // stays the same.
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)"}) + Rows);
}

// An empty encoding leaves the encoding attribute out of the declaration instead of writing it
// empty, while standalone is written as yes or no in either case.
TEST(XmlLayout, DeclarationFromTheOptions) {
    struct Case {
        std::string Version, Encoding;
        bool StandAlone;
        std::string Line;
    };
    const Case cases[] = {
        {"1.0", "", true, R"(<?xml version="1.0" standalone="yes"?>)"},
        {"1.0", "", false, R"(<?xml version="1.0" standalone="no"?>)"},
        {"1.0", "windows-1252", true, R"(<?xml version="1.0" encoding="windows-1252" standalone="yes"?>)"},
        {"1.0", "UTF-8", false, R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"},
        {"1.1", "", true, R"(<?xml version="1.1" standalone="yes"?>)"},
    };
    for (const auto& c : cases) {
        Fixture f(IdName());
        f.Export.XMLOptions()->SetVersion(c.Version);
        f.Export.XMLOptions()->SetEncoding(c.Encoding);
        f.Export.XMLOptions()->SetStandAlone(c.StandAlone);
        std::string doc = f.Run();
        // Cuts the document at the first CR LF, so just the declaration is compared. This works
        // because the encodings in the table store ASCII characters as single bytes.
        EXPECT_EQ(doc.substr(0, doc.find("\r\n")), c.Line);
    }
}

// Without records the metadata is still complete and ROWDATA is still opened and closed. Begin and
// end fire with no record event between them.
TEST(XmlLayout, EmptyDataSet) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->Open();
    ds->FieldByName("NAME")->SetDisplayLabel("Customer");
    Fixture f(std::move(ds));
    EXPECT_EQ(f.Run(), Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)"}) +
                           Metadata + Lines({"<ROWDATA>", "</ROWDATA>", "</DATAPACKET>"}));
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "end"}));
}

// The one name in the export list matches no field, so no attribute is left to write. Each of the
// three records still gives a row, in the form with a blank before the slash.
TEST(XmlLayout, NoExportedFieldGivesEmptyRows) {
    Fixture f(IdName());
    f.Export.ExportedFields()->Add("nothing");
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)", "<ROWDATA>",
                              "<ROW />", "<ROW />", "<ROW />", "</ROWDATA>", "</DATAPACKET>"}));
}

TEST(XmlLayout, StoppedPacketIsClosed) {
    Fixture f(IdName());
    // Stops on number 2, which is the event for the first record. That row is already complete by
    // then, so it stays in the document and the second one is not started.
    f.Export.OnRecordExported = [&](TObject*, int N) {
        f.Events.push_back("record " + std::to_string(N));
        if (N == 2) f.Export.Stop();
    };
    std::string doc = f.Run();
    EXPECT_EQ(doc, Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)"}) + Metadata +
                       Lines({"<ROWDATA>", R"(<ROW ID="1" NAME="Smith &amp; Co"/>)", "</ROWDATA>", "</DATAPACKET>"}));
    // A stopped run reports stop in place of end, yet Execute still returns true, as Run checks.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2", "stop"}));
    // The request is cleared by the time Execute returns. If it stayed set, the next run on the
    // same object would stop early too.
    EXPECT_FALSE(f.Export.StopRequested());

    // The next run exports everything again.
    f.Events.clear();
    // Removes the stopping handler, which would otherwise end the second run at the same record.
    f.Export.OnRecordExported = nullptr;
    // The full length shows that the second run went back to the first record and replaced the
    // shorter file instead of adding to it.
    EXPECT_EQ(f.Run().size(),
              (Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)"}) + Metadata + Rows)
                  .size());
}

// A stop requested before Execute is not discarded when the run starts, but it takes effect after
// a record has been written. The result is one row, its record event and then stop, the same as a
// stop made from the handler of the first record.
TEST(XmlLayout, StopBeforeExecuteWritesOneRecord) {
    Fixture f(IdName());
    f.Export.SetColHeaders(false);
    f.Export.Stop();
    EXPECT_EQ(f.Run(), Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)", "<ROWDATA>",
                              R"(<ROW ID="1" NAME="Smith &amp; Co"/>)", "</ROWDATA>", "</DATAPACKET>"}));
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2", "stop"}));
}

// The handler comes before the escaper: it receives "Smith & Co" with a bare ampersand, and an
// empty string for the null. The angle brackets it adds are then escaped with the rest, giving
// &lt;Smith &amp; Co&gt;. A handler must therefore not escape its own result, or the text would be
// escaped twice.
TEST(XmlLayout, ExportTextHandlerSeesTheRawTextAndItsResultIsEscaped) {
    Fixture f(IdName());
    f.Export.SetColHeaders(false);
    std::vector<std::string> seen;
    f.Export.OnGetExportText = [&](TObject*, TField* Field, std::string& Text) {
        if (Field->FieldName() == "NAME") {
            seen.push_back(Text);
            Text = "<" + Text + ">";
        }
    };
    std::string doc = f.Run();
    EXPECT_EQ(seen, (std::vector<std::string>{"Smith & Co", "", "O'Brien"}));
    EXPECT_NE(doc.find(R"(<ROW ID="1" NAME="&lt;Smith &amp; Co&gt;"/>)"), std::string::npos) << doc;
}

TEST(XmlLayout, GoToFirstRecordFalseStartsAtTheCursor) {
    Fixture f(IdName());
    f.Export.SetColHeaders(false);
    f.Export.SetGoToFirstRecord(false);
    // Puts the cursor on the second record. As the export does not rewind here, record 1 is
    // missing from the output and the rows start at ID 2.
    f.Data->First();
    f.Data->Next();
    EXPECT_EQ(f.Run(),
              Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)", "<ROWDATA>",
                     R"(<ROW ID="2" NAME=""/>)", R"(<ROW ID="3" NAME="O'Brien"/>)", "</ROWDATA>", "</DATAPACKET>"}));
}

TEST(XmlLayout, AFailureLeavesAWellFormedPartialDocument) {
    Fixture f(IdName());
    f.Export.SetColHeaders(false);
    f.Export.OnGetExportText = [&](TObject*, TField* Field, std::string&) {
        // Throws while the second record is being exported, at a point where the first row is done
        // and the ID of the second comes before the failing field. The expected file holds no
        // trace of that ID, so a row must reach the file complete or not at all.
        if (Field->FieldName() == "NAME" && f.Data->RecNo() == 2) throw Exception("handler failed");
    };
    try {
        f.Export.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "handler failed");
    }
    // The row in progress is not written; the open elements are closed.
    EXPECT_EQ(ReadFile(f.File),
              Lines({R"(<?xml version="1.0" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)", "<ROWDATA>",
                     R"(<ROW ID="1" NAME="Smith &amp; Co"/>)", "</ROWDATA>", "</DATAPACKET>"}));
    // A run that fails reports neither end nor stop. The record event for the second row is
    // missing as well, since that row was not finished.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2"}));
}

// The options are checked after the begin event but before the output file is opened for writing.
// The old content of the file must therefore survive each failure, and begin is the one event
// seen.
TEST(XmlLayout, BadOptionsFailBeforeTheFileIsTouched) {
    struct Case {
        std::string Version, Encoding, Message;
    };
    // The second version contains a quote that would close the attribute early if it were written
    // into the declaration. The last encoding is well formed as a name and fails later, because no
    // converter exists for it.
    const Case cases[] = {
        {"2.0", "", R"(Invalid XML version "2.0": it must be "1." followed by digits, such as 1.0)"},
        {"1.0\" x=\"", "", R"(Invalid XML version "1.0" x="": it must be "1." followed by digits, such as 1.0)"},
        {"1.0", "utf 8",
         R"(Invalid XML encoding name "utf 8": it must start with a letter and hold only letters, digits, ".", "_" and "-")"},
        {"1.0", "x-no-such-encoding",
         R"(The XML encoding "x-no-such-encoding" is not supported: no converter from UTF-8)"},
    };
    for (const auto& c : cases) {
        Fixture f(IdName());
        WriteFile(f.File, "precious");
        f.Export.XMLOptions()->SetVersion(c.Version);
        f.Export.XMLOptions()->SetEncoding(c.Encoding);
        try {
            f.Export.Execute();
            ADD_FAILURE() << "no exception for " << c.Version << " " << c.Encoding;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(ReadFile(f.File), "precious");
        EXPECT_EQ(f.Events, (std::vector<std::string>{"begin"}));
    }
}

// A character that the target encoding lacks is written as a decimal reference, so no text is
// lost. The euro sign is U+20AC, or 8364: ISO-8859-1 has no place for it, while windows-1252
// stores it as byte 80. The é is byte E9 in both, and Ω, U+03A9 or 937, is a reference in both.
TEST(XmlLayout, OtherEncodingsConvertAndReferToMissingCharacters) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AppendRecord({std::string("\xE2\x82\xAC \xC3\xA9 \xCE\xA9")});  // € é Ω
    ds->Open();
    Fixture f(std::move(ds));
    f.Export.SetColHeaders(false);
    f.Export.XMLOptions()->SetEncoding("ISO-8859-1");
    EXPECT_EQ(f.Run(),
              Lines({R"(<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>)", R"(<DATAPACKET Version="2.0">)",
                     "<ROWDATA>", "<ROW NAME=\"&#8364; \xE9 &#937;\"/>", "</ROWDATA>", "</DATAPACKET>"}));
    f.Export.XMLOptions()->SetEncoding("windows-1252");
    EXPECT_EQ(f.Run(), Lines({R"(<?xml version="1.0" encoding="windows-1252" standalone="yes"?>)",
                              R"(<DATAPACKET Version="2.0">)", "<ROWDATA>", "<ROW NAME=\"\x80 \xE9 &#937;\"/>",
                              "</ROWDATA>", "</DATAPACKET>"}));
}

TEST(XmlLayout, Utf16StartsWithAByteOrderMark) {
    Fixture f(IdName());
    f.Export.XMLOptions()->SetEncoding("UTF-16");
    std::string doc = f.Run();
    ASSERT_GE(doc.size(), 4u);
    // The length is given explicitly because the text contains a zero byte, at which a plain
    // literal would end. Either byte order is accepted: FE FF 00 3C is big-endian and FF FE 3C 00
    // is little-endian, each being the mark followed by "<".
    bool be = doc.substr(0, 4) == std::string("\xFE\xFF\0<", 4);
    bool le = doc.substr(0, 4) == std::string("\xFF\xFE<\0", 4);
    EXPECT_TRUE(be || le) << Hex(doc.substr(0, 4));
    // UTF-16 is made of two-byte units, so an odd size would mean that some text was written
    // without conversion or cut in the middle of a unit.
    EXPECT_EQ(doc.size() % 2, 0u);
}

// XML allows character references in attribute values but not in names. A field name that the
// encoding cannot hold thus has no fallback and must be refused, unlike the values in the test
// above.
TEST(XmlLayout, AFieldNameTheEncodingLacksIsAnError) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("\xCE\xA9mega", TFieldType::ftString, 5);  // Ωmega
    ds->Open();
    Fixture f(std::move(ds), "unencodable-name.xml");
    // Removes what an earlier run may have left, so that the check at the end really shows that
    // the failed export created no file.
    fs::remove(f.File);
    f.Export.XMLOptions()->SetEncoding("ISO-8859-1");
    try {
        f.Export.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The field name \"\xCE\xA9mega\" cannot be written in the XML encoding \"ISO-8859-1\"");
    }
    EXPECT_FALSE(fs::exists(f.File));
}

// When the attribute name differs from the field name, the FIELD element carries an extra
// AttributeName that lets a reader map the two. The third field is literally called what the first
// one is turned into. Its underscore is escaped as _x005F_, which keeps the two attributes of a
// row apart.
TEST(XmlLayout, FieldNamesThatAreNotXmlNames) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("first name", TFieldType::ftString, 5);
    ds->AddFieldDef("xmlns", TFieldType::ftString, 5);
    ds->AddFieldDef("first_x0020_name", TFieldType::ftString, 5);
    ds->AppendRecord({std::string("a"), std::string("b"), std::string("c")});
    ds->Open();
    Fixture f(std::move(ds));
    std::string doc = f.Run();
    const std::string expected = Lines(
        {R"(<FIELD FieldName="first name" DisplayLabel="first name" FieldType="ftString" FieldClass="TStringField" AttributeName="first_x0020_name"/>)",
         R"(<FIELD FieldName="xmlns" DisplayLabel="xmlns" FieldType="ftString" FieldClass="TStringField" AttributeName="_x0078_mlns"/>)",
         R"(<FIELD FieldName="first_x0020_name" DisplayLabel="first_x0020_name" FieldType="ftString" FieldClass="TStringField" AttributeName="first_x005F_x0020_name"/>)"});
    EXPECT_NE(doc.find(expected), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"(<ROW first_x0020_name="a" _x0078_mlns="b" first_x005F_x0020_name="c"/>)"), std::string::npos)
        << doc;
}

// Maps each field type to the type name and class name written in the metadata. The data set has
// no records, as the FIELD elements do not depend on any.
TEST(XmlLayout, FieldTypesAndClasses) {
    struct Case {
        TFieldType Type;
        int Size;
        std::string TypeName, ClassName;
    };
    const Case cases[] = {
        {TFieldType::ftString, 5, "ftString", "TStringField"},
        {TFieldType::ftWideString, 5, "ftWideString", "TWideStringField"},
        {TFieldType::ftGuid, 0, "ftGuid", "TGuidField"},
        {TFieldType::ftSmallint, 0, "ftSmallint", "TSmallintField"},
        {TFieldType::ftInteger, 0, "ftInteger", "TIntegerField"},
        {TFieldType::ftWord, 0, "ftWord", "TWordField"},
        {TFieldType::ftAutoInc, 0, "ftAutoInc", "TAutoIncField"},
        {TFieldType::ftLargeint, 0, "ftLargeint", "TLargeintField"},
        {TFieldType::ftBoolean, 0, "ftBoolean", "TBooleanField"},
        {TFieldType::ftFloat, 0, "ftFloat", "TFloatField"},
        {TFieldType::ftCurrency, 0, "ftCurrency", "TCurrencyField"},
        {TFieldType::ftBCD, 2, "ftBCD", "TBCDField"},
        {TFieldType::ftDate, 0, "ftDate", "TDateField"},
        {TFieldType::ftTime, 0, "ftTime", "TTimeField"},
        {TFieldType::ftDateTime, 0, "ftDateTime", "TDateTimeField"},
        {TFieldType::ftBytes, 4, "ftBytes", "TBytesField"},
        {TFieldType::ftVarBytes, 4, "ftVarBytes", "TVarBytesField"},
        {TFieldType::ftMemo, 0, "ftMemo", "TMemoField"},
        {TFieldType::ftGraphic, 0, "ftGraphic", "TGraphicField"},
        {TFieldType::ftBlob, 0, "ftBlob", "TBlobField"},
    };
    auto ds = std::make_unique<TMemoryDataSet>();
    int n = 0;
    for (const auto& c : cases) ds->AddFieldDef("F" + std::to_string(n++), c.Type, c.Size);
    ds->Open();
    Fixture f(std::move(ds));
    // Naming each field makes the test independent of which types are exported when the list is
    // empty.
    for (int i = 0; i < n; ++i) f.Export.ExportedFields()->Add("F" + std::to_string(i));
    std::string doc = f.Run();
    n = 0;
    for (const auto& c : cases) {
        std::string name = "F" + std::to_string(n++);
        // The line ends right after FieldClass, so the match also shows that a plain name such as
        // F0 gets no AttributeName.
        std::string line = "<FIELD FieldName=\"" + name + "\" DisplayLabel=\"" + name + "\" FieldType=\"" + c.TypeName +
                           "\" FieldClass=\"" + c.ClassName + "\"/>\r\n";
        EXPECT_NE(doc.find(line), std::string::npos) << line;
    }
}

TEST(XmlEscape, AttributeValues) {
    struct Case {
        std::string In, Out;
    };
    // Tab, line feed and carriage return become references because an XML parser turns the raw
    // characters into blanks inside an attribute value. Characters that XML 1.0 forbids become
    // U+FFFD, bytes EF BF BD, while 7F is allowed and passes. Malformed UTF-8 gives one U+FFFD for
    // each bad byte here: two for C0 AF, three for ED A0 80. Text that already looks escaped is
    // escaped again, so a reader gets back exactly what the field held.
    const Case cases[] = {
        {"a<b", "a&lt;b"},
        {"x > y", "x &gt; y"},
        {"Smith & Co", "Smith &amp; Co"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it's"},
        {"&amp;", "&amp;amp;"},
        {"tab\there", "tab&#9;here"},
        {"line\nfeed", "line&#10;feed"},
        {"cr\rlf\r\n", "cr&#13;lf&#13;&#10;"},
        {"  two  blanks  ", "  two  blanks  "},
        {"bell\x07", "bell\xEF\xBF\xBD"},
        {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
        {"\x1F\x7F", "\xEF\xBF\xBD\x7F"},
        {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},        // U+FFFE, U+FFFF
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},                      // not UTF-8
        {"cut \xC3", "cut \xEF\xBF\xBD"},                                // sequence cut short
        {"over\xC0\xAF", "over\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong "/"
        {"sur\xED\xA0\x80", "sur\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(XMLEscapeAttribute(c.In), c.Out) << Hex(c.In);
    TMzXMLExport x;
    // NormalString of the export gives the same result as the free function, including the
    // reference for the line feed. The set compared below names just the four markup characters,
    // without the line breaks and tabs that are escaped too.
    EXPECT_EQ(x.NormalString("a<b\n"), "a&lt;b&#10;");
    TSpecialCharacters special;
    for (unsigned char c : {'"', '&', '<', '>'}) special.set(c);
    EXPECT_EQ(x.SpecialCharacters(), special);
}

TEST(XmlNames, FromFieldNames) {
    struct Case {
        std::string In, Out;
    };
    // A character not allowed at its place becomes _xHHHH_, with eight digits beyond U+FFFF. A
    // digit, "-" or "." is escaped at the start but kept later. A leading "xml" in any case is
    // reserved, so its first letter is escaped. An underscore that opens something shaped like an
    // escape, with four or eight hex digits, becomes _x005F_; _x12_ has two digits and stays.
    // Literals such as "\x9F" "e" are split because the hex escape would otherwise swallow the
    // following letter.
    const Case cases[] = {
        {"ID", "ID"},
        {"order_date", "order_date"},
        {"a-b.c", "a-b.c"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"first name", "first_x0020_name"},
        {"1st", "_x0031_st"},
        {"-a", "_x002D_a"},
        {".a", "_x002E_a"},
        {"a:b", "a_x003A_b"},
        {"price($)", "price_x0028__x0024__x0029_"},
        {"xmlns", "_x0078_mlns"},
        {"XMLData", "_x0058_MLData"},
        {"xm", "xm"},
        {"_x0020_", "_x005F_x0020_"},
        {"_x00e9_", "_x005F_x00e9_"},
        {"_x12345678_", "_x005F_x12345678_"},
        {"_x12_", "_x12_"},
        {"_xml", "_xml"},
        {"", "_"},
        {"tab\t", "tab_x0009_"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600 is a name character
        {"a\xE2\x80\x94"
         "b",
         "a_x2014_b"},                        // an em dash is not
        {"\xF3\xB0\x80\x80", "_x000F0000_"},  // U+F0000 lies beyond the name range
        {"bad\xFF", "bad_xFFFD_"},
    };
    for (const auto& c : cases) {
        std::string name = XMLNameFromFieldName(c.In);
        EXPECT_EQ(name, c.Out) << Hex(c.In);
        EXPECT_TRUE(IsXMLName(name)) << name;
    }
    EXPECT_FALSE(IsXMLName(""));
    EXPECT_FALSE(IsXMLName("a b"));
    // XML itself permits a colon in a name, but it separates a namespace prefix, so it is refused
    // here and escaped in the table above.
    EXPECT_FALSE(IsXMLName("a:b"));
    EXPECT_FALSE(IsXMLName("1a"));
}

// Repeated names get a numeric suffix from 2 upwards, since an element may not have two attributes
// of the same name. A suffix must also avoid names that come later in the list: the second "A"
// would be A_2, but the third field owns that name, so it becomes A_3.
TEST(XmlNames, DuplicatesGetDistinctNames) {
    EXPECT_EQ(XMLAttributeNames({"a", "b"}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(XMLAttributeNames({"A", "A", "A_2"}), (std::vector<std::string>{"A", "A_3", "A_2"}));
    EXPECT_EQ(XMLAttributeNames({"x", "x", "x"}), (std::vector<std::string>{"x", "x_2", "x_3"}));
    // XML names are case-sensitive: these are distinct already.
    EXPECT_EQ(XMLAttributeNames({"a", "A"}), (std::vector<std::string>{"a", "A"}));
}

TEST(XmlOptions, AssignAndPublishedProperties) {
    TXMLOptions a, b;
    b.SetVersion("1.1");
    b.SetEncoding("UTF-8");
    b.SetStandAlone(false);
    a.Assign(&b);
    EXPECT_EQ(a.Version(), "1.1");
    EXPECT_EQ(a.Encoding(), "UTF-8");
    EXPECT_FALSE(a.StandAlone());
    TStringList notOptions;
    // Assigning an object of another class, or null, is accepted without an exception and leaves
    // the options as they were.
    a.Assign(&notOptions);
    a.Assign(nullptr);
    EXPECT_EQ(a.Version(), "1.1");

    TMzXMLExport x;
    // Sets the options by their published path with text values, so "False" has to be converted to
    // a boolean on the way. A path with a dot reaches into the nested options object.
    SetPropertyByPath(x, "XMLOptions.Version", "1.1");
    SetPropertyByPath(x, "XMLOptions.Encoding", "ISO-8859-1");
    SetPropertyByPath(x, "XMLOptions.StandAlone", "False");
    SetPropertyByPath(x, "ColHeaders", "False");
    EXPECT_EQ(x.XMLOptions()->Version(), "1.1");
    EXPECT_EQ(x.XMLOptions()->Encoding(), "ISO-8859-1");
    EXPECT_FALSE(x.XMLOptions()->StandAlone());
    EXPECT_FALSE(x.ColHeaders());

    std::vector<std::string> names;
    for (const auto& p : x.PublishedProperties().Properties()) names.push_back(p.Name);
    // The order is compared as well as the names, so publishing a new property or moving one means
    // updating this list.
    EXPECT_EQ(names, (std::vector<std::string>{"About", "ExportedFields", "GoToFirstRecord", "PrintFile", "XMLOptions",
                                               "Dataset", "FileName", "Formats", "UserFormats", "Captions",
                                               "ColHeaders", "ShowFile", "OnBeginExport", "OnRecordExported",
                                               "OnEndExport", "OnStopExport", "OnGetExportText"}));
}

TEST(XmlLayout, AFullDiskIsAnError) {
    // On Linux this device can be opened like a file but fails each write as if the disk were
    // full. Systems without it skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Runs once without a set encoding and once with conversion to UTF-16, so a write error has to
    // be reported in both cases.
    for (const std::string encoding : {"", "UTF-16"}) {
        Fixture f(IdName());
        f.Export.SetFileName("/dev/full");
        f.Export.XMLOptions()->SetEncoding(encoding);
        try {
            f.Export.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const EWriteError& e) {
            EXPECT_NE(e.Message().find("/dev/full"), std::string::npos) << e.Message();
        }
        // Counts the end events instead of comparing the whole list, which leaves open how many
        // records are reported before the error shows.
        EXPECT_EQ(std::count(f.Events.begin(), f.Events.end(), "end"), 0);
    }
}
