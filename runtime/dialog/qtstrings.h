// Text between the library (UTF-8 std::string) and Qt (QString).
#pragma once

#include <QString>
#include <string>

namespace mz {

inline QString Q(const std::string& S) { return QString::fromStdString(S); }
inline std::string S(const QString& Q) { return Q.toStdString(); }

}  // namespace mz
