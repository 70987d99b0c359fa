#pragma once

// Puts the application's style behind one that shows the focus on every control that takes it. The
// styles draw no focus on a list, a tree or a text view (the current row shows it, when there is one)
// nor on a flat push button such as Exit, and a dialog's default button looks focused whether it is or
// not, so a keyboard user would not see where the keys go. These get a frame in the highlight colour
// while they have the focus: around a list, inside a push button. Called again, it changes nothing.
void UseVisibleFocusStyle();
