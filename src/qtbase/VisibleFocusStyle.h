#pragma once

// Puts the application's style behind one that shows the focus on every control that takes it. The
// styles draw no focus on a list, a tree or a text view (the current row shows it, when there is one)
// nor on a flat push button such as Exit, so a keyboard user would not see where the keys go; these get
// a frame in the highlight colour while they have the focus. Called again, it changes nothing.
void UseVisibleFocusStyle();
