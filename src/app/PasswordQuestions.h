#pragma once

// Lets ssh ask the person for a password or a key's passphrase through our own box (zephyrcask-askpass,
// in ../libexec/zephyrcask/ beside the program's bin/, in the build tree as once installed), whatever
// terminal the window was started from: SSH_ASKPASS names it and SSH_ASKPASS_REQUIRE=force has ssh use it.
// Only the window's connections ask (they run without BatchMode); the command line's never do. Called
// before any thread starts, as the environment is changed.
void OfferPasswordQuestions();
