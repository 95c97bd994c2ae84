#pragma once
// Answers every message box with OK and keeps what was shown; the handlers in
// force before are restored when it goes.
#include "libs/dodaz/seams.h"

#include <QList>

namespace testsupport {

struct Boxes {
    QList<dodaz::seams::MessageRequest> shown;
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    Boxes() {
        dodaz::seams::handlers().message = [this](const dodaz::seams::MessageRequest& r) {
            shown.append(r);
            return QMessageBox::Ok;
        };
    }
    ~Boxes() { dodaz::seams::handlers() = saved; }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
};

} // namespace testsupport
