#ifndef VELTA_CLIENT_APP_PROGRAM_ICON_H_
#define VELTA_CLIENT_APP_PROGRAM_ICON_H_

#include <QIcon>

namespace velta {

// The client's icon, drawn at the usual sizes: a calendar page with a red
// header and a green mark on one day (the same picture as velta.svg).
QIcon ProgramIcon();

}  // namespace velta

#endif  // VELTA_CLIENT_APP_PROGRAM_ICON_H_
