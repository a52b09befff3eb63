// The check of the dialog's number edits: leaving an edit whose text is not a whole
// number reports "<text> is not a valid integer value" in a message box. The text stays
// as the user typed it; the start of a run keeps the exporter's value for it.
#pragma once

#include <cstdint>

class QLineEdit;
class QObject;

namespace mz {

// Raises EConvertError with SInvalidValue formatted with the text when Sender is an edit
// whose text StrToInt refuses (an empty text too); other senders pass.
void CheckText(QObject* Sender);

// Runs CheckText whenever Edit loses the focus and reports its error through the common
// dialogs. The report comes after the focus change has been completed.
void InstallNumberCheck(QLineEdit* Edit);

// The number of Edit, or Default when its text is not a whole number.
std::int32_t EditNumber(const QLineEdit* Edit, std::int32_t Default);

}  // namespace mz
