// Locale settings for the fuzz targets: one of three bases (the C locale, a German-like
// and a Swedish-like one), then a few values changed through SetByName (the --locale
// parser) with names and values taken from the input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/formatsettings.h"

namespace mzfuzz {

inline mz::TFormatSettings FuzzedSettings(FuzzedDataProvider& In) {
    mz::TFormatSettings FS = mz::TFormatSettings::CLocale();
    switch (In.ConsumeIntegralInRange(0, 2)) {
        case 1:
            FS.DecimalSeparator = ',';
            FS.ThousandSeparator = '.';
            FS.CurrencyString = "\u20ac";
            FS.CurrencyFormat = 3;
            FS.NegCurrFormat = 8;
            FS.ShortDateFormat = "dd/mm/yyyy";
            FS.DateSeparator = '.';
            FS.TimeAMString = "vorm.";
            FS.TimePMString = "nachm.";
            break;
        case 2:
            FS.DecimalSeparator = ',';
            FS.ThousandSeparator = ' ';
            FS.CurrencyString = "kr";
            FS.CurrencyFormat = 3;
            FS.NegCurrFormat = 5;
            FS.ShortDateFormat = "m/d/yy";
            FS.DateSeparator = '/';
            FS.TimeSeparator = '.';
            FS.TimeAMString = "fm";
            FS.TimePMString = "em";
            break;
        default:
            break;
    }
    const auto& Names = mz::TFormatSettings::SettingNames();
    for (int K = In.ConsumeIntegralInRange(0, 3); K > 0; --K) {
        const char* Name = Names[In.ConsumeIntegralInRange<std::size_t>(0, Names.size() - 1)];
        std::string Value = In.ConsumeRandomLengthString(24);
        try {
            FS.SetByName(Name, Value);
        } catch (const mz::EConvertError&) {
            // a value of the wrong kind is refused and changes nothing
        }
    }
    return FS;
}

}  // namespace mzfuzz
