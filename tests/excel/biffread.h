// Reads a BIFF record stream back for the tests: the records with their data, and the
// fields of the cell records.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace biffread {

struct Record {
    std::uint16_t Id;
    std::string Data;
};

inline std::uint16_t U16(const std::string& D, std::size_t At) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(D.at(At)) |
                                      (static_cast<unsigned char>(D.at(At + 1)) << 8));
}
inline std::uint8_t U8(const std::string& D, std::size_t At) { return static_cast<std::uint8_t>(D.at(At)); }
inline double F64(const std::string& D, std::size_t At) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(D.at(At + static_cast<std::size_t>(i)));
    return std::bit_cast<double>(bits);
}

// Splits the bytes into records; every length must fit exactly.
inline std::vector<Record> Parse(const std::string& Bytes) {
    std::vector<Record> r;
    std::size_t at = 0;
    while (at < Bytes.size()) {
        EXPECT_LE(at + 4, Bytes.size()) << "record header cut at " << at;
        if (at + 4 > Bytes.size()) break;
        std::uint16_t id = U16(Bytes, at), len = U16(Bytes, at + 2);
        EXPECT_LE(at + 4 + len, Bytes.size()) << "record 0x" << std::hex << id << " cut";
        if (at + 4 + len > Bytes.size()) break;
        r.push_back({id, Bytes.substr(at + 4, len)});
        at += 4 + len;
    }
    return r;
}

// The text of a counted-string record (HEADER, FOOTER, FORMAT).
inline std::string Counted(const Record& R, std::size_t At = 0) { return R.Data.substr(At + 1, U8(R.Data, At)); }

// A cell record: INTEGER, NUMBER or LABEL.
struct Cell {
    std::uint16_t Id, Row, Col;
    int XF;
    double Number = 0;  // INTEGER and NUMBER
    std::string Text;   // LABEL
};

inline std::vector<Cell> Cells(const std::vector<Record>& Rs) {
    std::vector<Cell> cells;
    for (const auto& r : Rs) {
        if (r.Id != 0x0002 && r.Id != 0x0003 && r.Id != 0x0004) continue;
        Cell c{r.Id, U16(r.Data, 0), U16(r.Data, 2), U8(r.Data, 4) & 0x3F, 0, {}};
        EXPECT_EQ(U8(r.Data, 4) & 0xC0, 0x40) << "cell attributes";
        EXPECT_EQ(U8(r.Data, 5), 0);
        EXPECT_EQ(U8(r.Data, 6), 0);
        if (r.Id == 0x0002) {
            EXPECT_EQ(r.Data.size(), 9u);
            c.Number = U16(r.Data, 7);
        } else if (r.Id == 0x0003) {
            EXPECT_EQ(r.Data.size(), 15u);
            c.Number = F64(r.Data, 7);
        } else {
            EXPECT_EQ(r.Data.size(), 8u + U8(r.Data, 7));
            c.Text = r.Data.substr(8);
        }
        cells.push_back(c);
    }
    return cells;
}

inline std::vector<Record> Only(const std::vector<Record>& Rs, std::uint16_t Id) {
    std::vector<Record> out;
    for (const auto& r : Rs)
        if (r.Id == Id) out.push_back(r);
    return out;
}

}  // namespace biffread
