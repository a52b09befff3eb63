// Small makers of the option pages' controls: each gets its object name (by which
// programs and tests find it) and a label is tied to the control it names.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mz {

inline QLineEdit* NamedEdit(QWidget* Parent, const char* Name) {
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    return e;
}

// A button that Enter on the form does not press (Start is the form's default button).
inline QPushButton* NamedButton(QWidget* Parent, const char* Name, const QString& Caption) {
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAutoDefault(false);
    return b;
}

inline QCheckBox* NamedCheckBox(QWidget* Parent, const char* Name, const QString& Caption) {
    auto* c = new QCheckBox(Caption, Parent);
    c->setObjectName(QString::fromLatin1(Name));
    return c;
}

// A label beside Control (in Control's parent) whose mnemonic focuses it.
inline QLabel* BuddyLabel(const QString& Caption, QWidget* Control) {
    auto* l = new QLabel(Caption, Control->parentWidget());
    l->setBuddy(Control);
    return l;
}

}  // namespace mz
