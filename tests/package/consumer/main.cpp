// An application that embeds the library: an in-memory data set exported as CSV. With
// --clipboard-owner it prints where the library finds its X11 clipboard owner program.
// Its own core/export.h comes first on the include path and hides none of the library's.
#include <cstdio>
#include <cstring>

#include <mzexport/data/memdataset.h>
#include <mzexport/platform/desktop/clipboard.h>
#include <mzexport/text/asciiexport.h>

#include "core/export.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (std::strcmp(consumer::OwnExportHeader(), "consumer") != 0) return 3;
    if (std::strcmp(argv[1], "--clipboard-owner") == 0) {
        try {
            std::printf("%s\n", mz::ClipboardOwnerProgram().c_str());
            return 0;
        } catch (const mz::Exception& e) {
            std::fprintf(stderr, "%s\n", e.Message().c_str());
            return 1;
        }
    }
    mz::TMemoryDataSet data;
    data.AddFieldDef("NAME", mz::TFieldType::ftString, 20);
    data.AddFieldDef("QTY", mz::TFieldType::ftInteger);
    data.AppendRecord({std::string("Zoë"), std::int64_t{3}});
    data.Open();
    mz::TMzASCIIExport exporter;
    exporter.SetDataset(&data);
    exporter.SetExportType(mz::TASCIIExportType::etCSV);
    exporter.SetFileName(argv[1]);
    try {
        exporter.Execute();
    } catch (const mz::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
