// The decoder of PostgreSQL's COPY text: column types (type OIDs and modifiers) and one
// line of COPY text from the input. The line is split into its values and every value is
// read as its column's type; a value that is read must be of the kind its type gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "mzexport/data/pgcopy.h"

using namespace mz;
using namespace mz::pgcopy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const unsigned Oids[] = {BoolOid,      ByteaOid,       Int8Oid,    Int2Oid,    Int4Oid, Float4Oid,
                                    Float8Oid,    MoneyOid,       BpcharOid,  VarcharOid, DateOid, TimeOid,
                                    TimestampOid, TimestampTzOid, NumericOid, UuidOid,    25};
    FuzzedDataProvider In(Data, Size);
    std::vector<ColumnType> Columns(In.ConsumeIntegralInRange<std::size_t>(1, 6));
    for (ColumnType& C : Columns)
        C = TypeOf(Oids[In.ConsumeIntegralInRange<std::size_t>(0, std::size(Oids) - 1)], In.ConsumeIntegral<int>());
    std::string Line = In.ConsumeRemainingBytesAsString();

    std::vector<std::string_view> Values(Columns.size());
    std::vector<char> Nulls(Columns.size());
    const std::string Original = Line;
    if (!SplitLine(Line.data(), Line.size(), Values, Nulls)) return 0;
    std::string Bytes, Error;
    DateMemo Dates;  // shared by the values of the line: a memo must never change a result
    for (std::size_t I = 0; I < Columns.size(); ++I) {
        MZ_FUZZ_CHECK(Nulls[I] || Values[I].data() >= Line.data() &&
                                      Values[I].data() + Values[I].size() <= Line.data() + Line.size(),
                      "a value lies outside its line");
        if (Nulls[I]) continue;
        TFieldValue V, Memoized;
        std::string MemoBytes, MemoError;
        const bool Read = ReadValue(Columns[I], Values[I], Bytes, V, Error);
        const bool MemoRead = ReadValue(Columns[I], Values[I], MemoBytes, Memoized, MemoError, Dates);
        MZ_FUZZ_CHECK(MemoRead == Read && MemoError == (Read ? std::string() : Error) &&
                          (Memoized.Float == V.Float || std::isnan(V.Float)),
                      "the date memo changed a value in line '" + Original + "'");
        if (!Read) {
            MZ_FUZZ_CHECK(!Error.empty(), "a refused value without a reason");
            continue;
        }
        if (Columns[I].Read == ReadAs::Float) {
            // The short route for plain decimals gives the bits of the general one.
            double D = 0;
            const auto [P, Ec] = std::from_chars(Values[I].data(), Values[I].data() + Values[I].size(), D);
            if (Ec == std::errc() && P == Values[I].data() + Values[I].size())
                MZ_FUZZ_CHECK(std::memcmp(&D, &V.Float, sizeof D) == 0 || std::isnan(D),
                              "a floating-point value differs from std::from_chars in line '" + Original + "'");
        }
        using Kind = TFieldValue::Kind;
        const Kind Want = [&] {
            switch (Columns[I].Read) {
                case ReadAs::Text:
                case ReadAs::Bytea:
                    return Kind::Text;
                case ReadAs::Integer:
                    return Kind::Integer;
                case ReadAs::Float:
                    return Kind::Float;
                case ReadAs::Decimal:
                case ReadAs::Money:
                    return Kind::Currency;
                case ReadAs::Boolean:
                    return Kind::Boolean;
                default:
                    return Kind::DateTime;
            }
        }();
        MZ_FUZZ_CHECK(V.Type == Want, "a value of the wrong kind in line '" + Original + "'");
    }
    return 0;
}
