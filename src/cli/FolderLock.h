#pragma once

#include <iosfwd>

class CCliDatabase;
class CInstanceLock;

// After taking the lock on the database folder: refuses when another Zephyrcask holds it (the window
// open, or another command at work), reports a folder that cannot be opened, and otherwise tidies what
// a killed save left. Returns kExitOk when the command may go on, or the exit code once it was said.
int RefuseUnlessHeld(const CInstanceLock& lock, CCliDatabase& data, std::ostream& err);
