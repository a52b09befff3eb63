// The form-file reader: any bytes as a form file's text. What reads is written again, and
// that text must read and give itself once more (a form survives saving and loading).
// Data sets are not opened: the reader only leaves them in their loaded state.
#include <cstdint>
#include <string>

#include "check.h"
#include "mzexport/forms/formfile.h"

using namespace mz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    TFormReadOptions Options;
    Options.ApplyLoaded = false;
    std::unique_ptr<TForm> Form;
    try {
        Form = ReadForm(Text, "fuzz.mzf", Options);
    } catch (const EFormFileError& E) {
        MZ_FUZZ_CHECK(std::string(E.Message()).find("fuzz.mzf") != std::string::npos,
                      "a form-file error that does not name the file: " + E.Message());
        return 0;
    }
    const std::string Written = FormToText(*Form);
    std::unique_ptr<TForm> Again;
    try {
        Again = ReadForm(Written, "written.mzf", Options);
    } catch (const EFormFileError& E) {
        MZ_FUZZ_CHECK(false, "a written form does not read: " + E.Message() + "\n" + Written);
    }
    MZ_FUZZ_CHECK(FormToText(*Again) == Written, "a written form reads as another:\n" + Written);
    return 0;
}
