/*
 * Checks number edits once the user has left them, and reads them with a fallback. An event filter
 * on the edit sees the focus go, queues CheckText on the event loop and turns the EConvertError it
 * raises into a message box. EditNumber does not depend on that check: it parses the text anew and
 * returns Default for a refused one.
 */
#include "mzexport/dialog/numbercheck.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/expconsts.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/format.h"
#include "mzexport/platform/formatting/integers.h"

namespace mz {

void CheckText(QObject* Sender) {
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (!edit) return;
    std::string text = S(edit->text());
    std::int32_t value;
    if (!TryStrToInt(text, value)) throw EConvertError(Format(ExpString(TExpString::SInvalidValue), {text}));
}

namespace {

class TNumberCheckFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::FocusOut) {
            QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(Watched);
            // A message box opened inside the focus change would disturb it; the check
            // runs once the focus has settled.
            QTimer::singleShot(0, edit, [edit] {
                if (!edit) return;
                try {
                    CheckText(edit);
                } catch (const EConvertError& e) {
                    CommonDialogs().ShowError(edit->window(), e.what());
                }
            });
        }
        // Not consumed: the edit still has to handle its own focus-out.
        return false;
    }
};

}  // namespace

// The filter is a child of Edit and dies with it. Each call adds another filter, so a second call
// for the same edit would report an error twice.
void InstallNumberCheck(QLineEdit* Edit) { Edit->installEventFilter(new TNumberCheckFilter(Edit)); }

std::int32_t EditNumber(const QLineEdit* Edit, std::int32_t Default) {
    std::int32_t value;
    return TryStrToInt(S(Edit->text()), value) ? value : Default;
}

}  // namespace mz
