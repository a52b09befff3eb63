// The cost of libxlsxwriter alone on the benchmark table: writes the cells that
// `mzexport --format xlsx` writes for the table of bench/make-bench-db (the same values,
// types, number formats, fonts, widths, frozen caption row, autofilter and page footer) straight
// through the library in its constant-memory mode, the values computed in place of read.
// What mzexport spends beyond this is the data set, the value conversions and the calls.
// usage: mzxlsxfloor ROWS OUTPUT.xlsx
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mzxlsxfloor ROWS OUTPUT.xlsx\n");
        return 2;
    }
    const long rows = std::strtol(argv[1], nullptr, 10);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(argv[2], &options);
    if (!wb) return 1;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    auto font = [wb](bool bold) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, 10);
        if (bold) format_set_bold(f);
        return f;
    };
    auto number = [&font](const char* pattern) {
        lxw_format* f = font(false);
        format_set_num_format(f, pattern);
        return f;
    };
    lxw_format* caption = font(true);
    lxw_format* text = font(false);
    lxw_format* integer = number("#,###,##0");
    lxw_format* real = number("#,###,##0.00");
    lxw_format* money = number("00.00$");
    lxw_format* date = number("yyyy-mm-dd");
    lxw_format* stamp = number("yyyy-mm-dd hh:mm");

    const char* names[] = {"id", "name", "qty", "price", "amount", "day", "stamp", "flag", "note"};
    for (lxw_col_t c = 0; c < 9; ++c) worksheet_write_string(ws, 0, c, names[c], caption);
    worksheet_freeze_panes(ws, 1, 0);
    worksheet_set_footer(ws, "&CPage &P of &N");
    std::string s;
    for (long i = 1; i <= rows; ++i) {
        const auto r = static_cast<lxw_row_t>(i);
        worksheet_write_number(ws, r, 0, static_cast<double>(i), integer);
        s = "Name \"" + std::to_string(i % 997) + "\"; a, b";
        worksheet_write_string(ws, r, 1, s.c_str(), text);
        worksheet_write_number(ws, r, 2, static_cast<double>(i % 30000 - 15000), integer);
        worksheet_write_number(ws, r, 3, static_cast<double>(i % 100000) / 7.0, real);
        worksheet_write_number(ws, r, 4, static_cast<double>((i * 37) % 1000000) / 100.0, money);
        worksheet_write_number(ws, r, 5, 36526.0 + static_cast<double>(i % 9000), date);
        worksheet_write_number(ws, r, 6, 36526.0 + static_cast<double>(i * 61) / 86400.0, stamp);
        worksheet_write_boolean(ws, r, 7, static_cast<int>(i % 2), text);
        if (i % 5 != 0) {
            s = "note " + std::to_string(i);
            worksheet_write_string(ws, r, 8, s.c_str(), text);
        }
    }
    const double widths[] = {12, 16, 12, 12, 12, 12, 12, 12, 10};
    for (lxw_col_t c = 0; c < 9; ++c) worksheet_set_column(ws, c, c, widths[c], nullptr);
    worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(rows), 8);
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "mzxlsxfloor: %s\n", lxw_strerror(error));
        return 1;
    }
    return 0;
}
