// Form files: the components of a form with their published properties, as text.
//
//   object ExportForm: TForm
//     object Orders: TSQLiteDataSet
//       DatabaseName = 'shop.sqlite'
//       TableName = 'orders'
//       Active = True
//     end
//     object OrdersCSV: TMzASCIIExport
//       Dataset = Orders
//       ExportType = etCSV
//       UserFormats.Strings = (
//         'Price=0.00')
//     end
//   end
//
// One "object Name: TClass" ... "end" block per component inside the form's block, and
// in it one "Property = value" line for every published property that is stored and
// differs from its default (the declared one, or else the value of a new component of
// the class), in the order of the class's table. Nested options are written by their
// dotted path (TxtOptions.Spacing = 2); strings in single quotes with a quote inside
// doubled and control characters as #n outside the quotes ('a'#9'b'); Booleans as True
// and False; enumerations and colours by identifier; sets in brackets ([fsBold,
// fsItalic]); string lists as Name.Strings = ( 'line' ... ); a component reference by
// the component's name; characters as a one-character string or #n. Events are not
// written. Lines end in LF; LF or CR LF are read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"
#include "mzexport/platform/errors/exceptions.h"

namespace mz {

// A form file that cannot be read: the message names the file and the line
// ("orders.mzf:5: unknown property 'Foo' of TMzASCIIExport").
class MZEXPORT_API EFormFileError : public Exception {
public:
    EFormFileError(std::string Message, int Line) : Exception(std::move(Message)), FLine(Line) {}
    int Line() const noexcept { return FLine; }

private:
    int FLine;
};

// The form: the owner of the components of a form file. Its class in the file is TForm.
class MZEXPORT_API TForm : public TComponent {
public:
    explicit TForm(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    // The component of that name (letter case aside), or nullptr.
    TComponent* FindComponent(const std::string& Name) const;
};

// The default extension of form files.
inline constexpr const char* FormFileExtension = ".mzf";

// The text of the form. Raises EFormFileError (line 0) for a component of a class that
// is not registered, one without a valid name, or a reference to a component that is
// not on the form.
MZEXPORT_API std::string FormToText(TForm& Form);
// Writes the form's text to FileName, replacing the file only once the whole text is
// written (a failed save leaves the old file as it was). Raises the file errors.
MZEXPORT_API void SaveFormToFile(TForm& Form, const std::string& FileName);

struct TFormReadOptions {
    // Call Loaded on every component once all are read (a data set with Active = True
    // opens). When false the components only leave their loading state: the caller opens
    // what it needs.
    bool ApplyLoaded = true;
    // Where the failures of Loaded go ("Orders: cannot open ..."); with none, the first
    // one raises. The component that failed stays as it is (a data set stays closed).
    std::vector<std::string>* LoadWarnings = nullptr;
};

// Reads a form from its text; SourceName names it in the messages. Raises EFormFileError
// with the line for a syntax error, an unknown class, property or component, a value
// that does not fit its property, or a duplicate name; nothing is kept then.
MZEXPORT_API std::unique_ptr<TForm> ReadForm(const std::string& Text, const std::string& SourceName,
                                             const TFormReadOptions& Options = {});
// Reads a form file; raises EFOpenError when it cannot be read.
MZEXPORT_API std::unique_ptr<TForm> LoadFormFromFile(const std::string& FileName, const TFormReadOptions& Options = {});

// Whether Name can name a component: a letter or underscore, then letters, digits and
// underscores.
MZEXPORT_API bool IsValidComponentName(const std::string& Name);

}  // namespace mz
