#pragma once

#include <string>

// Shows a desktop notification through org.freedesktop.Notifications on the session bus. Returns false,
// quietly, when there is no session bus or nothing there shows notifications (a server, a timer run
// before anyone logged in): the run's own lines in the journal still say what happened.
bool SendDesktopNotification(const std::string& summary, const std::string& body, bool urgent);
